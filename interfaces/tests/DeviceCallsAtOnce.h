#pragma once
// The device client's worker as unit tests of its callers have it: a posted call runs through the
// set's own synchronous slots (the test's fakes), then completes, at once on the calling thread; or,
// while held, waits until the test lets it go, which is how a test shows what a holder does while
// its call waits (a logout, a drop, a second call). Header-only test support.
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "interfaces/IDeviceCall.h"
#include "interfaces/IRemoteDeviceMgrSet.h"

namespace PartsdeckTesting {

class DeviceCallsAtOnce {
  public:
    // Binds the set's PostDeviceCall; the other slots stay the test's.
    explicit DeviceCallsAtOnce(Partsdeck::IRemoteDeviceMgrSet& set) : set_(set) {
        set.PostDeviceCall.bind(this, &DeviceCallsAtOnce::Post);
    }
    DeviceCallsAtOnce(const DeviceCallsAtOnce&) = delete;
    DeviceCallsAtOnce& operator=(const DeviceCallsAtOnce&) = delete;
    ~DeviceCallsAtOnce() {
        for (Held& held : held_) {
            held.call->Release();
        }
    }

    // While held, posted calls queue; RunHeld runs them in order, each Run then Done.
    void Hold(bool hold) { hold_ = hold; }
    size_t Waiting() const { return held_.size(); }
    size_t RunHeld() {
        size_t ran = 0;
        while (!held_.empty()) {
            Held next = held_.front();
            held_.pop_front();
            Complete(next.deviceID, next.call);
            ++ran;
        }
        return ran;
    }
    // The login handle the lines report (what the holder's calls were made on).
    void SetLogin(int32_t login) { login_ = login; }
    int Posted() const { return posted_; }

  private:
    struct Held {
        int deviceID;
        Partsdeck::IDeviceCall* call;
    };

    class Line final : public Partsdeck::IDeviceLine {
      public:
        Line(DeviceCallsAtOnce& owner, int deviceID) : owner_(owner), deviceID_(deviceID) {}
        int DeviceID() const override { return deviceID_; }
        int32_t LoginHandle() const override { return owner_.login_; }
        bool TransmitInfo(const char* request, char* reply, int replySize) override {
            auto& set = owner_.set_;
            return !set.TransmitInfoOf.empty() && set.TransmitInfoOf(deviceID_, request, reply, replySize, 0);
        }
        bool TransmitInfoEx(const char* request, char* reply, int replySize, const void* attachment,
                            int attachmentLength, TransmitBinary* binary, int waitMs) override {
            auto& set = owner_.set_;
            return !set.TransmitInfoExOf.empty() && set.TransmitInfoExOf(deviceID_, request, reply, replySize,
                                                                          attachment, attachmentLength, binary, waitMs);
        }
        bool AttachTransmitInfo(const char* request, char* reply, int replySize,
                                const NotificationHandler* consumer) override {
            auto& set = owner_.set_;
            return !set.AttachTransmitInfoOf.empty() &&
                   set.AttachTransmitInfoOf(deviceID_, request, reply, replySize, consumer, 0);
        }
        bool AttachTransmitInfoRelayed(const char* request, char* reply, int replySize,
                                       std::shared_ptr<Partsdeck::NotificationRelay> relay) override {
            if (!relay) {
                return false;
            }
            owner_.relays_.push_back(relay);  // kept, as the client's subscription keeps it
            return AttachTransmitInfo(request, reply, replySize, relay->Consumer());
        }
        bool DetachTransmitInfo(const char* request, char* reply, int replySize) override {
            auto& set = owner_.set_;
            return !set.DetachTransmitInfoOf.empty() &&
                   set.DetachTransmitInfoOf(deviceID_, request, reply, replySize, 0);
        }
        bool GetDevConfig(int command, int channel, void* buffer, int size) override {
            auto& set = owner_.set_;
            return !set.GetDevConfigOf.empty() && set.GetDevConfigOf(deviceID_, command, channel, buffer, size);
        }
        void* SdkFunction(const char*) const override { return nullptr; }

      private:
        DeviceCallsAtOnce& owner_;
        const int deviceID_;
    };

    bool Post(int deviceID, Partsdeck::IDeviceCall* call) {
        if (call == nullptr) {
            return false;
        }
        ++posted_;
        if (hold_) {
            held_.push_back(Held{deviceID, call});
            return true;
        }
        Complete(deviceID, call);
        return true;
    }

    void Complete(int deviceID, Partsdeck::IDeviceCall* call) {
        Line line(*this, deviceID);
        call->Run(line);
        call->Done();
        call->Release();
    }

    Partsdeck::IRemoteDeviceMgrSet& set_;
    std::deque<Held> held_;
    std::vector<std::shared_ptr<Partsdeck::NotificationRelay>> relays_;
    bool hold_ = false;
    int32_t login_ = 1;
    int posted_ = 0;
};

}  // namespace PartsdeckTesting
