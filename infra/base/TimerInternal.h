#pragma once
// The private record of a CTimer; guarded by the timer manager's mutex.
#include <cstdint>

#include "infra/base/CTimer.h"

namespace General::Infra {

class CTimerThread;

struct CTimer::TimerInternal {
    uint64_t due = 0;
    int period = 0;
    int timeout = 0;
    TimerProc callback;
    int argument = 0;
    char name[CTimer::kMaxNameLength + 1] = {};
    bool armed = false;
    bool fired = false;
    TimerInternal* prev = nullptr;
    TimerInternal* next = nullptr;
    CTimerThread* worker = nullptr;  // the worker running the callback now
};

}  // namespace General::Infra
