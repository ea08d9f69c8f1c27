#include "infra/net/CEventQueue.h"

#include "infra/net/NetLog.h"
#include "infra/net/SEventPool.h"

namespace General {
namespace NetFramework {

CEventQueue::CEventQueue() : m_semaphore(0) {}

CEventQueue::~CEventQueue() {
    while (m_head != nullptr) {
        SEvent* next = m_head->next;
        // Socket registrations belong to their pool's socket map, which frees them.
        if (m_head->key < 0) {
            SEventPool::instance().Put(m_head);
        } else {
            m_head->next = nullptr;
        }
        m_head = next;
    }
}

void CEventQueue::Push(SEvent* record) {
    if (record == nullptr) {
        return;
    }
    int count = 0;
    m_mutex.enter();
    SEvent* last = record;
    ++count;
    while (last->next != nullptr) {
        last = last->next;
        ++count;
    }
    if (m_tail == nullptr) {
        m_head = record;
    } else {
        m_tail->next = record;
    }
    m_tail = last;
    m_mutex.leave();
    for (int i = 0; i < count; ++i) {
        m_semaphore.post();
    }
    wakeWaiters(count);
}

void CEventQueue::PushFront(SEvent* record) {
    if (record == nullptr) {
        return;
    }
    m_mutex.enter();
    record->next = m_head;
    m_head = record;
    if (m_tail == nullptr) {
        m_tail = record;
    }
    m_mutex.leave();
    m_semaphore.post();
    wakeWaiters(1);
}

void CEventQueue::SetWakeup(Wakeup wakeup, void* context) {
    m_wakeup = wakeup;
    m_wakeupContext = context;
}

void CEventQueue::BeginWaitElsewhere() {
    m_waitingElsewhere.fetch_add(1, std::memory_order_seq_cst);
}

void CEventQueue::EndWaitElsewhere() {
    m_waitingElsewhere.fetch_sub(1, std::memory_order_relaxed);
}

void CEventQueue::wakeWaiters(int records) {
    if (m_wakeup == nullptr) {
        return;
    }
    // The record is in; now the count is read. A waiter counts itself (a seq_cst add) and then looks
    // at the queue: both are read-modify-writes of the one count, so one comes first. When the
    // waiter's comes first this read sees it waiting; when this one comes first the waiter's add
    // reads from it, so the waiter's look sees the record. (A fence with a plain load would order
    // the same, but the thread checker does not model fences.)
    const int waiting = m_waitingElsewhere.fetch_add(0, std::memory_order_seq_cst);
    for (int i = 0; i < records && i < waiting; ++i) {
        m_wakeup(m_wakeupContext);
    }
}

SEvent* CEventQueue::takeHead() {
    m_mutex.enter();
    SEvent* record = m_head;
    if (record != nullptr) {
        m_head = record->next;
        if (m_head == nullptr) {
            m_tail = nullptr;
        }
        record->next = nullptr;
    }
    m_mutex.leave();
    return record;
}

SEvent* CEventQueue::Pop() {
    m_semaphore.pend();
    SEvent* record = takeHead();
    if (record == nullptr) {
        NET_LOG(2, "this:%p sem_wait error unexpected!!\n", static_cast<void*>(this));
    }
    return record;
}

SEvent* CEventQueue::TryPop() {
    if (m_semaphore.tryPend() != 0) {
        return nullptr;
    }
    return takeHead();
}

}  // namespace NetFramework
}  // namespace General
