#pragma once
// A call that waits on a device, run on the worker of that device's record in the page's device
// client instead of on the component thread: one sequence per device record, so that one page's
// calls to one device keep their order and no page waits for another page's device.
#include <cstdint>
#include <memory>

#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/NotificationRelay.h"

namespace Partsdeck {

// What a call on a device's worker may do with that device: the waiting operations of the device
// client's set, on the login the device has when each is made.
class IDeviceLine {
  public:
    using TransmitBinary = IRemoteDeviceMgrSet::TransmitBinary;
    using NotificationHandler = IRemoteDeviceMgrSet::NotificationHandler;

    virtual int DeviceID() const = 0;
    // The login the device has now (0: none).
    virtual int32_t LoginHandle() const = 0;
    virtual bool TransmitInfo(const char* request, char* reply, int replySize) = 0;
    virtual bool TransmitInfoEx(const char* request, char* reply, int replySize, const void* attachment,
                                int attachmentLength, TransmitBinary* binary, int waitMs) = 0;
    virtual bool AttachTransmitInfo(const char* request, char* reply, int replySize,
                                    const NotificationHandler* consumer) = 0;
    // The same attach, its notifications through the relay, which the subscription keeps.
    virtual bool AttachTransmitInfoRelayed(const char* request, char* reply, int replySize,
                                           std::shared_ptr<NotificationRelay> relay) = 0;
    virtual bool DetachTransmitInfo(const char* request, char* reply, int replySize) = 0;
    virtual bool GetDevConfig(int command, int channel, void* buffer, int size) = 0;
    // The SDK's function of that name (WIRELINK_<name>), for the device client's own calls; null
    // when it does not resolve.
    virtual void* SdkFunction(const char* name) const = 0;

  protected:
    ~IDeviceLine() = default;
};

// Handed to the device client, which owns it from then on: Run on the device's worker, then Done on
// the component thread, then Release there. Done tells whether the login the call ran on still holds
// there (not logged out, not logged in anew, not dropped): a call whose login ended lets go of what
// it got and answers its failure. A client that goes (the page closed) or a call that is never run
// releases it without Done, on whichever thread lets it go.
class IDeviceCall {
  public:
    virtual void Run(IDeviceLine& line) = 0;
    virtual void Done(bool loginHeld) = 0;
    virtual void Release() = 0;
    // Asked after a Done whose login did not hold: true when Release lets go of something the ended
    // login had (a stream it started), which the logout queued on the device's worker may be ending
    // at that moment. The release then runs on that worker, behind the logout.
    virtual bool ReleasesOnWorker() const { return false; }

  protected:
    ~IDeviceCall() = default;
};

}  // namespace Partsdeck
