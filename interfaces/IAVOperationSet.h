#pragma once
// Audio-video operations on display windows lent to other components.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct IAVOperationSet {
    // 0: (enable)
    fastdelegate::FastDelegate1<bool, bool> EnlargeSelectedWindow;
    // 1: (node index, enable)
    fastdelegate::FastDelegate2<int, bool, bool> EnlargeWindow;
    // 2: (format, path, open)
    fastdelegate::FastDelegate3<int, const char*, bool, bool> SnapPlaybackWindow;
    // 3: (node index, view index, storage-path key, format, enable)
    fastdelegate::FastDelegate5<int, int, const char*, int, bool, bool> ControlLiveRecord;
    // 4: (enable)
    fastdelegate::FastDelegate1<bool, bool> FocusSelectedWindow;
    // 5: no provider
    fastdelegate::FastDelegate0<> Slot5;
    // 6: no provider
    fastdelegate::FastDelegate0<> Slot6;
    // 7: no provider
    fastdelegate::FastDelegate0<> Slot7;
};
static_assert(sizeof(IAVOperationSet) == 8 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IAVOperationSet);
