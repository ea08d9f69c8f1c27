#pragma once
// The waiting operations of one device record on the device SDK: JSON-RPC with and without binary
// parts, subscription attaches and detaches, configuration reads. Used by the device client's
// synchronous slots on the caller's thread and, for a call posted to the record's worker, on that
// worker: it holds the record and its own copy of the SDK resolver, so a page that closes meanwhile
// takes nothing from under it.
#include <memory>

#include "device/DeviceRecord.h"
#include "framework/ComponentContext.h"
#include "interfaces/IDeviceCall.h"

namespace Devlink {

class DeviceLine final : public Partsdeck::IDeviceLine {
  public:
    // The resolver is copied: the host's module table, which outlives every page.
    DeviceLine(int deviceID, std::shared_ptr<DeviceRecord> record, const ComponentContext* context);

    int DeviceID() const override { return deviceID_; }
    int32_t LoginHandle() const override;
    bool TransmitInfo(const char* request, char* reply, int replySize) override;
    bool TransmitInfoEx(const char* request, char* reply, int replySize, const void* attachment,
                        int attachmentLength, TransmitBinary* binary, int waitMs) override;
    bool AttachTransmitInfo(const char* request, char* reply, int replySize,
                            const NotificationHandler* consumer) override;
    bool AttachTransmitInfoRelayed(const char* request, char* reply, int replySize,
                                   std::shared_ptr<Partsdeck::NotificationRelay> relay) override;
    bool DetachTransmitInfo(const char* request, char* reply, int replySize) override;
    bool GetDevConfig(int command, int channel, void* buffer, int size) override;
    void* SdkFunction(const char* name) const override;

    // The SDK's subscription callback (its user pointer is the record).
    static int32_t OnSubscriptionData(int32_t attachHandle, const WirelinkApi::Notification* notification,
                                      void* user);

  private:
    bool Attach(const char* request, char* reply, int replySize, const NotificationHandler* consumer,
                std::shared_ptr<Partsdeck::NotificationRelay> relay);

    const int deviceID_;
    const std::shared_ptr<DeviceRecord> record_;
    ComponentContext sdk_{};  // the resolver only
};

}  // namespace Devlink
