#pragma once
// Authentication control of an outside component; the bus calls slot 0 once per initialisation.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct IAuthenticationCtrlSet {
    fastdelegate::FastDelegate1<int> Authenticate;  // 0: called with 1
    fastdelegate::FastDelegate0<> Slot1;            // 1: never called
};
static_assert(sizeof(IAuthenticationCtrlSet) == 2 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IAuthenticationCtrlSet);
