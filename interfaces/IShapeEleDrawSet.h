#pragma once
// Picture elements of the analytics displays.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct IShapeEleDrawSet {
    // 0: (bitmap path, flag)
    fastdelegate::FastDelegate2<const char*, int> DrawImageShape;
};
static_assert(sizeof(IShapeEleDrawSet) == 1 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IShapeEleDrawSet);
