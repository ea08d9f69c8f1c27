#pragma once
// Window-event handlers per window and the event queue.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Foundation {
class IWinEventHandler;
}  // namespace Foundation
struct WinEventArgs;

namespace Partsdeck {

struct IWinEventManagerSet {
    // 0: (window id, handler)
    fastdelegate::FastDelegate2<int, Foundation::IWinEventHandler*, bool> RegisterWinEventHandler;
    // 1
    fastdelegate::FastDelegate2<int, Foundation::IWinEventHandler*, bool> UnregisterWinEventHandler;
    // 2
    fastdelegate::FastDelegate1<WinEventArgs*, bool> QueueWinEvent;
};
static_assert(sizeof(IWinEventManagerSet) == 3 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IWinEventManagerSet);
