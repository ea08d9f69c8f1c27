#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One network adapter as the client reports it: kind 6 for Ethernet, 24 for loopback, 1 other.
struct AdapterInfo {
    std::string name;
    std::string description;
    int type = 1;
    std::vector<std::uint8_t> hardwareAddress;
    std::string ipAddress;  // the first IPv4 address, "0.0.0.0" when none
};

class Adapters {
  public:
    static constexpr int kEthernet = 6;
    static constexpr int kLoopback = 24;

    // The adapters in the system's order (getifaddrs), or the list a test set.
    static std::vector<AdapterInfo> list();
    // A fixed list for tests; nullopt returns to the system's list.
    static void setListForTesting(std::optional<std::vector<AdapterInfo>> adapters);
};

}  // namespace platform
