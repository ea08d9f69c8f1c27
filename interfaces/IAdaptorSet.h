#pragma once
// Hand-over of component page events to the legacy page-API adaptor.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct IAdaptorSet {
    // 0: (event JSON text)
    fastdelegate::FastDelegate1<const char*> ForwardPageEvent;
};
static_assert(sizeof(IAdaptorSet) == 1 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IAdaptorSet);
