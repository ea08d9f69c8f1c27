#pragma once
// Window-event handlers shared by group, so one taker can offer an event to the others.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Foundation {
class IWinEventHandler;
}  // namespace Foundation
struct WinEventArgs;

namespace Partsdeck {

struct IEventConcurrencyMgrSet {
    // 0: (window key, group, handler)
    fastdelegate::FastDelegate3<int, const char*, Foundation::IWinEventHandler*, bool> Attach;
    // 1: (window key, group, handler)
    fastdelegate::FastDelegate3<int, const char*, Foundation::IWinEventHandler*, bool> Detach;
    // 2: (key, group, sender, event, value1, value2)
    fastdelegate::FastDelegate6<int, const char*, Foundation::IWinEventHandler*, WinEventArgs*, int, int>
        Dispatch;
};
static_assert(sizeof(IEventConcurrencyMgrSet) == 3 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IEventConcurrencyMgrSet);
