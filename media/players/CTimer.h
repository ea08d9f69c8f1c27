#pragma once
// Periodic timers for the whole component without a thread per timer: callers add a timer with an
// interval and a handler through Partsdeck::ITimerSet; one timer thread waits for the earliest due
// time and hands the due handlers to the component thread (RunAndReleaseTask), where each runs and
// answers whether to run again (1), be removed (-1) or stop running (anything else).
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ITimerSet.h"
#include "media/core/HostBindings.h"
#include "media/core/utils/CDelegateThread.h"
#include "media/core/utils/CSemaphore.h"

namespace Avcore {

class CTimer {
  public:
    using Handler = Partsdeck::ITimerSet::Handler;

    enum Command : int { kCommandAdd = 0, kCommandKill = 2 };
    enum State : int { kStateActive = 1, kStateKilled = 2 };

    struct TimerItem {
        uint64_t id;
        int command;
        uint64_t interval;
        uint64_t dueTime;
        Handler handler;
    };

    explicit CTimer(const ComponentContext* context);
    CTimer(const CTimer&) = delete;
    CTimer& operator=(const CTimer&) = delete;
    ~CTimer();

    // ITimerSet slot 0: a new timer due after `interval` ms; its id.
    uint64_t AddTimer(uint64_t interval, const Handler* handler);
    // ITimerSet slot 1: true.
    bool KillTimer(uint64_t id);

    // The host signals.
    void OnInterfaceInstantiation();
    // Empties the set's functions that still reach this service.
    void Unbind();
    void OnTimerStartup();
    void OnTimerStop();

    // Milliseconds of the monotonic clock that due times use.
    static uint64_t NowMs();

  private:
    class DispatchTask;

    struct ScheduledTimer {
        uint64_t interval;
        uint64_t dueTime;
        Handler handler;
        uint64_t id;
        int state;
        int heapEntries;  // how often it stands in the heap
    };

    struct DispatchRecord {
        uint64_t id;
        uint64_t interval;
        Handler handler;
        uint64_t killsSeen;  // kill requests drained before this record was collected
    };

    struct KilledId {
        uint64_t id;
        uint64_t killNumber;
    };

    static bool IsDue(const ScheduledTimer& a, const ScheduledTimer& b);
    static bool IsDueAt(const ScheduledTimer& a, uint64_t now);

    void ThreadProc();
    uint32_t WaitTime() const;
    void DrainRequests();
    void ApplyAdd(const TimerItem& item);
    void ApplyKill(uint64_t id);
    bool CollectDue();
    void RunDue();
    void QueueRequest(const TimerItem& item);
    void QueueRequestLocked(const TimerItem& item);
    void ForgetKilledIds(uint64_t killsSeen);
    bool KilledAfterCollection(const DispatchRecord& record);

    void HeapPush(ScheduledTimer* timer);
    ScheduledTimer* HeapPop();
    void HeapRebuild();
    void SiftUp(size_t index);
    void SiftDown(size_t index);
    void FreeIfUnused(ScheduledTimer* timer);

    ComponentContext m_context{};
    // The set this service fills; emptied again when the service goes, so that a component released
    // after it finds no timer functions instead of calling into a freed service.
    Foundation::CSharedPtr<Partsdeck::ITimerSet> m_set;
    // Timer thread only.
    std::map<uint64_t, std::unique_ptr<ScheduledTimer>> m_timers;
    std::vector<ScheduledTimer*> m_heap;
    uint64_t m_killsDrained = 0;

    CDelegateThread m_thread;
    std::atomic<bool> m_stopping{false};
    Foundation::CSemaphore m_wake;
    DispatchTask* m_dispatchTask;

    // Shared between the component side and the timer thread, under m_queueLock: the requests,
    // the due list, the killed ids and the id clock. A host that runs tasks at once runs RunDue on
    // the timer thread while AddTimer and KillTimer come from the component thread.
    std::mutex m_queueLock;
    std::vector<TimerItem> m_requests;
    std::vector<DispatchRecord> m_dueList;
    std::vector<KilledId> m_killedIds;
    uint64_t m_killsQueued = 0;
    uint64_t m_lastId = 0;

    HostBindings m_bindings{m_context};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CTimer);
