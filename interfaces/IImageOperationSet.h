#pragma once
// Image operations of an outside component; nobody calls it here.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct IImageOperationSet {
    // 0
    fastdelegate::FastDelegate0<> Slot0;
    // 1
    fastdelegate::FastDelegate0<> Slot1;
    // 2
    fastdelegate::FastDelegate0<> Slot2;
    // 3
    fastdelegate::FastDelegate0<> Slot3;
    // 4
    fastdelegate::FastDelegate0<> Slot4;
    // 5
    fastdelegate::FastDelegate0<> Slot5;
    // 6
    fastdelegate::FastDelegate0<> Slot6;
};
static_assert(sizeof(IImageOperationSet) == 7 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IImageOperationSet);
