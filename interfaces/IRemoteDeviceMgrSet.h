#pragma once
// Device entries, logins and the JSON-RPC channel of the device client.
// Registered empty under the object names "", "Protocol2", "Protocol3".

#include <cstdint>

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

class IDeviceAnswer;
class IDeviceCall;

struct IRemoteDeviceMgrSet {
    // A binary part received along with a reply: the caller's buffer and its capacity; the length on return.
    struct TransmitBinary {
        void* buffer;
        int32_t size;
    };
    static_assert(sizeof(TransmitBinary) == 16);
    using StateHandler = fastdelegate::FastDelegate1<unsigned int>;  // (device ID)
    using NotificationHandler =
        fastdelegate::FastDelegate3<const char*, const char*, int>;  // (JSON text, binary, length)

    // 0: (ip, port, rtsp port, user, password) -> device ID
    fastdelegate::FastDelegate5<const char*, int, int, const char*, const char*, int> AddDevice;
    // 1
    fastdelegate::FastDelegate5<const char*, int, int, const char*, const char*, bool> IsDeviceExist;
    // 2: 0 when absent
    fastdelegate::FastDelegate5<const char*, int, int, const char*, const char*, int> GetDeviceID;
    // 3: (device ID, password, login type, wait s) -> error code
    fastdelegate::FastDelegate4<int, const char*, int, int, int> LoginDevice;
    // 4
    fastdelegate::FastDelegate1<int, bool> LogoutDevice;
    // 5: (device ID, call) -> queued on the worker of the device's record (the client owns the call
    // from then on, also when it answers false: an unknown device or a client that is going)
    fastdelegate::FastDelegate2<int, IDeviceCall*, bool> PostDeviceCall;
    // 6: (device ID) -> channel count, -1 when absent
    fastdelegate::FastDelegate1<int, int> GetDeviceByte;
    // 7: (device ID) -> the login's device information, null when absent
    fastdelegate::FastDelegate1<int, const void*> GetDeviceInfo;
    // 8: (device ID, command, channel, buffer, size)
    fastdelegate::FastDelegate5<int, int, int, void*, int, bool> GetDevConfigOf;
    // 9: (device ID, password, login type, wait s, answer) -> queued: slot 3's login on the worker of
    // the device's record; the record takes its outcome on the component thread, which then hears the
    // error code (a login the record's logout or a newer login overtook is let go, and answers 15). The
    // client owns the answer from then on, also when it answers false (nothing queued, no answer).
    fastdelegate::FastDelegate5<int, const char*, int, int, IDeviceAnswer*, bool> LoginDeviceLater;
    // 10: (device ID, channel it may change); no provider
    fastdelegate::FastDelegate2<int, int*, bool> Slot10;
    // 11: (device ID, request, reply, reply size, wait ms)
    fastdelegate::FastDelegate5<int, const char*, char*, int, int, bool> TransmitInfoOf;
    // 12: (device ID, right)
    fastdelegate::FastDelegate2<int, const char*, bool> HasRightOf;
    // 13: (device ID, request, reply, size, data, length, binary out, wait ms)
    fastdelegate::FastDelegate8<int, const char*, char*, int, const void*, int, TransmitBinary*, int, bool>
        TransmitInfoExOf;
    // 14: (device ID, request, reply, size, handler, wait ms)
    fastdelegate::FastDelegate6<int, const char*, char*, int, const NotificationHandler*, int, bool>
        AttachTransmitInfoOf;
    // 15: (device ID, request, reply, size, wait ms)
    fastdelegate::FastDelegate5<int, const char*, char*, int, int, bool> DetachTransmitInfoOf;
    // 16: the handler hears the device ID of each device whose connection dropped
    fastdelegate::FastDelegate1<const StateHandler*, bool> ConnectLostSignal;
    // 17: (device ID, answer or null) -> queued: slot 4, the login ended on the component thread at once
    // (no call after it uses it) and let go on the device's worker behind the calls before it; the
    // answer hears true then. Also a logout that the page's close never waits for (a null answer): the
    // client lets it go even after it has gone itself.
    fastdelegate::FastDelegate2<int, IDeviceAnswer*, bool> LogoutDeviceLater;
    // 18: the handler hears the device ID of each device whose dropped connection came back
    fastdelegate::FastDelegate1<const StateHandler*, bool> ConnectStateSignal;
    // 19: (device ID, token); left empty by the device client
    fastdelegate::FastDelegate2<int, const char*, bool> SetConnectToken;
    // 20: left empty
    fastdelegate::FastDelegate0<> Slot20;
    // 21: (device ID) -> reached over TLS; no provider
    fastdelegate::FastDelegate1<int, bool> Slot21;
};
static_assert(sizeof(IRemoteDeviceMgrSet) == 22 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IRemoteDeviceMgrSet);
