#pragma once
// User interface of an outside management client; nobody calls it here.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct IVMSUISet {
    // 0
    fastdelegate::FastDelegate0<> Slot0;
};
static_assert(sizeof(IVMSUISet) == 1 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IVMSUISet);
