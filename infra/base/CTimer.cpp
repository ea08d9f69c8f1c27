/*
 * Arms, stops and names timers whose records are shared with the timer manager and its workers.
 * start links a record and may launch its callback at once, stop unlinks it, and a non-null worker
 * field marks a callback in progress. Once constructed, a record is touched here only under the
 * manager's mutex, taken through ManagerLock.
 */
#include "infra/base/CTimer.h"

#include <cstring>

#include "infra/base/CTimerManager.h"
#include "infra/base/CTimerThread.h"
#include "infra/base/CustomAbort.h"
#include "infra/base/PrintLog.h"
#include "infra/base/TimerManagerInternal.h"

namespace General::Infra {

namespace {

TimerManagerInternal& manager() {
    return *TimerManagerInternal::instance();
}

// The target needs kMaxNameLength + 1 bytes. strncpy adds no terminator to a name of 31 or more
// characters, so the last byte is set by hand.
void copyName(char* target, const char* name) {
    std::strncpy(target, name != nullptr ? name : "", CTimer::kMaxNameLength);
    target[CTimer::kMaxNameLength] = '\0';
}

// The manager's mutex for one scope.
class ManagerLock {
  public:
    ManagerLock() { manager().mutex().enter(); }
    ~ManagerLock() { manager().mutex().leave(); }
    ManagerLock(const ManagerLock&) = delete;
    ManagerLock& operator=(const ManagerLock&) = delete;
};

}  // namespace

CTimer::CTimer(const char* name) : m_internal(new TimerInternal()) {
    if (CTimerManager::instance() == nullptr) {
        INFRA_FATAL("CTimerManager::instance() is null\n");
        custom_abort("CTimerManager::instance()", __PRETTY_FUNCTION__, __FILE_NAME__, __LINE__);
    }
    copyName(m_internal->name, name);
}

CTimer::~CTimer() {
    stopAndWait();
    ManagerLock lock;
    // Destroyed from its own callback: the worker must no longer reach this record.
    if (m_internal->worker != nullptr) {
        m_internal->worker->m_timer = nullptr;
    }
    delete m_internal;
}

bool CTimer::start(const TimerProc& callback, int delayMs, int periodMs, int argument, int timeoutMs) {
    TimerManagerInternal& m = manager();
    ManagerLock lock;
    TimerInternal& t = *m_internal;
    t.callback = callback;
    t.argument = argument;
    // At clock 1000 a delay of 200 gives due 1200; a negative delay counts as 0.
    t.due = m.currentTime() + static_cast<uint64_t>(delayMs > 0 ? delayMs : 0);
    t.period = periodMs > 0 ? periodMs : 0;
    t.timeout = timeoutMs;
    t.fired = false;
    // An armed timer leaves the list before it is inserted again, or it would be linked twice.
    if (t.armed) {
        m.unlink(&t);
    }
    m.insert(&t);
    t.armed = true;
    if (delayMs > 0) {
        return true;
    }
    // At the busy limit the result is false but the timer stays armed. A timer that already has a
    // worker still goes on to launch.
    if (m.busyLimitReached() && t.worker == nullptr) {
        return false;
    }
    return m.launch(&t, true);
}

bool CTimer::stop(bool callNow) {
    TimerManagerInternal& m = manager();
    ManagerLock lock;
    TimerInternal& t = *m_internal;
    if (!t.armed) {
        return false;
    }
    m.unlink(&t);
    t.armed = false;
    if (t.period == 0 && callNow) {
        return m.launch(&t, false);
    }
    return true;
}

bool CTimer::stopAndWait() {
    stop(false);
    TimerManagerInternal& m = manager();
    ManagerLock lock;
    for (int pass = 0;
         m_internal->worker != nullptr && m_internal->worker->getThreadID() != CThread::currentThreadId();
         ++pass) {
        // Logs on the first pass and then every 500 passes of 10 ms, about every 5 seconds.
        if (pass % 500 == 0) {
            INFRA_INFO("this:%p CTimer::Stop Timer:%s wait callback exit!\n", static_cast<void*>(this),
                       m_internal->name);
        }
        // The worker needs this mutex to clear the worker field, so waiting with it held would
        // never end.
        m.mutex().leave();
        CThread::sleep(10);
        m.mutex().enter();
    }
    return true;
}

bool CTimer::isRunning() const {
    ManagerLock lock;
    return m_internal->worker != nullptr;
}

void CTimer::setName(const char* name) {
    ManagerLock lock;
    copyName(m_internal->name, name);
}

}  // namespace General::Infra
