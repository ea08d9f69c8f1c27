#pragma once
// A start that waits on the device (a stream, a talk, a query), run on the worker of the device's
// record: run(line) starts and returns what it got; keep(got, loginHeld) on the component thread takes
// it over (true) or not (a login that ended or changed meanwhile keeps nothing); what nobody took (keep said
// no, or the page's client went and the call never came back) is let go by stop(got) on whichever thread
// releases the call. Stops wait on no device the component thread holds, so letting go there is allowed.
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "interfaces/IDeviceCall.h"

namespace Devlink {

template <class Got, class RunFn, class KeepFn, class StopFn>
class DeviceStartCall final : public Partsdeck::IDeviceCall {
  public:
    DeviceStartCall(RunFn run, KeepFn keep, StopFn stop)
        : run_(std::move(run)), keep_(std::move(keep)), stop_(std::move(stop)) {}

    void Run(Partsdeck::IDeviceLine& line) override { got_.emplace(run_(line)); }
    void Done(bool loginHeld) override {
        if (got_ && keep_(*got_, loginHeld)) {
            got_.reset();
        }
    }
    void Release() override {
        if (got_) {
            stop_(*got_);
        }
        delete this;
    }
    // What nobody took is stopped once the logout queued before has ended it: a stop while the logout
    // ends it returns before its last callback, and the start's handlers would go under it.
    bool ReleasesOnWorker() const override { return got_.has_value(); }

  private:
    RunFn run_;
    KeepFn keep_;
    StopFn stop_;
    std::optional<Got> got_;
};

template <class Run, class Keep, class Stop>
Partsdeck::IDeviceCall* MakeDeviceStart(Run run, Keep keep, Stop stop) {
    using Got = std::invoke_result_t<Run&, Partsdeck::IDeviceLine&>;
    return new DeviceStartCall<Got, Run, Keep, Stop>(std::move(run), std::move(keep), std::move(stop));
}

}  // namespace Devlink
