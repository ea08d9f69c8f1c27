#pragma once
// A device's waiting operations through the device client's synchronous slots, on the calling thread:
// the road of a caller that waits (the page host, the older interface), and of unit tests whose fakes
// bind those slots. A holder writes its device part once against Partsdeck::IDeviceLine and runs it
// through this line there, or posts it to the device's worker.
#include "interfaces/IDeviceCall.h"
#include "interfaces/IRemoteDeviceMgrSet.h"

namespace Partsdeck {

class SetDeviceLine final : public IDeviceLine {
  public:
    SetDeviceLine(const IRemoteDeviceMgrSet* set, int deviceID, int32_t login = 1)
        : set_(set), deviceID_(deviceID), login_(login) {}

    int DeviceID() const override { return deviceID_; }
    int32_t LoginHandle() const override { return login_; }
    bool TransmitInfo(const char* request, char* reply, int replySize) override {
        return set_ != nullptr && !set_->TransmitInfoOf.empty() &&
               set_->TransmitInfoOf(deviceID_, request, reply, replySize, 0);
    }
    bool TransmitInfoEx(const char* request, char* reply, int replySize, const void* attachment,
                        int attachmentLength, TransmitBinary* binary, int waitMs) override {
        return set_ != nullptr && !set_->TransmitInfoExOf.empty() &&
               set_->TransmitInfoExOf(deviceID_, request, reply, replySize, attachment, attachmentLength, binary,
                                      waitMs);
    }
    bool AttachTransmitInfo(const char* request, char* reply, int replySize,
                            const NotificationHandler* consumer) override {
        return set_ != nullptr && !set_->AttachTransmitInfoOf.empty() &&
               set_->AttachTransmitInfoOf(deviceID_, request, reply, replySize, consumer, 0);
    }
    // The caller keeps the relay for as long as the subscription may deliver.
    bool AttachTransmitInfoRelayed(const char* request, char* reply, int replySize,
                                   std::shared_ptr<NotificationRelay> relay) override {
        return relay && AttachTransmitInfo(request, reply, replySize, relay->Consumer());
    }
    bool DetachTransmitInfo(const char* request, char* reply, int replySize) override {
        return set_ != nullptr && !set_->DetachTransmitInfoOf.empty() &&
               set_->DetachTransmitInfoOf(deviceID_, request, reply, replySize, 0);
    }
    bool GetDevConfig(int command, int channel, void* buffer, int size) override {
        return set_ != nullptr && !set_->GetDevConfigOf.empty() &&
               set_->GetDevConfigOf(deviceID_, command, channel, buffer, size);
    }
    void* SdkFunction(const char*) const override { return nullptr; }

  private:
    const IRemoteDeviceMgrSet* set_;
    const int deviceID_;
    const int32_t login_;
};

}  // namespace Partsdeck
