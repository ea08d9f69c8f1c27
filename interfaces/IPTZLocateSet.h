#pragma once
// PTZ locating by a rectangle dragged over a window.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Avcore {
class IRectAreaSelOP;
}  // namespace Avcore
struct WinEventArgs;

namespace Partsdeck {

struct IPTZLocateSet {
    // (operator, start point, end point, event): told when a drag ends.
    using LocateHandler =
        fastdelegate::FastDelegate4<Avcore::IRectAreaSelOP*, const float*, const float*, WinEventArgs*>;

    // 0: (window id, enable)
    fastdelegate::FastDelegate2<int, bool, bool> ActivatePTZLocate;
    // 1
    fastdelegate::FastDelegate1<const LocateHandler*, bool> SetPTZLocateParams;
    // 2
    fastdelegate::FastDelegate1<bool, bool> ShowGridShape;
};
static_assert(sizeof(IPTZLocateSet) == 3 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IPTZLocateSet);
