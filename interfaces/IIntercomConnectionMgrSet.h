#pragma once
// Talk to a device.
// Registered empty under the object names "Protocol2", "Protocol3".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct IIntercomConnectionMgrSet {
    using TalkDataHandler =
        fastdelegate::FastDelegate3<int, const char*, int>;  // (talk handle, data, length)

    fastdelegate::FastDelegate6<int, int, int, int, int, const TalkDataHandler*, bool>
        StartTalk;  // 0: (device ID, port, sample rate, bits, encode type, data)
    fastdelegate::FastDelegate3<int, const char*, int, bool> SendTalkData;  // 1: (talk handle, data, length)
    fastdelegate::FastDelegate1<int, bool> StopTalkOf;                      // 2: (device ID)
    fastdelegate::FastDelegate0<> Slot3;                                    // 3: left empty
    fastdelegate::FastDelegate2<int, bool, bool> SetTransferMode;           // 4: (device ID, transfer mode)
};
static_assert(sizeof(IIntercomConnectionMgrSet) == 5 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IIntercomConnectionMgrSet);
