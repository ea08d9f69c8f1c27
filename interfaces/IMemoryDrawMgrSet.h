#pragma once
// Overlays drawn off the draw callback, per window, on a worker thread.
// Registered empty under the object name "".

#include "framework/Any.h"
#include "framework/FastDelegate.h"
#include "framework/TypeName.h"
#include "interfaces/types/WinTypes.h"

namespace Partsdeck {

struct IMemoryDrawMgrSet {
    // (node index, play port, memory device context, data) -> bool
    using DrawFunction = fastdelegate::FastDelegate4<int, int, HDC, const Foundation::Any*, bool>;

    // 0: (node index, drawing) -> identifier, -1
    fastdelegate::FastDelegate2<int, DrawFunction, int> AddMemoryDraw;
    // 1: (node index, identifier)
    fastdelegate::FastDelegate2<int, int, bool> RemoveMemoryDraw;
    // 2: (node index, identifier, data)
    fastdelegate::FastDelegate3<int, int, const Foundation::Any*, bool> UpdateMemoryDraw;
};
static_assert(sizeof(IMemoryDrawMgrSet) == 3 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IMemoryDrawMgrSet);
