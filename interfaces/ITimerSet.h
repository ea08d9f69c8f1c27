#pragma once
// Timers of the media component's timer thread.
// Registered empty under the object name "".

#include <cstdint>

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct ITimerSet {
    // (timer id) -> 1 run again, -1 remove, other: do not run again.
    using Handler = fastdelegate::FastDelegate1<uint64_t, int>;

    // 0: (interval ms, handler) -> timer id
    fastdelegate::FastDelegate2<uint64_t, const Handler*, uint64_t> AddTimer;
    // 1
    fastdelegate::FastDelegate1<uint64_t, bool> KillTimer;
};
static_assert(sizeof(ITimerSet) == 2 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::ITimerSet);
