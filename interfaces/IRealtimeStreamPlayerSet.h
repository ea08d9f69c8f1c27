#pragma once
// Live view in display windows.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct IRealtimeStreamPlayerSet {
    // 0: (device ID, node index, view index, channel, stream, protocol) -> the window's player id, its device
    // stream still starting on the device's worker; a refusal (negative) when nothing was started
    fastdelegate::FastDelegate6<int, int, int, int, int, int, int> ConnectRealVideo;
    // 1: (device ID, channel, stream, protocol)
    fastdelegate::FastDelegate4<int, int, int, int, bool> DisConnectStream;
    // 2: (window id)
    fastdelegate::FastDelegate1<int, bool> RequestIFrame;
    // 3: (window id) -> channel, -1
    fastdelegate::FastDelegate1<int, int> GetRealVideoChannel;
    // 4: (flag)
    fastdelegate::FastDelegate1<int> SetPlayWithoutWindow;
};
static_assert(sizeof(IRealtimeStreamPlayerSet) == 5 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IRealtimeStreamPlayerSet);
