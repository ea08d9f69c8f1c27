#pragma once
// A device call made from a holder's own thread (a calibration's run): posted to the device's worker
// from the component thread and waited for on the holder's thread until its completion came back, or
// the holder's flag went down. The holder's stop, which lowers the flag and joins its thread, never
// waits for a device; the component thread never waits at all.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/DeviceCallLater.h"
#include "interfaces/IDeviceCall.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "media/core/LivenessFlag.h"
#include "media/players/PostWhileAlive.h"

namespace Avcore {

// run(IDeviceLine&)'s result, or none: nothing could be queued, the login it ran on ended meanwhile,
// or the holder went.
template <class RunFn>
auto CallDeviceFromThread(const ComponentContext& context, const LivenessFlag& alive,
                          const Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet>& devices, int deviceID,
                          RunFn run) -> std::optional<std::invoke_result_t<RunFn&, Partsdeck::IDeviceLine&>> {
    using Result = std::invoke_result_t<RunFn&, Partsdeck::IDeviceLine&>;
    struct Outcome {
        std::mutex mutex;
        std::condition_variable came;
        bool finished = false;
        std::optional<Result> result;
    };
    auto outcome = std::make_shared<Outcome>();
    auto done = [outcome](Result result, bool loginHeld) {
        std::lock_guard<std::mutex> lock(outcome->mutex);
        if (loginHeld) {
            outcome->result.emplace(std::move(result));
        }
        outcome->finished = true;
        outcome->came.notify_all();
    };
    bool posted = false;
    const bool ran = RunOnComponentThreadAndWait(context, alive, [&] {
        posted = Partsdeck::PostDeviceCall(devices, deviceID, alive, std::move(run), std::move(done));
    });
    if (!ran || !posted) {
        return std::nullopt;
    }
    std::unique_lock<std::mutex> lock(outcome->mutex);
    while (!outcome->finished) {
        if (!alive->load()) {
            return std::nullopt;
        }
        outcome->came.wait_for(lock, std::chrono::milliseconds(50));
    }
    return std::move(outcome->result);
}

// One JSON-RPC request's reply text, as CallDeviceFromThread has it; none also when the device failed it.
inline std::optional<std::string> AskDeviceFromThread(
    const ComponentContext& context, const LivenessFlag& alive,
    const Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet>& devices, int deviceID, std::string request,
    int replySize) {
    auto run = [request = std::move(request),
                replySize](Partsdeck::IDeviceLine& line) -> std::optional<std::string> {
        std::vector<char> reply(static_cast<size_t>(replySize) + 1, '\0');
        if (!line.TransmitInfo(request.c_str(), reply.data(), replySize)) {
            return std::nullopt;
        }
        return std::string(reply.data());
    };
    std::optional<std::optional<std::string>> asked =
        CallDeviceFromThread(context, alive, devices, deviceID, run);
    return asked ? std::move(*asked) : std::nullopt;
}

}  // namespace Avcore
