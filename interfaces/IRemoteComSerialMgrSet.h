#pragma once
// Transparent serial channel of a device.
// Registered empty under the object names "", "Protocol2", "Protocol3".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"
#include "interfaces/DeviceStartLater.h"

namespace Partsdeck {

struct IRemoteComSerialMgrSet {
    // (channel handle, text) -> 0 taken, -1 for a text that is not JSON.
    using SerialDataHandler = fastdelegate::FastDelegate2<int, const char*, int>;

    // 0: (unused, port type, baud, data bits, stop bits, parity, handler) -> channel
    fastdelegate::FastDelegate7<int, int, int, int, int, int, const SerialDataHandler*, int> CreateChannel;
    // 1
    fastdelegate::FastDelegate1<int, bool> DestroyChannel;
    // 2: (channel, bytes, length)
    fastdelegate::FastDelegate3<int, const char*, int, bool> SendData;
    // 3: CreateChannel on the worker of the device's record: (device ID, port type, baud, data bits,
    // stop bits, parity, handler, answer); false with nothing queued, else the channel (0 when none) to
    // the answer, on the component thread
    fastdelegate::FastDelegate8<int, int, int, int, int, int, const SerialDataHandler*, const LaterAnswer*,
                                bool>
        CreateChannelLater;
};
static_assert(sizeof(IRemoteComSerialMgrSet) == 4 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IRemoteComSerialMgrSet);
