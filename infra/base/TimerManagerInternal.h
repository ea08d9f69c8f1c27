#pragma once
// The timer manager thread ("TimerManager"): keeps armed timers in due order and hands due callbacks
// to pooled workers. Every timer record, the due list and the worker lists are guarded by one mutex.
#include <cstdint>

#include "infra/base/CRecursiveMutex.h"
#include "infra/base/CThread.h"
#include "infra/base/TimerInternal.h"

namespace General::Infra {

class CTimerThread;

class TimerManagerInternal : public CThread {
  public:
    static TimerManagerInternal* instance();
    ~TimerManagerInternal() override;

    void threadProc() override;

    CRecursiveMutex& mutex() { return m_mutex; }
    // Called with the mutex held; gives the worker back to the idle list and leaves the mutex.
    void putTimerThread(CTimerThread* worker);

    // The following are called with the mutex held.
    uint64_t currentTime() const { return m_currentTime; }
    void insert(CTimer::TimerInternal* timer);
    void unlink(CTimer::TimerInternal* timer);
    // Hands the callback to a worker (periodic timers are re-armed first); false when skipped because
    // the callback still runs or the busy limit is reached.
    bool launch(CTimer::TimerInternal* timer, bool unlinkFirst);
    bool busyLimitReached() const { return m_maxBusy > 0 && m_busyCount >= m_maxBusy; }

    // Worker limits: idle -1 keeps every idle worker; busy 0 means no limit. Nothing in the system
    // changes them; tests do.
    void setWorkerLimits(int maxIdle, int maxBusy);

  private:
    TimerManagerInternal();
    void advance(CTimer::TimerInternal* timer) const;
    CTimerThread* takeWorker();

    CRecursiveMutex m_mutex;
    uint64_t m_currentTime = 0;
    CTimer::TimerInternal* m_head = nullptr;
    CTimerThread* m_idle = nullptr;
    int m_idleCount = 0;
    int m_busyCount = 0;
    int m_maxIdle = -1;
    int m_maxBusy = 0;
};

}  // namespace General::Infra
