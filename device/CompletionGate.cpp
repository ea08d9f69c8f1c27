#include "device/CompletionGate.h"

#include <memory>

#include "device/DeviceWorker.h"
#include "framework/CClosureTask.h"

namespace Devlink {

namespace {

// A call on its way to the component thread: a host that drops the task (its loop has ended) still
// releases the call.
struct ReleaseCall {
    void operator()(Partsdeck::IDeviceCall* call) const { call->Release(); }
};
using HandedCall = std::unique_ptr<Partsdeck::IDeviceCall, ReleaseCall>;

// Released by a job of the worker, after the calls queued before it; a job dropped unrun (a closed
// worker) releases it where it is dropped.
void ReleaseBehindQueuedCalls(HandedCall call, DeviceWorker& worker) {
    auto held = std::make_shared<HandedCall>(std::move(call));
    worker.Post([held] { held->reset(); });
}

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
                Foundation::MakeClosureTask([handed = HandedCall(call), record = std::move(record),
                                             login]() mutable {
                    const bool held = login != 0 && record && record->loginHandle.load() == login &&
                                      !record->connectionLost.load();
                    handed->Done(held);
                    if (!held && handed->ReleasesOnWorker() && record && record->worker) {
                        ReleaseBehindQueuedCalls(std::move(handed), *record->worker);
                    }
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
