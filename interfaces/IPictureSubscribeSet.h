#pragma once
// Picture subscription of an outside device client; nobody calls it here.
// Registered empty under the object name "Protocol2".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct IPictureSubscribeSet {
    // 0
    fastdelegate::FastDelegate0<> Slot0;
    // 1
    fastdelegate::FastDelegate0<> Slot1;
};
static_assert(sizeof(IPictureSubscribeSet) == 2 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IPictureSubscribeSet);
