#pragma once
// One login of a device record on the device SDK, on whichever thread runs it (the record's worker, or
// the caller of the synchronous slot): what it asks is copied off the record first, and what it gets
// (the handle, the error, the device information; then the user's rights) is the record's only once
// the component thread takes it. A handle nobody took is let go when its outcome goes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/DeviceRecord.h"
#include "framework/ComponentContext.h"
#include "sdkshelf/wirelink/WirelinkApi.h"

namespace Devlink {

struct DeviceLoginRequest {
    std::string ip;
    std::string user;
    std::string password;
    std::string registration;  // the text of a login type 2
    int32_t port = 0;
    int32_t tlsType = 0;
    int loginType = 0;
    int waitSeconds = 0;
};

class DeviceLoginOutcome {
  public:
    static constexpr int32_t kInternalError = 15;

    // The resolver is copied, as a device line copies it: the host's module table.
    explicit DeviceLoginOutcome(const ComponentContext* context);
    DeviceLoginOutcome(DeviceLoginOutcome&& other) noexcept;
    DeviceLoginOutcome& operator=(DeviceLoginOutcome&&) = delete;
    DeviceLoginOutcome(const DeviceLoginOutcome&) = delete;
    ~DeviceLoginOutcome();

    int32_t Error() const { return error_; }
    int32_t Handle() const { return handle_; }
    // The record takes the handle: it is no longer let go here.
    int32_t TakeHandle();
    const WirelinkApi::DeviceInfo& Info() const { return info_; }

    // The login itself, after SetNetworkParam.
    void Run(const DeviceLoginRequest& request);
    // On the worker, after Run: the handle waits in the record as the login asked as generation, where
    // the record's next login or logout in the worker's sequence ends it if the component thread has
    // not taken it by then; whichever comes first owns it.
    void Park(std::shared_ptr<DeviceRecord> record, uint64_t generation);

  private:
    int32_t LoginWithSecurity(const DeviceLoginRequest& request);

    ComponentContext sdk_{};  // the resolver only
    std::shared_ptr<DeviceRecord> parkedIn_;
    uint64_t generation_ = 0;
    int32_t handle_ = 0;
    int32_t error_ = kInternalError;
    WirelinkApi::DeviceInfo info_{};
};

// The handles the record's login holds, taken out of it (the one the component thread took and one
// still parked), for its logout.
std::vector<int32_t> TakeLogins(DeviceRecord& record);
// The user-rights table of a login (asked also for a failed one, as the device answers it).
std::unique_ptr<WirelinkApi::UserRightsBlock> QueryRights(const ComponentContext* context, int32_t handle);
// Logs each handle out on the calling thread.
void LogoutHandles(const ComponentContext* context, const std::vector<int32_t>& handles);
// Logs each handle out on a worker of its own, which nobody waits for (a page that closes, a login
// nobody took); the process's exit takes it if the device never answers.
void LogoutHandlesAside(const ComponentContext* context, std::vector<int32_t> handles);

}  // namespace Devlink
