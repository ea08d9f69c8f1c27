/*
 * Keeps timer records in a binary min-heap laid out in a vector, the earliest due time at index 0,
 * with one mutex around each public operation. Push inserts a record and reports a new earliest
 * time; PopDue takes the expired records off and hands them over in chains by owner pool. The heap
 * holds bare pointers, so a record must stay alive, and its due time unchanged, while it is
 * queued.
 */
#include "infra/net/MinHeap.h"

#include "infra/net/EventBits.h"
#include "infra/net/SEvent.h"

namespace General {
namespace NetFramework {

MinHeap& MinHeap::instance() {
    static MinHeap* heap = new MinHeap();
    return *heap;
}

MinHeap::MinHeap() {
    m_items.reserve(kInitialCapacity);
}

int64_t MinHeap::Push(SEvent* record) {
    m_mutex.enter();
    // Capacity is requested in fixed steps: the 201st record asks for room for 250.
    if (m_items.size() == m_items.capacity()) {
        m_items.reserve(m_items.capacity() + kGrowth);
    }
    m_items.push_back(record);
    size_t index = m_items.size() - 1;
    // Rises only past records due strictly later.
    while (index > 0) {
        size_t parent = (index - 1) / 2;
        if (m_items[parent]->dueTime() <= m_items[index]->dueTime()) {
            break;
        }
        std::swap(m_items[parent], m_items[index]);
        index = parent;
    }
    // A record that ties with the root stays below it and yields 0, since the earliest time has
    // not changed.
    int64_t result = index == 0 ? record->dueTime() : 0;
    m_mutex.leave();
    return result;
}

int64_t MinHeap::Peek() {
    m_mutex.enter();
    int64_t due = m_items.empty() ? 0 : m_items.front()->dueTime();
    m_mutex.leave();
    return due;
}

void MinHeap::siftDown(size_t index) {
    size_t count = m_items.size();
    while (true) {
        size_t left = 2 * index + 1;
        size_t right = left + 1;
        if (left >= count) {
            return;
        }
        size_t earlier = left;
        if (right < count && m_items[right]->dueTime() < m_items[left]->dueTime()) {
            earlier = right;
        }
        if (!(m_items[earlier]->dueTime() < m_items[index]->dueTime())) {
            return;
        }
        std::swap(m_items[earlier], m_items[index]);
        index = earlier;
    }
}

void MinHeap::PopDue(int64_t limit, SEvent* chains[64], std::vector<int>& pools) {
    m_mutex.enter();
    while (!m_items.empty() && m_items.front()->dueTime() <= limit) {
        SEvent* record = m_items.front();
        // The last record takes the root's place and then sinks to its position, which keeps the
        // vector free of gaps.
        m_items.front() = m_items.back();
        m_items.pop_back();
        if (!m_items.empty()) {
            siftDown(0);
        }
        int pool = poolOfId(record->obj_id);
        if (chains[pool] == nullptr) {
            pools.push_back(pool);
        }
        // Prepending reverses the order: records of one pool due at 10, 20 and 30 end up chained
        // as 30, 20, 10. The link overwrites whatever next held.
        record->next = chains[pool];
        chains[pool] = record;
    }
    m_mutex.leave();
}

size_t MinHeap::size() {
    m_mutex.enter();
    size_t count = m_items.size();
    m_mutex.leave();
    return count;
}

size_t MinHeap::capacity() {
    m_mutex.enter();
    size_t value = m_items.capacity();
    m_mutex.leave();
    return value;
}

}  // namespace NetFramework
}  // namespace General
