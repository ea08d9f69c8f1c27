#pragma once
// A device is known by (ip, user, port); the key table maps it to the device ID.
#include <cstdint>
#include <string>
#include <tuple>

namespace Devlink {

struct DeviceKey {
    std::string ip;
    std::string user;
    uint32_t port;

    bool operator<(const DeviceKey& other) const {
        return std::tie(ip, user, port) < std::tie(other.ip, other.user, other.port);
    }
};

}  // namespace Devlink
