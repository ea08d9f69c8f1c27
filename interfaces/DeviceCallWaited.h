#pragma once
// A device call for a thread of its own that waits for the device (a library's upload, a batch of
// registrations): run(line) goes to the device's worker like any posted call and the calling thread
// waits for its result there, so that the device's calls keep their one order per device. Never for
// the component thread, which waits on no device. Without a worker (a device client that offers
// none), run goes through the set's waiting slots on the calling thread.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "interfaces/DeviceCallLater.h"
#include "interfaces/SetDeviceLine.h"

namespace Partsdeck {

namespace Detail {

// The result a waiting thread is handed: set on the worker as the call ends, or given up when the
// call is dropped unrun (its last holder goes).
template <class Result>
class WaitedResult {
  public:
    void Set(Result result) {
        std::lock_guard<std::mutex> lock(mutex_);
        result_ = std::move(result);
        ended_ = true;
        changed_.notify_all();
    }
    void GiveUp() {
        std::lock_guard<std::mutex> lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }
    bool Ended() {
        std::lock_guard<std::mutex> lock(mutex_);
        return ended_;
    }
    std::optional<Result> Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return ended_; });
        return result_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Result> result_;
    bool ended_ = false;
};

template <class Result>
struct GiveUpWhenGone {
    explicit GiveUpWhenGone(std::shared_ptr<WaitedResult<Result>> waited) : waited(std::move(waited)) {}
    GiveUpWhenGone(const GiveUpWhenGone&) = delete;
    GiveUpWhenGone& operator=(const GiveUpWhenGone&) = delete;
    ~GiveUpWhenGone() { waited->GiveUp(); }
    std::shared_ptr<WaitedResult<Result>> waited;
};

}  // namespace Detail

// Whether the call was queued, and its result once the worker ran it.
template <class Result>
struct WaitedCall {
    bool queued = false;
    std::optional<Result> result;
};

// Posts run to the device's worker (done(result, loginHeld) then runs on the component thread while
// alive is up) and hands back the waited result: none when nothing could be queued or the call was
// dropped unrun, or when `wait` is false and the worker has not run it yet (a caller that must not
// wait: it hears the result through done).
template <class RunFn, class DoneFn>
auto PostDeviceCallWaited(const Foundation::CSharedPtr<IRemoteDeviceMgrSet>& devices, int deviceID,
                          const DeviceCallAlive& alive, RunFn run, DoneFn done, bool wait = true)
    -> WaitedCall<std::invoke_result_t<RunFn&, IDeviceLine&>> {
    using Result = std::invoke_result_t<RunFn&, IDeviceLine&>;
    auto waited = std::make_shared<Detail::WaitedResult<Result>>();
    auto giveUp = std::make_shared<Detail::GiveUpWhenGone<Result>>(waited);
    auto onWorker = [run = std::move(run), giveUp](IDeviceLine& line) {
        Result result = run(line);
        giveUp->waited->Set(result);
        return result;
    };
    giveUp.reset();
    if (!PostDeviceCall(devices, deviceID, alive, std::move(onWorker), std::move(done))) {
        return {};
    }
    if (!wait && !waited->Ended()) {
        return {true, std::nullopt};
    }
    return {true, waited->Wait()};
}

// The same for a caller that always waits, through the set's waiting slots where no worker is offered.
template <class RunFn>
auto WaitDeviceCall(const Foundation::CSharedPtr<IRemoteDeviceMgrSet>& devices, int deviceID,
                    const DeviceCallAlive& alive, RunFn run)
    -> std::optional<std::invoke_result_t<RunFn&, IDeviceLine&>> {
    if (!devices || devices->PostDeviceCall.empty()) {
        SetDeviceLine line(devices.get(), deviceID);
        return run(line);
    }
    return PostDeviceCallWaited(devices, deviceID, alive, std::move(run), [](auto&&...) {}).result;
}

}  // namespace Partsdeck
