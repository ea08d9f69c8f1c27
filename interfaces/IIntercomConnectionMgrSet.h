#pragma once
// Talk to a device.
// Registered empty under the object names "Protocol2", "Protocol3".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"
#include "interfaces/DeviceStartLater.h"

namespace Partsdeck {

struct IIntercomConnectionMgrSet {
    using TalkDataHandler = fastdelegate::FastDelegate3<const char*, int, int, bool>;  // (data, length, kind)

    // 0: (device ID, port, sample rate, bits, encode type, data)
    fastdelegate::FastDelegate6<int, int, int, int, int, const TalkDataHandler*, bool> StartTalk;
    // 1: (talk handle, data, length)
    fastdelegate::FastDelegate3<int, const char*, int, bool> SendTalkData;
    // 2: (device ID)
    fastdelegate::FastDelegate1<int, bool> StopTalkOf;
    // 3: true when the caller is to capture and play the talk audio; left empty
    fastdelegate::FastDelegate0<bool> Slot3;
    // 4: (device ID, transfer mode)
    fastdelegate::FastDelegate2<int, bool, bool> SetTransferMode;
    // 5: StartTalk on the device's worker: false with nothing queued, else 1 (talk runs) or 0 to the
    // answer, on the component thread
    fastdelegate::FastDelegate7<int, int, int, int, int, const TalkDataHandler*, const LaterAnswer*, bool>
        StartTalkLater;
};
static_assert(sizeof(IIntercomConnectionMgrSet) == 6 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IIntercomConnectionMgrSet);
