#include "device/CompletionGate.h"

#include <memory>

#include "framework/CClosureTask.h"

namespace Devlink {

namespace {

// A call on its way to the component thread: a host that drops the task (its loop has ended) still
// releases the call.
struct ReleaseCall {
    void operator()(Partsdeck::IDeviceCall* call) const { call->Release(); }
};
using HandedCall = std::unique_ptr<Partsdeck::IDeviceCall, ReleaseCall>;

}  // namespace

CompletionGate::CompletionGate(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
}

void CompletionGate::Hand(Partsdeck::IDeviceCall* call, std::shared_ptr<DeviceRecord> record, int32_t login) {
    if (call == nullptr) {
        return;
    }
    {
        // Held only to post: the host's task slot lives while the gate is open.
        std::lock_guard<std::mutex> lock(mutex_);
        if (open_ && !context_.RunAndReleaseTask.empty()) {
            context_.RunAndReleaseTask(
                Foundation::MakeClosureTask([handed = HandedCall(call), record = std::move(record), login] {
                    const bool held = login != 0 && record && record->loginHandle.load() == login &&
                                      !record->connectionLost.load();
                    handed->Done(held);
                }));
            return;
        }
    }
    call->Release();
}

void CompletionGate::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = false;
}

}  // namespace Devlink
