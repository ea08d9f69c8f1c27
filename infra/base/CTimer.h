#pragma once
// A named timer whose callback runs on a pooled worker thread. At most one callback of a timer runs at
// a time; a due time that comes while it still runs is skipped. Resolution is about 10 ms.
#include "infra/base/Delegate.h"

namespace General::Infra {

class CTimer {
  public:
    using TimerProc = TDelegate<void(int)>;
    static constexpr int kMaxNameLength = 31;

    explicit CTimer(const char* name = "Nonamed");
    virtual ~CTimer();
    CTimer(const CTimer&) = delete;
    CTimer& operator=(const CTimer&) = delete;

    // periodMs 0 makes a one-shot timer; timeoutMs becomes the worker's deadline while the callback
    // runs. False only when a delay-0 start could not launch the callback at once.
    bool start(const TimerProc& callback, int delayMs, int periodMs = 0, int argument = 0, int timeoutMs = 0);
    // Disarms; a one-shot timer with callNow set runs its callback at once. False when not armed.
    bool stop(bool callNow = false);
    // stop(false), then waits for a running callback unless called from that callback.
    bool stopAndWait();
    // A worker runs this timer's callback now.
    bool isRunning() const;
    void setName(const char* name);

    struct TimerInternal;

  private:
    TimerInternal* m_internal;
};

}  // namespace General::Infra
