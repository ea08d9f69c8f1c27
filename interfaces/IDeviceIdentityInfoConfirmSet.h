#pragma once
// Device identity confirmation of an outside component; nobody calls it here.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct IDeviceIdentityInfoConfirmSet {
    // 0
    fastdelegate::FastDelegate0<> Slot0;
};
static_assert(sizeof(IDeviceIdentityInfoConfirmSet) == 1 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IDeviceIdentityInfoConfirmSet);
