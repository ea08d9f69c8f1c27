#pragma once
// Business task queue of an outside component; nobody calls it here.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct IBusinessTaskQueueSet {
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
};
static_assert(sizeof(IBusinessTaskQueueSet) == 5 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IBusinessTaskQueueSet);
