#pragma once
// Picture-in-picture changes.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct IPipWinCtrlSet {
    using PipChangeHandler = fastdelegate::FastDelegate2<int, bool, bool>;  // (window id, on)

    // 0
    fastdelegate::FastDelegate1<PipChangeHandler, bool> ConnectPipChange;
    // 1: no provider
    fastdelegate::FastDelegate0<> Slot1;
    // 2: no provider
    fastdelegate::FastDelegate0<> Slot2;
    // 3: no provider
    fastdelegate::FastDelegate0<> Slot3;
};
static_assert(sizeof(IPipWinCtrlSet) == 4 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IPipWinCtrlSet);
