#pragma once
// Live streams of a device.
// Registered empty under the object names "Protocol2", "Protocol3".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"
#include "interfaces/DeviceStartLater.h"

namespace Partsdeck {

struct IRealtimeStreamMgrSet {
    using StreamDataHandler =
        fastdelegate::FastDelegate4<int, int, unsigned char*, int>;  // (kind, data type, data, length)

    // 0: (device ID, channel, stream, protocol, handler, out) -> play handle
    fastdelegate::FastDelegate6<int, int, int, int, const StreamDataHandler*, int*, int> StartRealPlay;
    // 1: (play handle)
    fastdelegate::FastDelegate1<int, bool> StopRealPlay;
    // 2: (play handle) -> bytes received
    fastdelegate::FastDelegate1<int, int> GetFlux;
    // 3: (play handle, level); left empty by the device client
    fastdelegate::FastDelegate2<int, int, bool> SetCacheLevel;
    // 4: StartRealPlay on the device's worker: false with nothing queued, else the play handle (0 when it
    // did not start) to the answer, on the component thread
    fastdelegate::FastDelegate6<int, int, int, int, const StreamDataHandler*, const LaterAnswer*, bool>
        StartRealPlayLater;
};
static_assert(sizeof(IRealtimeStreamMgrSet) == 5 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IRealtimeStreamMgrSet);
