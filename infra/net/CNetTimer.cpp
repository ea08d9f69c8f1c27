/*
 * Runs periodic handler timers from one thread and one heap. StartTimer fills a record and
 * set_timer pushes it; the thread takes due records off the heap and posts them to their pools,
 * where a worker calls Dispatch. The handler's result then decides whether the same record goes
 * back through set_timer or is freed with its id. m_mutex guards m_heap and m_earliest, and an
 * m_earliest of 0 means the thread may sleep on the semaphore.
 */
#include "infra/net/CNetTimer.h"

#include <vector>

#include "infra/base/CThread.h"
#include "infra/base/CTime.h"
#include "infra/net/BTree.h"
#include "infra/net/CIdPool.h"
#include "infra/net/CNetHandler.h"
#include "infra/net/CNetThread.h"
#include "infra/net/CThreadPool.h"
#include "infra/net/EventBits.h"
#include "infra/net/MinHeap.h"
#include "infra/net/NetLog.h"
#include "infra/net/SEvent.h"
#include "infra/net/SEventPool.h"
#include "infra/tools/CQ7Daemon.h"

namespace General {
namespace NetFramework {

CNetTimer& CNetTimer::self() {
    static CNetTimer* timer = new CNetTimer();
    return *timer;
}

int CNetTimer::Init(MinHeap* heap) {
    CNetTimer& t = self();
    t.m_mutex.enter();
    t.m_heap = heap;
    // Timers pushed while no heap was set are already in MinHeap::instance(), so the first due
    // time is read from the heap rather than assumed to be 0.
    t.m_earliest = heap ? heap->Peek() : 0;
    t.m_mutex.leave();
    t.m_thread = std::make_unique<Infra::CThreadLite>(
        Infra::CThreadLite::ThreadProc(&t, &CNetTimer::threadProc), "Timer_Thread", 64, 0, 0);
    if (!t.m_thread->createThread()) {
        NET_LOG(2, "CNetTimer::Init, thread %p createThread failed!\n", static_cast<void*>(t.m_thread.get()));
        t.m_thread.reset();
        return -1;
    }
    return 0;
}

void CNetTimer::Stop() {
    CNetTimer& t = self();
    if (!t.m_thread) {
        return;
    }
    t.m_thread->cancelThread();
    // Wakes the thread if it is pending on the semaphore with no timers; without this it would not
    // see the cancel.
    t.m_semaphore.post();
    t.m_thread->destroyThread();
    t.m_thread.reset();
    t.m_mutex.enter();
    t.m_heap = nullptr;
    t.m_mutex.leave();
}

// Clamps the interval to 3 ms up to 24 h, stamps the due time and pushes the record. From the push
// on the record belongs to the heap, so callers use only the returned id.
int64_t CNetTimer::set_timer(SEvent* record) {
    if (record->interval() < kMinIntervalUs) {
        record->interval() = kMinIntervalUs;
    } else if (record->interval() > kMaxIntervalUs) {
        NET_LOG(3, "Set timer's value is too big,it will be reduce to 24h.\n");
        record->interval() = kMaxIntervalUs;
    }
    // Due 2 ms early to offset the polling delay: an interval of 40000 becomes due 38000 us from
    // now, and the minimum of 3000 leaves 1000.
    record->dueTime() =
        static_cast<int64_t>(Infra::CTime::getCurrentMicroSecond()) + record->interval() - kEarlyUs;
    record->next = nullptr;
    // Copied before the push, because PopDue runs outside m_mutex and a worker may free the record
    // before this method returns.
    int64_t key = record->key;
    CNetTimer& t = self();
    t.m_mutex.enter();
    MinHeap* heap = t.m_heap ? t.m_heap : &MinHeap::instance();
    int64_t earliest = heap->Push(record);
    if (earliest != 0) {
        bool wasIdle = t.m_earliest == 0;
        t.m_earliest = earliest;
        // Only the change from idle to busy needs a post, as a busy thread polls by itself. The
        // semaphore keeps the count, so a post that comes just before the pend is not lost.
        if (wasIdle) {
            t.m_semaphore.post();
        }
    }
    t.m_mutex.leave();
    return key;
}

void CNetTimer::threadProc(Infra::CThreadLite* thread) {
    // One chain per pool, indexed by pool number; the size has to cover CNetThread::kMaxPools,
    // which is 64.
    SEvent* chains[64] = {nullptr};
    std::vector<int> pools;
    while (thread->looping()) {
        while (thread->looping()) {
            m_mutex.enter();
            int64_t earliest = m_earliest;
            MinHeap* heap = m_heap;
            m_mutex.leave();
            if (earliest == 0 || heap == nullptr) {
                break;
            }
            auto now = static_cast<int64_t>(Infra::CTime::getCurrentMicroSecond());
            if (now >= earliest) {
                // The limit lies 1 ms ahead of now, so timers falling due almost together go out
                // in one round.
                heap->PopDue(now + 1000, chains, pools);
                for (int pool : pools) {
                    CNetThread::PostToPool(pool, chains[pool]);
                    // The chain now belongs to the pool; a stale head would be carried into the
                    // next round.
                    chains[pool] = nullptr;
                }
                pools.clear();
                m_mutex.enter();
                m_earliest = heap->Peek();
                m_mutex.leave();
            }
            // Sets the resolution: while timers are armed the heap is checked about every 5 ms.
            Infra::CThread::sleep(5);
        }
        if (!thread->looping()) {
            break;
        }
        m_semaphore.pend();
    }
}

void CNetTimer::Dispatch(SEvent* record) {
    int64_t timerId = record->key;
    CThreadPool* pool = CNetThread::GetPool(poolOfId(timerId));
    // The record holds the handler's object id and no pointer, so a timer that outlives its
    // handler finds no entry here and is retired.
    auto* entry = pool ? static_cast<SObjectEntry*>(pool->GetObjectMap().Find(record->obj_id)) : nullptr;
    if (entry == nullptr) {
        if (pool != nullptr) {
            pool->GetIdPool().PutId(timerId);
        }
        SEventPool::instance().Put(record);
        return;
    }
    CNetHandler* handler = entry->owner;
    bool timing = CQ7Daemon::ThreadPoolSwitch() != 0;
    if (timing) {
        DaemonPrintf("thread:%d, object:%p,class:%s, handle message begin at %llu us\n",
                     Infra::CThread::currentThreadId(), static_cast<void*>(handler),
                     handler->ClassName().c_str(),
                     static_cast<unsigned long long>(Infra::CTime::getCurrentMicroSecond()));
    }
    CThreadPool::SetThreadModule(handler);
    int64_t result = handler->handle_timer(static_cast<int>(timerId));
    CThreadPool::SetThreadModule(nullptr);
    if (timing) {
        DaemonPrintf("thread:%d, object:%p,class:%s, handle message end at %llu us\n",
                     Infra::CThread::currentThreadId(), static_cast<void*>(handler),
                     handler->ClassName().c_str(),
                     static_cast<unsigned long long>(Infra::CTime::getCurrentMicroSecond()));
    }
    // Comes after the last use of handler, including the class name in the log line above, since
    // the object may be gone afterwards.
    handler->Release();
    // The result steers the timer: negative ends it, 0 repeats the old interval, and a positive
    // value is the new interval in microseconds. A result of 500 is raised to 3000 by set_timer.
    // The interval counts from the end of the handler call.
    if (result > 0) {
        record->interval() = result;
    }
    if (result >= 0) {
        set_timer(record);
        return;
    }
    pool->GetIdPool().PutId(timerId);
    SEventPool::instance().Put(record);
}

// The timer id comes from the pool named in the handler's object id. Returns 0, with nothing
// armed, when that pool does not exist.
int64_t CNetTimer::StartTimer(CNetHandler* handler, int64_t intervalUs) {
    CThreadPool* pool = CNetThread::GetPool(poolOfId(handler->GetObjectId()));
    if (pool == nullptr) {
        return 0;
    }
    SEvent* record = SEventPool::instance().Get();
    record->key = pool->GetIdPool().GetId();
    record->obj_id = handler->GetObjectId();
    record->interval() = intervalUs;
    return set_timer(record);
}

}  // namespace NetFramework
}  // namespace General
