#pragma once
// A call that waits on a device goes to the worker of that device's record in the page's device
// client, and its result comes back to the component thread: run(line) there, done(result) here, done
// only while the holder's flag is up. The holder keeps whatever pending state it needs, tied to its
// login: a completion that finds the login ended or changed lets go of what it got.
#include <atomic>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "framework/SharedPtr.h"
#include "interfaces/IDeviceCall.h"
#include "interfaces/IRemoteDeviceMgrSet.h"

namespace Partsdeck {

// The holder's flag: up while it lives (the media component's LivenessFlag is one).
using DeviceCallAlive = std::shared_ptr<std::atomic<bool>>;

namespace Detail {

template <class RunFn, class DoneFn>
class DeviceCallLater final : public IDeviceCall {
    using Result = std::invoke_result_t<RunFn&, IDeviceLine&>;
    static constexpr bool kVoid = std::is_void_v<Result>;
    using Stored = std::conditional_t<kVoid, bool, std::optional<Result>>;

  public:
    DeviceCallLater(DeviceCallAlive alive, RunFn run, DoneFn done)
        : alive_(std::move(alive)), run_(std::move(run)), done_(std::move(done)) {}

    void Run(IDeviceLine& line) override {
        if constexpr (kVoid) {
            run_(line);
            result_ = true;
        } else {
            result_.emplace(run_(line));
        }
    }

    void Done(bool loginHeld) override {
        if (!alive_->load()) {
            return;
        }
        if constexpr (kVoid) {
            if constexpr (std::is_invocable_v<DoneFn&, bool>) {
                done_(loginHeld);
            } else {
                done_();
            }
        } else if (result_) {
            if constexpr (std::is_invocable_v<DoneFn&, Result&&, bool>) {
                done_(std::move(*result_), loginHeld);
            } else {
                done_(std::move(*result_));
            }
        }
    }

    void Release() override { delete this; }

  private:
    DeviceCallAlive alive_;
    RunFn run_;
    DoneFn done_;
    Stored result_{};
};

}  // namespace Detail

// The call object itself, for the device client's own classes, which post it to their client.
template <class RunFn, class DoneFn>
IDeviceCall* MakeDeviceCall(const DeviceCallAlive& alive, RunFn run, DoneFn done) {
    return new Detail::DeviceCallLater<RunFn, DoneFn>(alive, std::move(run), std::move(done));
}

// Queues run(IDeviceLine&) on the device's worker; done(result) (done() for a run that
// returns nothing) then runs on the component thread while alive is up; done(result, loginHeld)
// (done(loginHeld)) where it takes the flag, false when the login the call ran on has ended since. False, with nothing queued
// and done never called, when the device client offers no worker or knows no such device: the caller
// answers its failure itself.
template <class RunFn, class DoneFn>
bool PostDeviceCall(const Foundation::CSharedPtr<IRemoteDeviceMgrSet>& devices, int deviceID,
                    const DeviceCallAlive& alive, RunFn run, DoneFn done) {
    if (!devices || devices->PostDeviceCall.empty()) {
        return false;
    }
    return devices->PostDeviceCall(deviceID, MakeDeviceCall(alive, std::move(run), std::move(done)));
}

}  // namespace Partsdeck
