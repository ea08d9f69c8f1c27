#pragma once
// One device login of the device manager, keyed by the device client's ID.
#include <cstdint>
#include <map>
#include <string>

namespace Partsdeck {
struct IRemoteDeviceMgrSet;
}

namespace Avcore {

struct LoginRecord {
    Partsdeck::IRemoteDeviceMgrSet* remoteDevices = nullptr;  // every device call of the record
    int32_t deviceID = 0;
    std::string address;
    std::string userName;
    std::string password;
    int32_t port = 0;
    int32_t rtspPort = 0;
    std::map<int32_t, std::string> extraInfo;  // per-channel address
    bool loggedIn = false;                     // the last login succeeded and no logout has ended it since
};

}  // namespace Avcore
