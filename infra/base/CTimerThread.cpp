/*
 * Sleeps on a semaphore, runs the callback placed in its fields, then detaches from the timer and
 * returns itself to the manager's pool under the mutex.
 */
#include "infra/base/CTimerThread.h"

#include "infra/base/TimerManagerInternal.h"

namespace General::Infra {

CTimerThread::CTimerThread() : CThread("[Pooled]", kNormalPriority, kPolicyNormal, 0) {}

CTimerThread::~CTimerThread() {
    waitForExit();
}

void CTimerThread::threadProc() {
    while (looping()) {
        m_semaphore.pend();
        if (m_stop) {
            return;
        }
        if (!m_callback.empty()) {
            m_callback(m_argument);
        }
        setTimeout(0);
        setThreadName("[Pooled]");
        TimerManagerInternal* manager = TimerManagerInternal::instance();
        manager->mutex().enter();
        // Null here means the timer was destroyed during its callback.
        if (m_timer != nullptr) {
            m_timer->worker = nullptr;
        }
        m_timer = nullptr;
        manager->putTimerThread(this);
    }
}

}  // namespace General::Infra
