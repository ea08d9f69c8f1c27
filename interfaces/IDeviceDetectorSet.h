#pragma once
// Listening for devices that connect out to this client.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"
#include "interfaces/DeviceStartLater.h"

namespace Partsdeck {

struct IDeviceDetectorSet {
    using Listener =
        fastdelegate::FastDelegate4<int, const char*, int, int>;  // (listen ID, ip, port, connected)

    // 0: (ip, port, listener) -> listen ID, 0 on failure
    fastdelegate::FastDelegate3<const char*, int, const Listener*, int> StartListen;
    // 1
    fastdelegate::FastDelegate1<int, bool> StopListen;
    // 2: StartListen on a worker of the detector's own: false with nothing queued, else the listen ID (0
    // on failure) to the answer, on the component thread
    fastdelegate::FastDelegate4<const char*, int, const Listener*, const LaterAnswer*, bool> StartListenLater;
};
static_assert(sizeof(IDeviceDetectorSet) == 3 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IDeviceDetectorSet);
