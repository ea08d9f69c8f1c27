/*
 * Makes device logins and logs out a handle that nobody takes over. Run picks the SDK's login
 * function by login type and keeps the handle; Park, called after it, also lists the handle in the
 * record under a generation, where TakeLogins can claim it too. Whoever takes a parked handle
 * clears it in the record under its mutex, so the other side finds it gone. The destructor passes
 * what is left to a separate worker for logout.
 */
#include "device/DeviceLogin.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "device/DeviceWorker.h"
#include "device/SdkBinding.h"

namespace Devlink {

namespace {

constexpr int32_t kSecuritySpecCap = 40;
const int32_t kSecurityCapability = 22;

WirelinkApi::NetworkParam LoginNetworkParam(int waitSeconds) {
    // Formed in 64 bits and held to what the library's milliseconds can carry.
    const auto milliseconds = static_cast<int64_t>(waitSeconds) * 1000;
    // A wait of 5 seconds gives 5000 and a negative one 0; 3000000 seconds would be 3000000000 and
    // are held at 2147483647.
    const int32_t wait = static_cast<int32_t>(std::clamp<int64_t>(milliseconds, 0, INT32_MAX));
    return {{wait, wait, 2, 5000, 30000, 0, 60000, 60000, 0, 0, 5242880, 0}};
}

// Copies at most size - 1 bytes of text into a zeroed field.
void CopyText(char* field, size_t size, const std::string& text) {
    // Zeroing first leaves a terminator behind the text: 20 characters in a 16-byte field keep 15
    // and a zero. The size must be at least 1.
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

ComponentContext ResolverOf(const ComponentContext* context) {
    ComponentContext sdk{};
    if (context != nullptr) {
        sdk.ResolveFunction = context->ResolveFunction;
    }
    return sdk;
}

}  // namespace

DeviceLoginOutcome::DeviceLoginOutcome(const ComponentContext* context) : sdk_(ResolverOf(context)) {}

// The source is left with handle 0 and no record, so its destructor logs nothing out.
DeviceLoginOutcome::DeviceLoginOutcome(DeviceLoginOutcome&& other) noexcept
    : sdk_(ResolverOf(&other.sdk_)),
      parkedIn_(std::move(other.parkedIn_)),
      generation_(other.generation_),
      handle_(std::exchange(other.handle_, 0)),
      error_(other.error_),
      info_(other.info_) {}

DeviceLoginOutcome::~DeviceLoginOutcome() {
    if (const int32_t handle = TakeHandle(); handle > 0) {
        LogoutHandlesAside(&sdk_, {handle});
    }
}

int32_t DeviceLoginOutcome::TakeHandle() {
    const int32_t handle = std::exchange(handle_, 0);
    if (!parkedIn_) {
        return handle;
    }
    DeviceRecord& record = *parkedIn_;
    std::lock_guard<std::mutex> lock(record.mutex);
    // The handle is still this outcome's only if generation and handle both match. If 7 was parked
    // and TakeLogins has taken it, parkedLogin is 0 and the answer is 0, so 7 is not logged out
    // twice.
    if (record.parkedGeneration != generation_ || record.parkedLogin != handle) {
        return 0;  // the worker's sequence ended it
    }
    record.parkedLogin = 0;
    return handle;
}

void DeviceLoginOutcome::Park(std::shared_ptr<DeviceRecord> record, uint64_t generation) {
    if (!record || handle_ <= 0) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(record->mutex);
        record->parkedGeneration = generation;
        record->parkedLogin = handle_;
    }
    parkedIn_ = std::move(record);
    generation_ = generation;
}

// Returns two entries, either of which may be 0; LogoutHandles skips those. Exchanging with 0
// keeps two callers from getting the same handle.
std::vector<int32_t> TakeLogins(DeviceRecord& record) {
    std::vector<int32_t> handles{record.loginHandle.exchange(0)};
    std::lock_guard<std::mutex> lock(record.mutex);
    handles.push_back(std::exchange(record.parkedLogin, 0));
    return handles;
}

void DeviceLoginOutcome::Run(const DeviceLoginRequest& request) {
    const WirelinkApi::NetworkParam network = LoginNetworkParam(request.waitSeconds);
    // Set before the login so that the wait applies to it. The call takes no handle, so the
    // setting is not tied to this one login.
    if (auto setNetworkParam = DEVLINK_SDK(&sdk_, SetNetworkParam)) {
        setNetworkParam(&network);
    }
    if (request.loginType == 0 || request.loginType == 23) {
        handle_ = LoginWithSecurity(request);
    } else if (request.loginType == 2) {
        if (auto loginEx2 = DEVLINK_SDK(&sdk_, LoginEx2)) {
            handle_ = loginEx2(request.ip.c_str(), request.port, request.user.c_str(),
                               request.password.c_str(), 2, request.registration.c_str(), &info_, &error_);
        }
    } else if (auto loginEx = DEVLINK_SDK(&sdk_, LoginEx)) {
        handle_ = loginEx(request.ip.c_str(), request.port, request.user.c_str(), request.password.c_str(),
                          request.loginType, nullptr, &info_, &error_);
    }
}

int32_t DeviceLoginOutcome::LoginWithSecurity(const DeviceLoginRequest& request) {
    auto login = DEVLINK_SDK(&sdk_, LoginWithHighLevelSecurity);
    if (login == nullptr) {
        return 0;
    }
    WirelinkApi::LoginSecurityIn in;
    std::memset(&in, 0, sizeof(in));
    in.size = sizeof(in);
    CopyText(in.ip, sizeof(in.ip), request.ip);
    in.port = request.port;
    CopyText(in.user, sizeof(in.user), request.user);
    CopyText(in.password, sizeof(in.password), request.password);
    in.specCap = kSecuritySpecCap;
    in.capability = &kSecurityCapability;
    in.tlsType = request.tlsType;
    WirelinkApi::LoginSecurityOut out;
    std::memset(&out, 0, sizeof(out));
    out.size = sizeof(out);
    const int32_t handle = login(&in, &out);
    std::memset(in.password, 0, sizeof(in.password));
    // This path reports its error through the out structure and leaves info_ as it was, unlike the
    // two other login functions.
    error_ = out.error;
    return handle;
}

std::unique_ptr<WirelinkApi::UserRightsBlock> QueryRights(const ComponentContext* context, int32_t handle) {
    auto rights = std::make_unique<WirelinkApi::UserRightsBlock>();
    std::memset(rights.get(), 0, sizeof(WirelinkApi::UserRightsBlock));
    // Must follow the memset, which would wipe what it prepares. The query's result is not
    // checked: the caller gets a block even when the query could not run.
    WirelinkApi::PrepareRightsBlock(*rights);
    if (auto query = DEVLINK_SDK(context, QueryUserInfoNew)) {
        query(handle, rights.get(), nullptr, 1000);
    }
    return rights;
}

void LogoutHandles(const ComponentContext* context, const std::vector<int32_t>& handles) {
    auto logout = DEVLINK_SDK(context, Logout);
    if (logout == nullptr) {
        return;
    }
    for (const int32_t handle : handles) {
        if (handle > 0) {
            logout(handle);
        }
    }
}

// The job owns copies of the resolver and the handles, so the context may go before it runs, and
// the caller does not wait for the SDK's logout.
void LogoutHandlesAside(const ComponentContext* context, std::vector<int32_t> handles) {
    if (handles.empty()) {
        return;
    }
    // Its thread holds the worker until it ends; nothing else needs it.
    DeviceWorker::Make()->Post(
        [sdk = ResolverOf(context), handles = std::move(handles)] { LogoutHandles(&sdk, handles); });
}

}  // namespace Devlink
