#pragma once
// Holds the timer manager thread and its worker pool; created on first use, destroyed at exit.

namespace General::Infra {

class TimerManagerInternal;

class CTimerManager {
  public:
    static CTimerManager* instance();

    TimerManagerInternal* internal() const { return m_internal; }

  private:
    CTimerManager();

    TimerManagerInternal* m_internal;
};

}  // namespace General::Infra
