#pragma once
// Live streams of a device channel through the device SDK; every block goes to the consumer's
// delegate on the SDK's thread. Fills the "Protocol2" copy of Partsdeck::IRealtimeStreamMgrSet.
#include <cstdint>
#include <map>
#include <memory>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IRealtimeStreamMgrSet.h"

namespace Devlink {

class CRemoteDeviceMgr;

class CRealtimeStreamMgr {
  public:
    using StreamDataHandler = Partsdeck::IRealtimeStreamMgrSet::StreamDataHandler;

    struct StreamRecord {
        int32_t loginHandle;
        int32_t playHandle;
        StreamDataHandler consumer;
    };

    explicit CRealtimeStreamMgr(const ComponentContext* context);
    CRealtimeStreamMgr(const CRealtimeStreamMgr&) = delete;
    CRealtimeStreamMgr& operator=(const CRealtimeStreamMgr&) = delete;
    ~CRealtimeStreamMgr();

    // Slots of the set.
    int StartRealPlay(int deviceID, int channel, int streamType, int protocol,
                      const StreamDataHandler* consumer, int* unused);
    bool StartRealPlayLater(int deviceID, int channel, int streamType, int protocol,
                            const StreamDataHandler* consumer, const Partsdeck::LaterAnswer* answer);
    bool StopRealPlay(int playHandle);
    int GetFlux(int playHandle);

    // The caller's stream types 1, 2, 3 are the SDK's 2, 3, 4; anything else its default 0.
    static int32_t SdkStreamType(int streamType);
    static void OnRealData(int32_t playHandle, int32_t dataType, const uint8_t* data, int32_t length,
                           void* user);

  private:
    void OnInterfaceInstantiation();
    // Records a stream that started and hands it its consumer.
    void Keep(int32_t loginHandle, int32_t playHandle, const StreamDataHandler& consumer);
    void OnImplComLoaded();

    std::map<int32_t, std::unique_ptr<StreamRecord>> streams_;
    const ComponentContext* context_;
    Foundation::CSharedPtr<CRemoteDeviceMgr> deviceMgr_;
    // Lowered when the manager goes: a start that comes back after it stops what it got.
    const std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Devlink

FOUNDATION_TYPE_NAME(class, Devlink::CRealtimeStreamMgr);
