#pragma once
// Two-way talk with a device. The device SDK captures the microphone and plays the device's audio;
// its audio callback hands over both, and this class sends the captured blocks to the device and
// gives the received ones back to the SDK for playing. Fills the "Protocol2" copy of
// Partsdeck::IIntercomConnectionMgrSet.
#include <cstdint>
#include <map>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IIntercomConnectionMgrSet.h"
#include "sdkshelf/wirelink/WirelinkApi.h"

namespace Devlink {

class CRemoteDeviceMgr;

using TalkFormat = WirelinkApi::TalkFormat;

class CIntercomManager {
  public:
    using TalkDataHandler = Partsdeck::IIntercomConnectionMgrSet::TalkDataHandler;

    explicit CIntercomManager(const ComponentContext* context);
    CIntercomManager(const CIntercomManager&) = delete;
    CIntercomManager& operator=(const CIntercomManager&) = delete;
    ~CIntercomManager();

    // Slots of the set.
    bool StartTalk(int deviceID, int second, int sampleRate, int bitsPerSample, int encodeType,
                   const TalkDataHandler* handler);
    bool SendTalkData(int talkHandle, const char* data, int length);
    bool StopTalkOf(int deviceID);
    bool SetTransferMode(int first, bool mode);

    // The SDK's audio callback: flag 0 a block captured here, 1 a block from the device.
    static void OnTalkAudio(int32_t talkHandle, const uint8_t* data, int32_t length, int32_t flag,
                            void* user);

  private:
    void OnInterfaceInstantiation();
    void OnImplComLoaded();
    void StopTalk(int32_t talkHandle);

    const ComponentContext* context_;
    Foundation::CSharedPtr<CRemoteDeviceMgr> deviceMgr_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customerInfo_;
    std::map<int32_t, int32_t> talks_;  // device ID -> talk handle
    TalkFormat format_{};
    uint8_t transferMode_ = 0;
};

}  // namespace Devlink

FOUNDATION_TYPE_NAME(class, Devlink::CIntercomManager);
