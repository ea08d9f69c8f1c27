#pragma once
// A call posted to a worker until the worker hands it on: released with the job when the job is
// dropped unrun.
#include <utility>

#include "interfaces/IDeviceCall.h"

namespace Devlink {

struct CallOwner {
    explicit CallOwner(Partsdeck::IDeviceCall* owned) : call(owned) {}
    CallOwner(const CallOwner&) = delete;
    CallOwner& operator=(const CallOwner&) = delete;
    ~CallOwner() {
        if (call != nullptr) {
            call->Release();
        }
    }
    Partsdeck::IDeviceCall* Take() { return std::exchange(call, nullptr); }
    Partsdeck::IDeviceCall* call;
};

}  // namespace Devlink
