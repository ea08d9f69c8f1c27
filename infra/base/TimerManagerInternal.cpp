/*
 * Runs timers that have come due: one manager thread picks them and pooled worker threads run
 * their callbacks. The loop wakes about every ten milliseconds, refreshes the shared current time
 * and looks only at the head of the sorted list, launching one timer per pass and skipping the
 * sleep while more are due. A worker is counted as busy from launch until putTimerThread puts it
 * back on the idle list, where the next launch finds it.
 */
#include "infra/base/TimerManagerInternal.h"

#include "infra/base/CTime.h"
#include "infra/base/CTimerThread.h"
#include "infra/base/CustomAbort.h"
#include "infra/base/Singleton.h"

namespace General::Infra {

namespace {
constexpr int kTickMilliseconds = 10;
constexpr int kManagerDeadlineMilliseconds = 10000;
constexpr uint64_t kBusyWorkerGraceMilliseconds = 2000;
}  // namespace

TimerManagerInternal* TimerManagerInternal::instance() {
    return Singleton<TimerManagerInternal>::instance([] { return new TimerManagerInternal(); });
}

TimerManagerInternal::TimerManagerInternal() : CThread("TimerManager", 1, kPolicyNormal, 0) {
    // Set before the thread starts, so that currentTime() does not return zero until the first
    // tick.
    m_currentTime = CTime::getCurrentMilliSecond();
    createThread();
}

TimerManagerInternal::~TimerManagerInternal() {
    destroyThread();
    // A callback still running would come back to this manager: give it a moment to finish.
    const uint64_t giveUpAt = CTime::getCurrentMilliSecond() + kBusyWorkerGraceMilliseconds;
    m_mutex.enter();
    while (m_busyCount > 0 && CTime::getCurrentMilliSecond() < giveUpAt) {
        // The mutex is left during the sleep because a worker needs it to hand itself back and
        // lower the busy count.
        m_mutex.leave();
        sleep(1);
        m_mutex.enter();
    }
    for (CTimerThread* worker = m_idle; worker != nullptr;) {
        CTimerThread* next = worker->m_nextIdle;
        // The flag is set before the post, so a worker woken by the post can already see it.
        worker->m_stop = true;
        worker->m_semaphore.post();
        worker->destroyThread();
        delete worker;
        worker = next;
    }
    m_idle = nullptr;
    m_idleCount = 0;
    m_mutex.leave();
}

void TimerManagerInternal::insert(CTimer::TimerInternal* timer) {
    CTimer::TimerInternal* before = nullptr;
    CTimer::TimerInternal* after = m_head;
    // A timer due at the same moment as others goes before them.
    while (after != nullptr && after->due < timer->due) {
        before = after;
        after = after->next;
    }
    timer->prev = before;
    timer->next = after;
    if (before != nullptr) {
        before->next = timer;
    } else {
        m_head = timer;
    }
    if (after != nullptr) {
        after->prev = timer;
    }
}

void TimerManagerInternal::unlink(CTimer::TimerInternal* timer) {
    if (timer->prev != nullptr) {
        timer->prev->next = timer->next;
    } else if (m_head == timer) {
        m_head = timer->next;
    }
    if (timer->next != nullptr) {
        timer->next->prev = timer->prev;
    }
    timer->prev = nullptr;
    timer->next = nullptr;
}

// Moves the due time to the first period boundary after the current time; missed periods are dropped.
void TimerManagerInternal::advance(CTimer::TimerInternal* timer) const {
    const uint64_t period = static_cast<uint64_t>(timer->period);
    while (timer->due <= m_currentTime) {
        // With period 100, a timer due at 1000 when the time is 1250 has missed 2 whole periods
        // and moves by 3, to 1300. One due exactly now moves by one period. The period must be
        // above zero because of the division, which launch checks before calling.
        const uint64_t missed = (m_currentTime - timer->due) / period;
        timer->due += (missed + 1) * period;
    }
}

CTimerThread* TimerManagerInternal::takeWorker() {
    // The worker returned last is reused first. The busy count is left to the caller.
    CTimerThread* worker = m_idle;
    if (worker != nullptr) {
        m_idle = worker->m_nextIdle;
        worker->m_nextIdle = nullptr;
        --m_idleCount;
        return worker;
    }
    worker = new CTimerThread();
    worker->createThread();
    return worker;
}

bool TimerManagerInternal::launch(CTimer::TimerInternal* timer, bool unlinkFirst) {
    if (unlinkFirst) {
        unlink(timer);
    }
    // Re-arming comes before the check for a running callback, so a periodic timer whose callback
    // overruns loses this run but keeps its schedule.
    if (timer->period > 0) {
        advance(timer);
        insert(timer);
        timer->armed = true;
    } else {
        timer->armed = false;
        timer->fired = true;
    }
    if (timer->worker != nullptr) {
        return false;
    }
    CTimerThread* worker = takeWorker();
    ++m_busyCount;
    worker->setThreadName(timer->name);
    worker->setTimeout(timer->timeout);
    worker->m_callback = timer->callback;
    worker->m_argument = timer->argument;
    worker->m_timer = timer;
    timer->worker = worker;
    // The post wakes the worker, so all the fields it needs are filled in before it.
    worker->m_semaphore.post();
    return true;
}

void TimerManagerInternal::putTimerThread(CTimerThread* worker) {
    if (worker == nullptr) {
        custom_abort("pThread", __PRETTY_FUNCTION__, __FILE_NAME__, __LINE__);
    }
    worker->m_nextIdle = m_idle;
    m_idle = worker;
    ++m_idleCount;
    --m_busyCount;
    CTimerThread* cut = nullptr;
    // A limit of zero or less keeps all idle workers. With a limit of 2 and 3 idle, the walk stops
    // at the second worker and the third is cut off.
    if (m_maxIdle > 0 && m_idleCount > m_maxIdle) {
        CTimerThread* last = m_idle;
        for (int kept = 1; kept < m_maxIdle; ++kept) {
            last = last->m_nextIdle;
        }
        cut = last->m_nextIdle;
        last->m_nextIdle = nullptr;
        m_idleCount = m_maxIdle;
    }
    // The cut workers are off the idle list, so no launch can pick them while they are ended
    // without the mutex.
    m_mutex.leave();
    while (cut != nullptr) {
        CTimerThread* next = cut->m_nextIdle;
        cut->m_stop = true;
        cut->m_semaphore.post();
        cut->destroyThread();
        delete cut;
        cut = next;
    }
}

void TimerManagerInternal::setWorkerLimits(int maxIdle, int maxBusy) {
    m_mutex.enter();
    m_maxIdle = maxIdle;
    m_maxBusy = maxBusy;
    m_mutex.leave();
}

void TimerManagerInternal::threadProc() {
    bool sleepNext = true;
    while (looping()) {
        if (sleepNext) {
            sleep(kTickMilliseconds);
        }
        m_mutex.enter();
        // Passes that follow without a sleep keep the same current time and work through the
        // timers already due.
        if (sleepNext) {
            const uint64_t now = CTime::getCurrentMilliSecond();
            setTimeout(kManagerDeadlineMilliseconds, now);
            if (now < m_currentTime) {
                custom_abort("now >= m_currentTime", __PRETTY_FUNCTION__, __FILE_NAME__, __LINE__);
            }
            if (now == m_currentTime) {
                m_mutex.leave();
                continue;
            }
            m_currentTime = now;
        }
        CTimer::TimerInternal* head = m_head;
        // A timer due exactly now waits for a later tick. At the busy limit the head is still
        // launched if its own callback is running, since launch then needs no worker.
        if (head != nullptr && head->due < m_currentTime &&
            (!busyLimitReached() || head->worker != nullptr)) {
            launch(head, true);
        }
        head = m_head;
        // At the busy limit the loop sleeps, so it does not spin until a worker comes back.
        sleepNext = busyLimitReached() || head == nullptr || !(head->due < m_currentTime);
        m_mutex.leave();
    }
}

}  // namespace General::Infra
