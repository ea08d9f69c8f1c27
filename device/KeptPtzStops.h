#pragma once
// The stops of camera motions that a device missed (it was away when its login ended), kept for the
// whole launcher by device address, port and channel: a page that closes takes none of them with it,
// and the next login of that device by any page, or its return, sends them first.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace Devlink {

// A continuous camera command as the device library was given it.
struct PtzMotion {
    int32_t command;
    int32_t param1;
    int32_t param2;
    int32_t param3;
};

class KeptPtzStops {
  public:
    // The launcher's one table.
    static KeptPtzStops& ForLauncher();

    void Keep(const std::string& ip, uint32_t port, int32_t channel, const PtzMotion& motion);
    // Takes the device's kept stops out of the table, by channel; the caller keeps back those it
    // could not send.
    std::map<int32_t, PtzMotion> Take(const std::string& ip, uint32_t port);

  private:
    using Key = std::tuple<std::string, uint32_t, int32_t>;  // address, port, channel
    std::mutex mutex_;                                       // pages of several threads may end their logins
    std::map<Key, PtzMotion> stops_;
};

}  // namespace Devlink
