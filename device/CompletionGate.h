#pragma once
// Where a device call that ran on a worker hands its completion to the page's component thread. The
// page's device client closes the gate when it goes; a call finished after that is released on its
// worker without its completion, and nothing reaches the host the page had.
#include <cstdint>
#include <memory>
#include <mutex>

#include "device/DeviceRecord.h"

#include "framework/ComponentContext.h"
#include "interfaces/IDeviceCall.h"

namespace Devlink {

class CompletionGate {
  public:
    explicit CompletionGate(const ComponentContext* context);

    // Hands call's Done and Release to the component thread; releases it here when the gate is
    // closed or the host takes no task. There, the login holds while the record still has `login`
    // (what it had when the call ran) and its connection is not lost.
    void Hand(Partsdeck::IDeviceCall* call, std::shared_ptr<DeviceRecord> record, int32_t login);
    void Close();

  private:
    std::mutex mutex_;
    ComponentContext context_{};
    bool open_ = true;
};

}  // namespace Devlink
