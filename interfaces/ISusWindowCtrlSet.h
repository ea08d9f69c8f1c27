#pragma once
// Picture-in-picture (suspended) windows.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct ISusWindowCtrlSet {
    // 0: (window) -> its PiP window id, -1
    fastdelegate::FastDelegate1<int, int> GetSuspendedWindow;
    // 1: (window, show)
    fastdelegate::FastDelegate2<int, bool, bool> SetSuspendedWindow;
};
static_assert(sizeof(ISusWindowCtrlSet) == 2 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::ISusWindowCtrlSet);
