/*
 * Opens and closes talks, at most one recorded per device, and relays their audio. A start applies
 * the format and transfer mode to the login, starts the talk and then takes the shared capture;
 * talks_ keeps the handle until StopTalkOf ends the talk. StartTalk does this on the calling
 * thread, while StartTalkLater posts the library calls and records the outcome when they come
 * back. The device manager arrives with OnImplComLoaded, and until then both starts fail. format_
 * and transferMode_ belong to the manager, not to a device, so the values set last go into the
 * next start.
 */
#include "device/CIntercomManager.h"

#include "device/CRemoteDeviceMgr.h"
#include "device/DeviceStartCall.h"
#include "device/SdkBinding.h"
#include "device/SharedCapture.h"
#include "framework/ComponentHelpers.h"

namespace Devlink {

// The signals hold delegates on this object, so the destructor disconnects the same two.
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
    *alive_ = false;
    // A talk still open would call back into a freed manager.
    while (!talks_.empty()) {
        // StopTalkOf erases the entry whether or not the library can be reached, so the loop ends.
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
    set->StartTalkLater.bind(this, &CIntercomManager::StartTalkLater);
    set->SendTalkData.bind(this, &CIntercomManager::SendTalkData);
    set->StopTalkOf.bind(this, &CIntercomManager::StopTalkOf);
    set->SetTransferMode.bind(this, &CIntercomManager::SetTransferMode);
}

void CIntercomManager::OnImplComLoaded() {
    deviceMgr_ = Foundation::QueryInterfaceSetOf<CRemoteDeviceMgr>(context_, "Protocol2");
    customerInfo_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(context_, "");
}

// The steps run in the order the login needs them: format, transfer mode, start, capture. Any
// failure returns false with no entry in talks_.
bool CIntercomManager::StartTalk(int deviceID, int, int sampleRate, int bitsPerSample, int encodeType,
                                 const TalkDataHandler*) {
    // The old talk ends even when the new start fails later. talks_ has room for one handle per
    // device, and an overwritten handle could no longer be stopped.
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
    // The callback gets this manager as its user, so the talk must be stopped before the manager
    // goes; the destructor sees to it.
    const int32_t talk = startTalk == nullptr ? 0 : startTalk(login, &CIntercomManager::OnTalkAudio, this);
    if (talk == 0) {
        return false;
    }
    if (SharedCapture::Acquire(context_)) {
        talks_[deviceID] = talk;
        return true;
    }
    // Without the capture the talk is of no use, and nothing has recorded its handle yet, so it
    // has to be stopped here.
    if (auto stopTalk = DEVLINK_SDK(context_, StopTalkEx)) {
        stopTalk(talk);
    }
    return false;
}

bool CIntercomManager::StartTalkLater(int deviceID, int, int sampleRate, int bitsPerSample, int encodeType,
                                      const TalkDataHandler*, const Partsdeck::LaterAnswer* answer) {
    std::shared_ptr<DeviceRecord> device = deviceMgr_ ? deviceMgr_->SharedDevice(deviceID) : nullptr;
    auto stopTalk = DEVLINK_SDK(context_, StopTalkEx);
    const int32_t login = device ? device->loginHandle.load() : 0;
    // Everything is checked before the current talk is touched: a refused request leaves that talk
    // running and its answer uncalled.
    if (login == 0 || answer == nullptr || stopTalk == nullptr || context_ == nullptr) {
        return false;
    }
    StopTalkOf(deviceID);
    format_.encodeType = encodeType;
    format_.bitsPerSample = bitsPerSample;
    format_.sampleRate = sampleRate;
    // The sink carries its own copy of the resolver, so audio arriving before the manager has
    // heard of the talk needs nothing from the manager.
    auto sink = std::make_shared<TalkSink>();
    sink->sdk.ResolveFunction = context_->ResolveFunction;
    // A login that ended or changed before the call runs is asked nothing.
    auto run = [login, format = format_, transfer = WirelinkApi::TalkTransfer{8, transferMode_},
                sink](Partsdeck::IDeviceLine& line) -> int32_t {
        // This call uses copies made when it was posted, so a later SetTransferMode or another
        // start does not alter it.
        auto setMode = reinterpret_cast<WirelinkApi::Fn::SetDeviceMode>(line.SdkFunction("SetDeviceMode"));
        auto startTalk = reinterpret_cast<WirelinkApi::Fn::StartTalkEx>(line.SdkFunction("StartTalkEx"));
        if (line.LoginHandle() != login || setMode == nullptr || startTalk == nullptr ||
            setMode(login, WirelinkApi::kModeTalkFormat, &format) == 0 ||
            setMode(login, WirelinkApi::kModeTalkTransfer, &transfer) == 0) {
            return 0;
        }
        return startTalk(login, &CIntercomManager::OnLaterTalkAudio, sink.get());
    };
    auto keep = [this, alive = alive_, deviceID, sink, to = *answer](int32_t talk, bool loginHeld) {
        // The flag is tested first because this may already be gone; no member may be read before
        // it. Returning false leaves the talk to letGo.
        if (!*alive || !to.Wanted()) {
            return false;
        }
        // Acquire stands last in the condition, so a failed start or a lost login takes no capture
        // that would then need releasing.
        const bool kept = talk != 0 && loginHeld && SharedCapture::Acquire(context_);
        if (kept) {
            // Another talk with the device may have been recorded while this start was under way;
            // it is stopped before its entry is replaced.
            StopTalkOf(deviceID);
            talks_[deviceID] = talk;
            // The SDK holds only a raw pointer to the sink, so this entry keeps it alive until
            // StopTalkOf has stopped the talk.
            laterSinks_[talk] = sink;
        }
        to.done(kept ? 1 : 0, nullptr);
        return kept;
    };
    // The sink goes with the call, after the stop.
    auto letGo = [stopTalk, sink](int32_t talk) {
        // Handle 0 means the start gave no talk, so there is nothing to stop.
        if (talk != 0) {
            stopTalk(talk);
        }
    };
    return deviceMgr_->PostDeviceCall(deviceID, MakeDeviceStart(run, keep, letGo));
}

bool CIntercomManager::SendTalkData(int, const char*, int) {
    return true;  // the SDK sends the captured audio itself
}

// Stops stay on the calling thread: the talk's callback never waits on the component thread (it
// sends or decodes a block and returns), so the stop waits for one in flight briefly.
void CIntercomManager::StopTalk(int32_t talkHandle) {
    // Other talks, of this page or another, may still use the capture.
    SharedCapture::Release(context_);
    if (auto stopTalk = DEVLINK_SDK(context_, StopTalkEx)) {
        stopTalk(talkHandle);
    }
}

// A device without a talk counts as stopped, so both starts and the destructor can call this
// without asking first.
bool CIntercomManager::StopTalkOf(int deviceID) {
    auto found = talks_.find(deviceID);
    if (found == talks_.end()) {
        return true;
    }
    // The handle is copied out because erasing the entry invalidates the iterator.
    const int32_t talk = found->second;
    talks_.erase(found);
    StopTalk(talk);
    // The SDK calls back no more: a later talk's sink can go.
    laterSinks_.erase(talk);
    return true;
}

// Only stores the mode: a running talk keeps the one it was started with, and the next start sends
// the new one.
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
    Relay(self->context_, talkHandle, data, length, flag);
}

void CIntercomManager::OnLaterTalkAudio(int32_t talkHandle, const uint8_t* data, int32_t length, int32_t flag,
                                        void* user) {
    auto* sink = static_cast<TalkSink*>(user);
    if (sink != nullptr) {
        Relay(&sink->sdk, talkHandle, data, length, flag);
    }
}

// Static and given its context by the caller, so both callbacks can share it without touching the
// manager's tables. A block is dropped when the library function is missing or the flag is neither
// 0 nor 1.
void CIntercomManager::Relay(const ComponentContext* sdk, int32_t talkHandle, const uint8_t* data,
                             int32_t length, int32_t flag) {
    if (flag == 0) {
        if (auto send = DEVLINK_SDK(sdk, TalkSendData)) {
            send(talkHandle, data, length);
        }
        return;
    }
    if (flag == 1) {
        if (auto decode = DEVLINK_SDK(sdk, AudioDec)) {
            decode(data, length);
        }
    }
}

}  // namespace Devlink
