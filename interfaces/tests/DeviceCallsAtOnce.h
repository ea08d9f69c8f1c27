#pragma once
// The device client's worker as unit tests of its callers have it: a posted call runs through the
// set's own synchronous slots (the test's fakes), then completes, at once on the calling thread; or,
// while held, waits until the test lets it go, which is how a test shows what a holder does while
// its call waits (a logout, a drop, a second call). It keeps the set, as the device client is kept
// while its worker runs a call: a call let go after the page's sets were cleared still reaches the
// set's slots, never freed memory. Header-only test support.
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/SharedPtr.h"
#include "interfaces/IDeviceCall.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/SetDeviceLine.h"

namespace PartsdeckTesting {

class DeviceCallsAtOnce {
  public:
    // Binds the set's PostDeviceCall; the other slots stay the test's.
    explicit DeviceCallsAtOnce(Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> set)
        : set_(std::move(set)) {
        set_->PostDeviceCall.bind(this, &DeviceCallsAtOnce::Post);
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
    // What the completions are told of their login (false: it ended while they waited).
    void SetLoginHeld(bool held) { loginHeld_ = held; }
    int Posted() const { return posted_; }

  private:
    struct Held {
        int deviceID;
        Partsdeck::IDeviceCall* call;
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

    // Kept, as the client's subscription keeps it.
    class KeepingLine final : public Partsdeck::IDeviceLine {
      public:
        KeepingLine(DeviceCallsAtOnce& owner, int deviceID)
            : owner_(owner), line_(owner.set_.get(), deviceID, owner.login_) {}
        int DeviceID() const override { return line_.DeviceID(); }
        int32_t LoginHandle() const override { return line_.LoginHandle(); }
        bool TransmitInfo(const char* request, char* reply, int replySize) override {
            return line_.TransmitInfo(request, reply, replySize);
        }
        bool TransmitInfoEx(const char* request, char* reply, int replySize, const void* attachment,
                            int attachmentLength, TransmitBinary* binary, int waitMs) override {
            return line_.TransmitInfoEx(request, reply, replySize, attachment, attachmentLength, binary,
                                        waitMs);
        }
        bool AttachTransmitInfo(const char* request, char* reply, int replySize,
                                const NotificationHandler* consumer) override {
            return line_.AttachTransmitInfo(request, reply, replySize, consumer);
        }
        bool AttachTransmitInfoRelayed(const char* request, char* reply, int replySize,
                                       std::shared_ptr<Partsdeck::NotificationRelay> relay) override {
            owner_.relays_.push_back(relay);
            return line_.AttachTransmitInfoRelayed(request, reply, replySize, relay);
        }
        bool DetachTransmitInfo(const char* request, char* reply, int replySize) override {
            return line_.DetachTransmitInfo(request, reply, replySize);
        }
        bool GetDevConfig(int command, int channel, void* buffer, int size) override {
            return line_.GetDevConfig(command, channel, buffer, size);
        }
        void* SdkFunction(const char* name) const override { return line_.SdkFunction(name); }

      private:
        DeviceCallsAtOnce& owner_;
        Partsdeck::SetDeviceLine line_;
    };

    void Complete(int deviceID, Partsdeck::IDeviceCall* call) {
        KeepingLine line(*this, deviceID);
        call->Run(line);
        call->Done(loginHeld_);
        call->Release();
    }

    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> set_;
    std::deque<Held> held_;
    std::vector<std::shared_ptr<Partsdeck::NotificationRelay>> relays_;
    bool hold_ = false;
    bool loginHeld_ = true;
    int32_t login_ = 1;
    int posted_ = 0;
};

}  // namespace PartsdeckTesting
