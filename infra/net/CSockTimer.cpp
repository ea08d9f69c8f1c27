/*
 * Keeps socket deadlines in a linked list whose links live inside the SEvent records, and runs one
 * thread that advances a private millisecond clock and scans the list at each tick. Add and Reset
 * turn a relative time-out into a deadline on that clock. The scan unlinks an expired record,
 * takes it out of its pool's multiplexer, marks it with a time-out event and posts it to the pool.
 * m_mutex guards the links; the record's own lock is only tried during a scan.
 */
#include "infra/net/CSockTimer.h"

#include "infra/base/CTime.h"
#include "infra/net/CMultiplexer.h"
#include "infra/net/CNetThread.h"
#include "infra/net/CThreadPool.h"
#include "infra/net/EventBits.h"
#include "infra/net/NetLog.h"
#include "infra/net/SEvent.h"
#include "infra/tools/SockFlow.h"

namespace General {
namespace NetFramework {

// Allocated once and not deleted, so threads still running at process exit find a live object.
CSockTimer& CSockTimer::self() {
    static CSockTimer* timer = new CSockTimer();
    return *timer;
}

int64_t CSockTimer::Clock() {
    return self().m_clock.load();
}

int CSockTimer::Init() {
    CSockTimer& t = self();
    t.m_mutex.enter();
    t.m_head = nullptr;
    t.m_mutex.leave();
    t.m_clock = 0;
    // Uses up posts left by an earlier Stop, which would otherwise cut short the new thread's
    // sleeps.
    while (t.m_stop.tryPend() == 0) {
    }
    t.m_thread = std::make_unique<Infra::CThreadLite>(
        Infra::CThreadLite::ThreadProc(&t, &CSockTimer::threadProc), "Sock_Timer_Thread", 64, 0, 0);
    if (!t.m_thread->createThread()) {
        NET_LOG(2, "CSockTimer::Init, thread %p createThread failed!\n",
                static_cast<void*>(t.m_thread.get()));
        t.m_thread.reset();
        return -1;
    }
    return 0;
}

void CSockTimer::Stop() {
    CSockTimer& t = self();
    if (!t.m_thread) {
        return;
    }
    // Cancels before posting, so that the woken thread sees the request, and frees the thread
    // object only once the thread is over.
    t.m_thread->cancelThread();
    t.m_stop.post();
    t.m_thread->destroyThread();
    while (!t.m_thread->isThreadOver()) {
        Infra::CThread::sleep(10);
    }
    t.m_thread.reset();
    t.m_clock = 0;
}

void CSockTimer::threadProc(Infra::CThreadLite* thread) {
    uint64_t nextTick = Infra::CTime::getCurrentMicroSecond() + kTickMs * 1000;
    while (thread->looping()) {
        // Sleeps one whole tick (a wait that returns early sleeps the rest); a stop request ends
        // the sleep at once.
        uint64_t now = Infra::CTime::getCurrentMicroSecond();
        if (now < nextTick) {
            // Rounds up: 1 microsecond left gives 1 ms, not a wait of 0 that would spin.
            unsigned remainingMs = static_cast<unsigned>((nextTick - now + 999) / 1000);
            m_stop.pend(remainingMs);
            continue;
        }
        // Advances from the planned time, not from now, so lost ticks are made up: 1600 ms late
        // gives four ticks in a row.
        nextTick += kTickMs * 1000;
        m_clock += kTickMs;
        tick();
    }
}

void CSockTimer::tick() {
    int64_t now = m_clock.load();
    m_mutex.enter();
    for (SEvent* record = m_head; record != nullptr;) {
        // Read first, because unlinkNoLock clears the links.
        SEvent* next = record->timer.next;
        // A busy record waits for the next tick; blocking here would hold up the whole list.
        if (!record->lock.tryEnter()) {
            record = next;
            continue;
        }
        // A deadline of 0 is a linked but disarmed record.
        if (record->timeOut() == 0 || record->timeOut() > now) {
            record->lock.leave();
            record = next;
            continue;
        }
        unsigned mask = record->eventMask();
        unlinkNoLock(record);
        if ((mask & (Read | Write)) == 0) {
            // Nothing to time out: the timer ends and the registration stays as it is.
            record->lock.leave();
            record = next;
            continue;
        }
        CThreadPool* pool = CNetThread::GetPool(poolOfId(record->obj_id));
        if (pool != nullptr) {
            pool->GetMultiplexer().Remove(record);
        }
        record->revents() = (mask & Read) ? QV_POLLIN_TIMEOUT : QV_POLLOUT_TIMEOUT;
        record->lock.leave();
        CNetThread::PostToPool(poolOfId(record->obj_id), record);
        record = next;
    }
    m_mutex.leave();
}

bool CSockTimer::isArmedNoLock(SEvent* record) {
    // A lone record has two null links, so only the head tells that it is linked.
    return record->timer.prev != nullptr || record->timer.next != nullptr || self().m_head == record;
}

void CSockTimer::unlinkNoLock(SEvent* record) {
    CSockTimer& t = self();
    if (record->timer.prev != nullptr) {
        record->timer.prev->timer.next = record->timer.next;
    } else if (t.m_head == record) {
        t.m_head = record->timer.next;
    }
    if (record->timer.next != nullptr) {
        record->timer.next->timer.prev = record->timer.prev;
    }
    record->timer.prev = nullptr;
    record->timer.next = nullptr;
    record->setTime() = 0;
    record->timeOut() = 0;
}

void CSockTimer::Add(SEvent* record, int timeoutMs) {
    CSockTimer& t = self();
    flowSockTimer("Add", record);
    record->setTime() = timeoutMs;
    // The extra tick covers the clock's coarseness: 1000 ms asked at clock 2000 gives 3500, which
    // is 1000 to 1500 ms of real time.
    record->timeOut() = t.m_clock.load() + timeoutMs + kTickMs;
    record->timer.container = record;
    t.m_mutex.enter();
    if (!isArmedNoLock(record)) {
        record->timer.prev = nullptr;
        record->timer.next = t.m_head;
        if (t.m_head != nullptr) {
            t.m_head->timer.prev = record;
        }
        t.m_head = record;
    }
    t.m_mutex.leave();
}

// Changes the deadline only: a record that is not linked stays out of the scan.
void CSockTimer::Reset(SEvent* record, int timeoutMs) {
    record->setTime() = timeoutMs;
    record->timeOut() = self().m_clock.load() + timeoutMs + kTickMs;
    flowSockTimer("Reset", record);
}

void CSockTimer::Delete(SEvent* record) {
    flowSockTimer("Delete", record);
    CSockTimer& t = self();
    t.m_mutex.enter();
    if (isArmedNoLock(record)) {
        unlinkNoLock(record);
    } else {
        record->setTime() = 0;
        record->timeOut() = 0;
    }
    t.m_mutex.leave();
}

bool CSockTimer::IsArmed(SEvent* record) {
    CSockTimer& t = self();
    t.m_mutex.enter();
    bool armed = isArmedNoLock(record);
    t.m_mutex.leave();
    return armed;
}

// Leaves the record linked, so IsArmed stays true and Reset can revive it.
void CSockTimer::Disarm(SEvent* record) {
    record->timeOut() = 0;
}

}  // namespace NetFramework
}  // namespace General
