#pragma once
// Where a device subscription made on a worker delivers its notifications: the holder's handler, held
// under a lock so that the holder can cut it when it goes while the subscription may still be on the
// device (an attach that returns after the holder went, a detach still queued). The device client's
// subscription keeps the relay alive for as long as it lists it.
#include <memory>
#include <mutex>

#include "interfaces/IRemoteDeviceMgrSet.h"

namespace Partsdeck {

class NotificationRelay {
  public:
    using Handler = IRemoteDeviceMgrSet::NotificationHandler;

    explicit NotificationRelay(Handler target) : target_(target) { forward_.bind(this, &NotificationRelay::Forward); }
    NotificationRelay(const NotificationRelay&) = delete;
    NotificationRelay& operator=(const NotificationRelay&) = delete;

    // The handler to give the device client: it forwards to the target until the cut.
    const Handler* Consumer() const { return &forward_; }
    // From the cut on, no notification reaches the target; one being delivered has returned.
    void Cut() {
        std::lock_guard<std::mutex> lock(mutex_);
        target_.clear();
    }

  private:
    void Forward(const char* text, const char* binary, int length) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!target_.empty()) {
            target_(text, binary, length);
        }
    }

    std::mutex mutex_;
    Handler target_;
    Handler forward_;
};

}  // namespace Partsdeck
