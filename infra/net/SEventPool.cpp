/*
 * Recycles event records through a singly linked free list guarded by one mutex. Get takes the
 * head or allocates a new record; Put clears a record and pushes it back, first cutting off a
 * batch when the list has grown large. The allocated count covers records in use as well as free
 * ones. Calls to new and delete for records run outside the lock to keep it short.
 */
#include "infra/net/SEventPool.h"

namespace General {
namespace NetFramework {

namespace {
constexpr int64_t kTrimAllocated = 10000;
constexpr int64_t kTrimFree = 1000;
}  // namespace

SEventPool& SEventPool::instance() {
    static SEventPool* pool = new SEventPool();  // shared by every pool, timer and message until exit
    return *pool;
}

SEventPool::~SEventPool() {
    while (m_free != nullptr) {
        SEvent* next = m_free->next;
        delete m_free;
        m_free = next;
    }
}

SEvent* SEventPool::Get() {
    m_mutex.enter();
    SEvent* record = m_free;
    if (record != nullptr) {
        m_free = record->next;
        --m_freeCount;
        m_mutex.leave();
        record->next = nullptr;
        return record;
    }
    ++m_allocated;
    m_mutex.leave();
    return new SEvent();
}

void SEventPool::Put(SEvent* record) {
    if (record == nullptr) {
        return;
    }
    // Runs before the lock is taken, so the record must already be out of every queue and unused
    // by other threads.
    record->clearFields();
    SEvent* trimmed = nullptr;
    m_mutex.enter();
    // With 10001 allocated and 1001 free, the cut leaves 9001 and 1; the returned record then
    // makes 2 free.
    if (m_allocated > kTrimAllocated && m_freeCount > kTrimFree) {
        trimmed = m_free;
        SEvent* last = m_free;
        // Starting on the first record, 999 steps reach the 1000th. The check above guarantees
        // that all those links exist.
        for (int64_t i = 1; i < kTrimFree; ++i) {
            last = last->next;
        }
        m_free = last->next;
        last->next = nullptr;
        m_allocated -= kTrimFree;
        m_freeCount -= kTrimFree;
    }
    record->next = m_free;
    m_free = record;
    ++m_freeCount;
    m_mutex.leave();
    while (trimmed != nullptr) {
        SEvent* next = trimmed->next;
        delete trimmed;
        trimmed = next;
    }
}

int64_t SEventPool::allocatedCount() {
    m_mutex.enter();
    int64_t value = m_allocated;
    m_mutex.leave();
    return value;
}

int64_t SEventPool::freeCount() {
    m_mutex.enter();
    int64_t value = m_freeCount;
    m_mutex.leave();
    return value;
}

}  // namespace NetFramework
}  // namespace General
