#pragma once
// Device logins of the media component.
// Registered empty under the object name "".

#include <string>

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct IDeviceManagerSet {
    // 0: (ip, port, user, password, spec cap) -> device ID
    fastdelegate::FastDelegate5<const char*, int, const char*, const char*, int, int> Login;
    // 1: as Login, with a token
    fastdelegate::FastDelegate6<const char*, int, const char*, const char*, int, const char*, int>
        LoginDeviceWithToken;
    // 2: (device ID)
    fastdelegate::FastDelegate1<int, bool> Logout;
    // 3: device ID of the latest login, 0 before any
    fastdelegate::FastDelegate0<int> GetLastLoginResult;
    // 4: (address) -> device ID, 0 when none
    fastdelegate::FastDelegate1<const char*, int> FindLoginByAddress;
    // 5: (device ID); left empty
    fastdelegate::FastDelegate1<int> Slot5;
    // 6: always 0
    fastdelegate::FastDelegate1<int, int> GetDefaultDeviceID;
    // 7: (device ID) -> "" when unknown
    fastdelegate::FastDelegate1<int, const char*> GetDeviceAddress;
    // 8: (device ID, channel)
    fastdelegate::FastDelegate2<int, int, const char*> GetExtraInfo;
    // 9
    fastdelegate::FastDelegate1<int, std::string> GetUserName;
    // 10
    fastdelegate::FastDelegate1<int, std::string> GetPassword;
    // 11: 80 for an unknown device
    fastdelegate::FastDelegate1<int, int> GetDevicePort;
    // 12: (device ID, right)
    fastdelegate::FastDelegate2<int, const char*, bool> HasDeviceRight;
    // 13: left empty
    fastdelegate::FastDelegate0<> Slot13;
};
static_assert(sizeof(IDeviceManagerSet) == 14 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IDeviceManagerSet);
