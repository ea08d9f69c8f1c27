#pragma once
// Two-way talk with a device. The device SDK captures the microphone and plays the device's audio;
// its audio callback hands over both, and this class sends the captured blocks to the device and
// gives the received ones back to the SDK for playing. Fills the "Protocol2" copy of
// Partsdeck::IIntercomConnectionMgrSet.
#include <cstdint>
#include <map>
#include <memory>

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
    bool StartTalkLater(int deviceID, int second, int sampleRate, int bitsPerSample, int encodeType,
                        const TalkDataHandler* handler, const Partsdeck::LaterAnswer* answer);
    bool SendTalkData(int talkHandle, const char* data, int length);
    bool StopTalkOf(int deviceID);
    bool SetTransferMode(int first, bool mode);

    // The SDK's audio callback: flag 0 a block captured here, 1 a block from the device.
    static void OnTalkAudio(int32_t talkHandle, const uint8_t* data, int32_t length, int32_t flag,
                            void* user);
    // The same for a talk started later: its user is the talk's own copy of the SDK resolver, which
    // lives until the talk stopped.
    struct TalkSink {
        ComponentContext sdk{};
    };
    static void OnLaterTalkAudio(int32_t talkHandle, const uint8_t* data, int32_t length, int32_t flag,
                                 void* user);

  private:
    void OnInterfaceInstantiation();
    void OnImplComLoaded();
    void StopTalk(int32_t talkHandle);
    static void Relay(const ComponentContext* sdk, int32_t talkHandle, const uint8_t* data, int32_t length,
                      int32_t flag);

    const ComponentContext* context_;
    Foundation::CSharedPtr<CRemoteDeviceMgr> deviceMgr_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customerInfo_;
    std::map<int32_t, int32_t> talks_;  // device ID -> talk handle
    TalkFormat format_{};
    uint8_t transferMode_ = 0;
    std::map<int32_t, std::shared_ptr<TalkSink>> laterSinks_;  // talk handle -> its sink
    // Lowered when the manager goes: a start that comes back after it stops what it got.
    const std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Devlink

FOUNDATION_TYPE_NAME(class, Devlink::CIntercomManager);
