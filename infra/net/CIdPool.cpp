/*
 * Hands out 64-bit object ids and takes them back through a first-in, first-out ring, with one
 * mutex guarding both the counter and the ring. GetId draws on the ring only while enough ids wait
 * there, and otherwise makes a new one from the counter. PutId queues a returned id, enlarging a
 * full ring up to its cap.
 */
#include "infra/net/CIdPool.h"

#include <algorithm>

#include "infra/net/NetLog.h"

namespace General {
namespace NetFramework {

CIdPool::CIdPool(int poolNumber) : m_pool(poolNumber), m_ring(kInitialCapacity, 0) {}

int64_t CIdPool::GetId() {
    int64_t id = 0;
    int64_t counter = 0;
    unsigned capacity = 0;
    unsigned fill = 0;
    unsigned readPos = 0;
    unsigned writePos = 0;
    m_mutex.enter();
    // Taking the oldest only above 1024 leaves at least 1024 ids queued behind it, which delays
    // reuse.
    if (m_fill > kReuseThreshold) {
        int64_t reused = m_ring[m_read];
        m_ring[m_read] = 0;
        m_read = (m_read + 1) % static_cast<unsigned>(m_ring.size());
        --m_fill;
        // Only the low four bits change, so a stale copy differs from the reissued id: generation
        // 3 becomes 4, and 15 wraps to 0.
        id = (reused & ~int64_t{15}) | ((reused + 1) & 15);
    } else {
        // For pool 3 the first id is (-100 * 64 + 3) * 16 = -102352, generation 0.
        id = (m_counter * 64 + m_pool) * 16;
        --m_counter;
    }
    // Copied under the lock so that logging happens outside it.
    counter = m_counter;
    capacity = static_cast<unsigned>(m_ring.size());
    fill = m_fill;
    readPos = m_read;
    writePos = m_write;
    m_mutex.leave();
    if (id > 0) {
        NET_LOG(2,
                "this:%p ID_Pool has overflowed! get unexpected ret:[%lld], idpool state(m_min_id:%lld, "
                "m_max_pool_size:%u, m_pool_size:%u, m_read_ptr:%u, m_write_ptr:%u)\n",
                static_cast<void*>(this), static_cast<long long>(id), static_cast<long long>(counter),
                capacity, fill, readPos, writePos);
    }
    return id;
}

void CIdPool::PutId(int64_t id) {
    m_mutex.enter();
    unsigned size = static_cast<unsigned>(m_ring.size());
    if (m_fill == size) {
        // At the cap the id is dropped, not queued.
        if (size >= kMaxCapacity) {
            m_mutex.leave();
            return;
        }
        unsigned grown = std::min(size * 2, kMaxCapacity);
        std::vector<int64_t> ring(grown, 0);
        // Positions wrap by ring size, so entries are laid out again from 0, oldest first.
        for (unsigned i = 0; i < m_fill; ++i) {
            ring[i] = m_ring[(m_read + i) % size];
        }
        m_ring.swap(ring);
        m_read = 0;
        m_write = m_fill;
        size = grown;
    }
    m_ring[m_write] = id;
    m_write = (m_write + 1) % size;
    ++m_fill;
    m_mutex.leave();
}

unsigned CIdPool::waitingCount() {
    m_mutex.enter();
    unsigned fill = m_fill;
    m_mutex.leave();
    return fill;
}

unsigned CIdPool::capacity() {
    m_mutex.enter();
    unsigned size = static_cast<unsigned>(m_ring.size());
    m_mutex.leave();
    return size;
}

}  // namespace NetFramework
}  // namespace General
