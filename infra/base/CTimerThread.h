#pragma once
// A pooled worker of the timer manager: runs one timer callback each time its semaphore is posted.
#include "infra/base/CSemaphore.h"
#include "infra/base/CThread.h"
#include "infra/base/TimerInternal.h"

namespace General::Infra {

class CTimerThread : public CThread {
  public:
    CTimerThread();
    ~CTimerThread() override;

    void threadProc() override;

    // Set under the manager's mutex before the semaphore is posted.
    CSemaphore m_semaphore{0};
    CTimer::TimerProc m_callback;
    int m_argument = 0;
    CTimer::TimerInternal* m_timer = nullptr;
    CTimerThread* m_nextIdle = nullptr;
    bool m_stop = false;
};

}  // namespace General::Infra
