#include "device/CIntercomManager.h"

#include "device/CRemoteDeviceMgr.h"
#include "device/SdkBinding.h"
#include "device/SharedCapture.h"
#include "framework/ComponentHelpers.h"

namespace Devlink {

CIntercomManager::CIntercomManager(const ComponentContext* context) : context_(context) {
    format_.encodeType = 1;
    format_.bitsPerSample = 16;
    format_.sampleRate = 8000;
    Foundation::ConnectHostSignal(
        context_, "InterfaceInstantiationSignal",
        fastdelegate::FastDelegate0<>(this, &CIntercomManager::OnInterfaceInstantiation));
    Foundation::ConnectHostSignal(context_, "ImplComLoaded",
                                  fastdelegate::FastDelegate0<>(this, &CIntercomManager::OnImplComLoaded));
}

CIntercomManager::~CIntercomManager() {
    // A talk still open would call back into a freed manager.
    while (!talks_.empty()) {
        StopTalkOf(talks_.begin()->first);
    }
    Foundation::DisconnectHostSignal(
        context_, "InterfaceInstantiationSignal",
        fastdelegate::FastDelegate0<>(this, &CIntercomManager::OnInterfaceInstantiation));
    Foundation::DisconnectHostSignal(context_, "ImplComLoaded",
                                     fastdelegate::FastDelegate0<>(this, &CIntercomManager::OnImplComLoaded));
}

void CIntercomManager::OnInterfaceInstantiation() {
    auto set = Foundation::QueryInterfaceSetOf<Partsdeck::IIntercomConnectionMgrSet>(context_, "Protocol2");
    if (!set) {
        return;
    }
    set->StartTalk.bind(this, &CIntercomManager::StartTalk);
    set->SendTalkData.bind(this, &CIntercomManager::SendTalkData);
    set->StopTalkOf.bind(this, &CIntercomManager::StopTalkOf);
    set->SetTransferMode.bind(this, &CIntercomManager::SetTransferMode);
}

void CIntercomManager::OnImplComLoaded() {
    deviceMgr_ = Foundation::QueryInterfaceSetOf<CRemoteDeviceMgr>(context_, "Protocol2");
    customerInfo_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(context_, "");
}

bool CIntercomManager::StartTalk(int deviceID, int, int sampleRate, int bitsPerSample, int encodeType,
                                 const TalkDataHandler*) {
    StopTalkOf(deviceID);
    format_.encodeType = encodeType;
    format_.bitsPerSample = bitsPerSample;
    format_.sampleRate = sampleRate;
    const int32_t login = deviceMgr_ ? deviceMgr_->GetLoginHandle(deviceID) : 0;
    auto setMode = DEVLINK_SDK(context_, SetDeviceMode);
    // A device not logged in has no login to talk over: no call reaches the library.
    if (login == 0 || setMode == nullptr || setMode(login, WirelinkApi::kModeTalkFormat, &format_) == 0) {
        return false;
    }
    const WirelinkApi::TalkTransfer transfer{8, transferMode_};
    if (setMode(login, WirelinkApi::kModeTalkTransfer, &transfer) == 0) {
        return false;
    }
    auto startTalk = DEVLINK_SDK(context_, StartTalkEx);
    const int32_t talk = startTalk == nullptr ? 0 : startTalk(login, &CIntercomManager::OnTalkAudio, this);
    if (talk == 0) {
        return false;
    }
    if (SharedCapture::Acquire(context_)) {
        talks_[deviceID] = talk;
        return true;
    }
    if (auto stopTalk = DEVLINK_SDK(context_, StopTalkEx)) {
        stopTalk(talk);
    }
    return false;
}

bool CIntercomManager::SendTalkData(int, const char*, int) {
    return true;  // the SDK sends the captured audio itself
}

void CIntercomManager::StopTalk(int32_t talkHandle) {
    // Other talks, of this page or another, may still use the capture.
    SharedCapture::Release(context_);
    if (auto stopTalk = DEVLINK_SDK(context_, StopTalkEx)) {
        stopTalk(talkHandle);
    }
}

bool CIntercomManager::StopTalkOf(int deviceID) {
    auto found = talks_.find(deviceID);
    if (found == talks_.end()) {
        return true;
    }
    StopTalk(found->second);
    talks_.erase(found);
    return true;
}

bool CIntercomManager::SetTransferMode(int, bool mode) {
    transferMode_ = static_cast<uint8_t>(mode);
    return true;
}

void CIntercomManager::OnTalkAudio(int32_t talkHandle, const uint8_t* data, int32_t length, int32_t flag,
                                   void* user) {
    auto* self = static_cast<CIntercomManager*>(user);
    if (self == nullptr) {
        return;
    }
    // The context pointer is set at construction and never changes: safe to read from here.
    if (flag == 0) {
        if (auto send = DEVLINK_SDK(self->context_, TalkSendData)) {
            send(talkHandle, data, length);
        }
        return;
    }
    if (flag == 1) {
        if (auto decode = DEVLINK_SDK(self->context_, AudioDec)) {
            decode(data, length);
        }
    }
}

}  // namespace Devlink
