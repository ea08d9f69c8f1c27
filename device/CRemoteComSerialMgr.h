#pragma once
// The transparent channel to a serial port of the device of the media component's latest login:
// bytes go out through the SDK, bytes coming back reach the consumer as a small JSON text. Fills
// the "Protocol2" copy of Partsdeck::IRemoteComSerialMgrSet. It sends on and closes only the channels
// it opened. A channel opened later is opened on the worker of the device's record.
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IRemoteComSerialMgrSet.h"

namespace Devlink {

class CRemoteDeviceMgr;

class CRemoteComSerialMgr {
  public:
    using SerialDataHandler = Partsdeck::IRemoteComSerialMgrSet::SerialDataHandler;

    explicit CRemoteComSerialMgr(const ComponentContext* context);
    CRemoteComSerialMgr(const CRemoteComSerialMgr&) = delete;
    CRemoteComSerialMgr& operator=(const CRemoteComSerialMgr&) = delete;
    ~CRemoteComSerialMgr();

    // Slots of the set.
    int CreateChannel(int reserved, int portType, int baudRate, int dataBits, int stopBits, int parity,
                      const SerialDataHandler* handler);
    bool CreateChannelLater(int deviceID, int portType, int baudRate, int dataBits, int stopBits, int parity,
                            const SerialDataHandler* handler, const Partsdeck::LaterAnswer* answer);
    bool DestroyChannel(int channelHandle);
    bool SendData(int channelHandle, const char* data, int length);

    // {"buffer":B,"buffersize":N,"channel":C} and a newline.
    static std::string DataText(const uint8_t* data, int32_t length, int32_t channel);
    // Where the channels' data goes: the SDK's callback gets it as its user. It lives while the manager
    // does and while a channel opened on a worker waits to be taken over or closed.
    struct SerialSink {
        std::mutex mutex;  // replaced by every CreateChannel while SDK threads may deliver
        SerialDataHandler handler;
    };
    // The SDK's data callback.
    static void OnSerialData(int32_t channelHandle, int32_t channel, const uint8_t* data, int32_t length,
                             void* user);

  private:
    void OnInterfaceInstantiation();
    void OnImplComLoaded();

    void SetHandler(const SerialDataHandler* handler);

    const std::shared_ptr<SerialSink> sink_ = std::make_shared<SerialSink>();
    const ComponentContext* context_;
    Foundation::CSharedPtr<CRemoteDeviceMgr> deviceMgr_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> loginSet_;
    // Channels still open call back into this object: closed when it goes.
    std::set<int32_t> channels_;
    // Lowered when the manager goes: a channel opened later that comes back after it is closed.
    const std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Devlink

FOUNDATION_TYPE_NAME(class, Devlink::CRemoteComSerialMgr);
