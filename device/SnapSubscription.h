#pragma once
// What the snap manager hands the device client with each subscription: a small object that knows
// the device it was made for, so that a notification is handled (and acknowledged) for its sender.
#include "framework/FastDelegate.h"
#include "interfaces/IRemoteDeviceMgrSet.h"

namespace Sidegate {

class SnapSubscription {
  public:
    // (device ID, JSON text, picture attachment, attachment length)
    using Handler = fastdelegate::FastDelegate4<int, const char*, const char*, int>;

    SnapSubscription(int deviceID, Handler handler) : deviceID_(deviceID), handler_(handler) {}
    SnapSubscription(const SnapSubscription&) = delete;
    SnapSubscription& operator=(const SnapSubscription&) = delete;

    Partsdeck::IRemoteDeviceMgrSet::NotificationHandler Delegate() {
        return Partsdeck::IRemoteDeviceMgrSet::NotificationHandler(this, &SnapSubscription::OnNotification);
    }

  private:
    void OnNotification(const char* text, const char* picture, int length) {
        handler_(deviceID_, text, picture, length);
    }

    const int deviceID_;
    const Handler handler_;
};

}  // namespace Sidegate
