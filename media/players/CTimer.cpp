/*
 * Keeps timers on a thread of its own and calls their handlers through a task on the component
 * thread. AddTimer and KillTimer queue a request and wake the timer thread, which drains the queue
 * into a binary heap, copies due timers to a due list and posts the task; RunDue then calls the
 * handlers and queues a re-arm or a kill by their answer. The lists, ids and kill numbers the
 * threads share are under m_queueLock, while the heap and m_timers are left to the timer thread
 * until it is joined. The kill numbers tell RunDue whether a record was collected before its timer
 * was killed.
 */
#include "media/players/CTimer.h"

#include <algorithm>

#include "framework/ComponentHelpers.h"
#include "framework/ITask.h"
#include "media/core/utils/CStopwatch.h"

namespace Avcore {

namespace {
constexpr uint32_t kOverdueWaitMs = 1000;
constexpr uint32_t kWaitForever = 0xFFFFFFFFu;
constexpr size_t kFirstHeapCapacity = 8;
constexpr size_t kFirstQueueCapacity = 100;
}  // namespace

// The one task that carries RunDue to the component thread, posted again for every hand-over. It
// outlives the timer while the host still holds it: a run after the timer went does nothing, and
// the last release of an orphaned task frees it.
class CTimer::DispatchTask final : public Foundation::ITask {
  public:
    explicit DispatchTask(CTimer* owner) : m_owner(owner) {}

    bool Post(const ComponentContext& context) {
        if (context.RunAndReleaseTask.empty()) {
            return false;
        }
        {
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            // Counted before the hand-over, since the host may run and release the task before the
            // call returns, and Release would then take the count below zero.
            ++m_pending;
        }
        return context.RunAndReleaseTask(this);
    }

    bool Run() override {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_owner != nullptr) {
            m_owner->RunDue();
        }
        return true;
    }

    bool Release() override {
        bool last = false;
        {
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            --m_pending;
            // Deletion waits until the lock is dropped, as it destroys the mutex. With two posts
            // pending when the timer goes, the first Release leaves 1 and the second reaches 0 and
            // frees the task.
            last = m_owner == nullptr && m_pending == 0;
        }
        if (last) {
            delete this;
        }
        return true;
    }

    // The timer goes; waits for a run in progress.
    void Orphan() {
        bool unused = false;
        {
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            m_owner = nullptr;
            // With posts still out the last Release frees the task instead; both decide under the
            // lock, so just one of them deletes it.
            unused = m_pending == 0;
        }
        if (unused) {
            delete this;
        }
    }

  private:
    std::recursive_mutex m_mutex;
    CTimer* m_owner;
    int m_pending = 0;
};

CTimer::CTimer(const ComponentContext* context) : m_dispatchTask(new DispatchTask(this)) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(m_context, *context);
    }
    m_heap.reserve(kFirstHeapCapacity);
    m_requests.reserve(kFirstQueueCapacity);
    m_dueList.reserve(kFirstQueueCapacity);
    m_bindings.Connect("InterfaceInstantiationSignal",
                       fastdelegate::FastDelegate0<>(this, &CTimer::OnInterfaceInstantiation));
    m_bindings.Connect("TimerStartupSignal", fastdelegate::FastDelegate0<>(this, &CTimer::OnTimerStartup));
    m_bindings.Connect("TimerStopSignal", fastdelegate::FastDelegate0<>(this, &CTimer::OnTimerStop));
}

// The order matters: the signals and the set's functions go first so no new call comes through
// them, then the thread is joined so it no longer posts the task, which Orphan may delete. The
// heap holds plain pointers into m_timers, so it is cleared before them.
CTimer::~CTimer() {
    m_bindings.Release();
    Unbind();
    OnTimerStop();
    m_dispatchTask->Orphan();
    m_heap.clear();
    m_timers.clear();
}

uint64_t CTimer::NowMs() {
    return static_cast<uint64_t>(CStopwatch::NowMicroseconds()) / 1000;
}

void CTimer::OnInterfaceInstantiation() {
    auto set = Foundation::QueryInterfaceSetOf<Partsdeck::ITimerSet>(&m_context, "");
    if (!set) {
        return;
    }
    set->AddTimer.bind(this, &CTimer::AddTimer);
    set->KillTimer.bind(this, &CTimer::KillTimer);
    m_set = set;
}

void CTimer::Unbind() {
    if (!m_set) {
        return;
    }
    // Only the functions that are still this service's own.
    if (m_set->AddTimer == decltype(m_set->AddTimer)(this, &CTimer::AddTimer)) {
        m_set->AddTimer.clear();
    }
    if (m_set->KillTimer == decltype(m_set->KillTimer)(this, &CTimer::KillTimer)) {
        m_set->KillTimer.clear();
    }
    m_set.reset();
}

void CTimer::OnTimerStartup() {
    m_stopping = false;
    m_thread.Start(fastdelegate::FastDelegate0<>(this, &CTimer::ThreadProc));
}

void CTimer::OnTimerStop() {
    m_stopping = true;
    m_wake.Post();
    m_thread.Join();
}

uint64_t CTimer::AddTimer(uint64_t interval, const Handler* handler) {
    TimerItem item{0, kCommandAdd, interval, 0, handler != nullptr ? *handler : Handler()};
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        // The clock's microseconds, one more than the last id when two adds share a microsecond.
        const auto now = static_cast<uint64_t>(CStopwatch::NowMicroseconds());
        m_lastId = std::max(now, m_lastId + 1);
        item.id = m_lastId;
        // Same clock and unit as NowMs, so the two can be compared: at 5,250,700 microseconds an
        // interval of 40 gives 5250 + 40 = 5290.
        item.dueTime = now / 1000 + interval;
    }
    QueueRequest(item);
    m_wake.Post();
    return item.id;
}

bool CTimer::KillTimer(uint64_t id) {
    {
        // One step with the request, so a re-arm by RunDue comes wholly before or after it.
        std::lock_guard<std::mutex> lock(m_queueLock);
        // QueueRequestLocked raises m_killsQueued just after, so the number stored here is the one
        // this kill gets in the queue.
        m_killedIds.push_back(KilledId{id, m_killsQueued + 1});
        QueueRequestLocked(TimerItem{id, kCommandKill, 0, 0, Handler()});
    }
    m_wake.Post();
    return true;
}

void CTimer::QueueRequest(const TimerItem& item) {
    std::lock_guard<std::mutex> lock(m_queueLock);
    QueueRequestLocked(item);
}

void CTimer::QueueRequestLocked(const TimerItem& item) {
    // Kills a handler asked for are counted too, because DrainRequests counts each kill it takes;
    // the two counts must number the same kills alike.
    if (item.command == kCommandKill) {
        ++m_killsQueued;
    }
    m_requests.push_back(item);
}

bool CTimer::IsDue(const ScheduledTimer& a, const ScheduledTimer& b) {
    return a.state != kStateActive || a.dueTime <= b.dueTime;
}

// A killed timer counts as due whatever its time, so CollectDue drops it as soon as it reaches the
// top.
bool CTimer::IsDueAt(const ScheduledTimer& a, uint64_t now) {
    return a.state != kStateActive || a.dueTime <= now;
}

void CTimer::ThreadProc() {
    while (!m_stopping) {
        const uint32_t wait = WaitTime();
        if (wait == kWaitForever) {
            m_wake.Wait();
        } else {
            m_wake.Wait(wait);
        }
        if (m_stopping) {
            break;
        }
        // Drained before collecting, so a kill already queued stops its timer in this round and an
        // add with interval 0 can fire in it.
        DrainRequests();
        if (CollectDue()) {
            m_dispatchTask->Post(m_context);
        }
    }
}

uint32_t CTimer::WaitTime() const {
    if (m_heap.empty()) {
        return kWaitForever;
    }
    const uint64_t now = NowMs();
    const uint64_t due = m_heap.front()->dueTime;
    if (due < now) {
        return kOverdueWaitMs;  // an overdue top waits, as the host's hand-over may be slow
    }
    // Capped one below kWaitForever, so a far due time is not taken for an endless wait. Due 5290
    // at 5250 gives 40.
    return static_cast<uint32_t>(std::min<uint64_t>(due - now, kWaitForever - 1));
}

void CTimer::DrainRequests() {
    std::vector<TimerItem> requests;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        requests.swap(m_requests);
        m_requests.reserve(std::max(requests.capacity(), kFirstQueueCapacity));
    }
    for (const TimerItem& item : requests) {
        if (item.command == kCommandAdd) {
            ApplyAdd(item);
        } else if (item.command == kCommandKill) {
            ++m_killsDrained;
            ApplyKill(item.id);
        }
    }
}

void CTimer::ApplyAdd(const TimerItem& item) {
    auto found = m_timers.find(item.id);
    if (found == m_timers.end()) {
        auto timer = std::make_unique<ScheduledTimer>(
            ScheduledTimer{item.interval, item.dueTime, item.handler, item.id, kStateActive, 0});
        HeapPush(timer.get());
        m_timers.emplace(item.id, std::move(timer));
        return;
    }
    ScheduledTimer& timer = *found->second;
    timer.interval = item.interval;
    timer.dueTime = item.dueTime;
    timer.handler = item.handler;
    timer.state = kStateActive;
    if (timer.heapEntries > 0) {
        HeapRebuild();  // its due time changed in place
        return;
    }
    HeapPush(&timer);
}

void CTimer::ApplyKill(uint64_t id) {
    auto found = m_timers.find(id);
    if (found == m_timers.end()) {
        return;
    }
    found->second->state = kStateKilled;
    // A timer in the heap is freed when it comes to the top; one that is not (its record is in
    // the due list, or its handler stopped it) is freed now, so killed timers never pile up.
    FreeIfUnused(found->second.get());
}

// May destroy the timer, so callers must not use the pointer afterwards. heapEntries must be 0, or
// the heap would keep a dangling pointer.
void CTimer::FreeIfUnused(ScheduledTimer* timer) {
    if (timer->state == kStateKilled && timer->heapEntries == 0) {
        m_timers.erase(timer->id);
    }
}

bool CTimer::CollectDue() {
    const uint64_t now = NowMs();
    bool popped = false;
    std::vector<DispatchRecord> due;
    while (!m_heap.empty() && IsDueAt(*m_heap.front(), now)) {
        ScheduledTimer* timer = HeapPop();
        popped = true;
        if (timer->state != kStateActive) {
            FreeIfUnused(timer);
            continue;
        }
        // The handler is copied, so RunDue needs nothing of the timer, which belongs to this
        // thread. If 4 kills were drained so far the record carries 4, and a kill still queued or
        // yet to come has number 5 or more.
        due.push_back(DispatchRecord{timer->id, timer->interval, timer->handler, m_killsDrained});
    }
    if (!due.empty()) {
        std::lock_guard<std::mutex> lock(m_queueLock);
        // Appended in order of collection: RunDue trims the kill list by killsSeen, which must not
        // fall from one record to the next.
        m_dueList.insert(m_dueList.end(), due.begin(), due.end());
    }
    return popped;
}

void CTimer::RunDue() {
    if (m_stopping) {
        return;
    }
    std::vector<DispatchRecord> records;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        records.swap(m_dueList);
    }
    for (size_t i = 0; i < records.size(); ++i) {
        if (m_stopping) {
            // Records not handled yet are not called after the stop.
            break;
        }
        const DispatchRecord& record = records[i];
        // A timer killed after its record was collected is not called: its owner may be gone.
        const int answer = KilledAfterCollection(record) || record.handler.empty() ? 0 : record.handler(record.id);
        // Taken only after the handler returns, because a handler may call AddTimer or KillTimer,
        // which lock this non-recursive mutex themselves.
        std::lock_guard<std::mutex> lock(m_queueLock);
        auto found = std::find_if(m_killedIds.begin(), m_killedIds.end(),
                                  [&](const KilledId& entry) { return entry.id == record.id; });
        // A kill during the handler beats its answer: an add queued now would follow the kill in
        // the queue, and ApplyAdd would bring the freed timer back.
        const bool killed = found != m_killedIds.end();
        if (killed) {
            m_killedIds.erase(found);
        }
        ForgetKilledIds(record.killsSeen);
        if (killed) {
            continue;
        }
        if (answer == 1) {
            // The next run counts from the handler's return, not the old due time: due at 5290,
            // back at 5300 with interval 40, next at 5340.
            QueueRequestLocked(TimerItem{record.id, kCommandAdd, record.interval, NowMs() + record.interval,
                                         record.handler});
        } else if (answer == -1) {
            QueueRequestLocked(TimerItem{record.id, kCommandKill, 0, 0, Handler()});
        }
    }
    // The thread may be waiting without limit on an empty heap; without the wake the re-arms just
    // queued would stay in the queue.
    if (!records.empty()) {
        m_wake.Post();
    }
}

bool CTimer::KilledAfterCollection(const DispatchRecord& record) {
    std::lock_guard<std::mutex> lock(m_queueLock);
    return std::any_of(m_killedIds.begin(), m_killedIds.end(), [&](const KilledId& entry) {
        return entry.id == record.id && entry.killNumber > record.killsSeen;
    });
}

// Kills the timer thread drained before a record was collected can match no later record.
void CTimer::ForgetKilledIds(uint64_t killsSeen) {
    m_killedIds.erase(std::remove_if(m_killedIds.begin(), m_killedIds.end(),
                                     [&](const KilledId& entry) { return entry.killNumber <= killsSeen; }),
                      m_killedIds.end());
}

void CTimer::HeapPush(ScheduledTimer* timer) {
    if (m_heap.size() == m_heap.capacity()) {
        m_heap.reserve(m_heap.empty() ? kFirstHeapCapacity : m_heap.capacity() * 2);
    }
    ++timer->heapEntries;
    m_heap.push_back(timer);
    SiftUp(m_heap.size() - 1);
}

// Needs a heap that is not empty. The last entry takes the top's place and sinks; a single entry
// just replaces itself and is removed.
CTimer::ScheduledTimer* CTimer::HeapPop() {
    ScheduledTimer* top = m_heap.front();
    m_heap.front() = m_heap.back();
    m_heap.pop_back();
    if (!m_heap.empty()) {
        SiftDown(0);
    }
    --top->heapEntries;
    return top;
}

void CTimer::HeapRebuild() {
    // Starts at the last entry that has a child, as leaves need no sifting: with 5 entries it
    // sifts 1, then 0.
    for (size_t i = m_heap.size() / 2; i-- > 0;) {
        SiftDown(i);
    }
}

void CTimer::SiftUp(size_t index) {
    while (index > 0) {
        const size_t parent = (index - 1) / 2;
        if (IsDue(*m_heap[parent], *m_heap[index])) {
            return;
        }
        std::swap(m_heap[parent], m_heap[index]);
        index = parent;
    }
}

void CTimer::SiftDown(size_t index) {
    const size_t count = m_heap.size();
    for (;;) {
        size_t best = index;
        // The child that comes first must rise, or it would end up below its sibling.
        for (size_t child : {2 * index + 1, 2 * index + 2}) {
            if (child < count && !IsDue(*m_heap[best], *m_heap[child])) {
                best = child;
            }
        }
        if (best == index) {
            return;
        }
        std::swap(m_heap[best], m_heap[index]);
        index = best;
    }
}

}  // namespace Avcore
