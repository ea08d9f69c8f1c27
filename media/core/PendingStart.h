#pragma once
// One start or query a holder waits for on a device (a stream, a talk, a record search): the device
// client answers to it while it waits. Cancel (a close, a logout, a drop of its device) answers the
// holder's failure at once; the device client then stops whatever comes back for it, and so it does
// once the holder lets the pending start go.
#include <functional>
#include <memory>

#include "interfaces/DeviceStartLater.h"
#include "media/core/LivenessFlag.h"

namespace Avcore {

class PendingStart {
  public:
    using Finish = std::function<void(int result, const char* text)>;

    explicit PendingStart(Finish finish);
    PendingStart(const PendingStart&) = delete;
    PendingStart& operator=(const PendingStart&) = delete;
    ~PendingStart();

    // What the device client's later slot is handed.
    const Partsdeck::LaterAnswer* Answer() const { return &answer_; }
    bool Waiting() const { return alive_->load(); }
    // Answers finish(failure) now, unless the answer came already; what comes later is stopped.
    void Cancel(int failure);

  private:
    void OnDone(int result, const char* text);

    LivenessFlag alive_ = MakeLivenessFlag();
    Partsdeck::LaterAnswer answer_;
    Finish finish_;
};

}  // namespace Avcore
