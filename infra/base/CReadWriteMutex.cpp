/*
 * Lets readers share and writers exclude them, by means of one recursive lock and a reader count.
 * A reader holds the lock just long enough to raise the count. A writer takes the same lock, waits
 * for the count to reach 0 and keeps the lock until it leaves.
 */
#include "infra/base/CReadWriteMutex.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "infra/base/PrintLog.h"

namespace General::Infra {

struct CReadWriteMutex::RWMutexInternal {
    // The writers' lock; it also holds back new readers while a writer waits or writes.
    std::recursive_mutex section;
    std::atomic<int> readers{0};
    std::atomic<int> writerInside{0};
};

CReadWriteMutex::CReadWriteMutex() : m_internal(std::make_unique<RWMutexInternal>()) {}

CReadWriteMutex::~CReadWriteMutex() {
    const int readers = m_internal->readers.load();
    if (readers > 0) {
        INFRA_ERROR("has lock Read count:%d, maybe err\n", readers);
    }
    if (m_internal->writerInside.load() != 0) {
        INFRA_ERROR("has lock write, maybe err\n");
        m_internal->section.unlock();
    }
}

bool CReadWriteMutex::enterReading() {
    std::lock_guard lock(m_internal->section);
    m_internal->readers.fetch_add(1);
    return true;
}

bool CReadWriteMutex::enterWriting() {
    m_internal->section.lock();
    // The lock is already held here, so no other thread can enter as a reader, while readers on
    // their way out lower the count without needing the lock.
    while (m_internal->readers.load() > 0) {
        std::this_thread::yield();
    }
    m_internal->writerInside.store(1);
    return true;
}

bool CReadWriteMutex::leave() {
    int readers = m_internal->readers.load();
    while (readers > 0) {
        // A failed exchange reloads readers, so the count cannot drop below 0 when several readers
        // leave at once.
        if (m_internal->readers.compare_exchange_weak(readers, readers - 1)) {
            return true;
        }
    }
    if (m_internal->writerInside.load() != 0) {
        m_internal->writerInside.store(0);
        m_internal->section.unlock();
        return true;
    }
    INFRA_ERROR("No lock, maybe err\n");
    return false;
}

}  // namespace General::Infra
