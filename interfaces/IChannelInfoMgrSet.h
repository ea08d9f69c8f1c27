#pragma once
// Channel information of an outside component; nobody calls it here.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct IChannelInfoMgrSet {
    // 0
    fastdelegate::FastDelegate0<> Slot0;
    // 1
    fastdelegate::FastDelegate0<> Slot1;
};
static_assert(sizeof(IChannelInfoMgrSet) == 2 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IChannelInfoMgrSet);
