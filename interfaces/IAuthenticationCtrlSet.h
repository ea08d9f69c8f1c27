#pragma once
// Authentication control of an outside component; the bus calls slot 0 once per initialisation.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct IAuthenticationCtrlSet {
    // 0: called with 1
    fastdelegate::FastDelegate1<int> Authenticate;
    // 1: never called
    fastdelegate::FastDelegate0<> Slot1;
};
static_assert(sizeof(IAuthenticationCtrlSet) == 2 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IAuthenticationCtrlSet);
