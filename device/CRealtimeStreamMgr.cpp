#include "device/CRealtimeStreamMgr.h"

#include <algorithm>
#include <limits>

#include "device/CRemoteDeviceMgr.h"
#include "device/SdkBinding.h"
#include "framework/ComponentHelpers.h"

namespace Devlink {

CRealtimeStreamMgr::CRealtimeStreamMgr(const ComponentContext* context) : context_(context) {
    Foundation::ConnectHostSignal(
        context_, "InterfaceInstantiationSignal",
        fastdelegate::FastDelegate0<>(this, &CRealtimeStreamMgr::OnInterfaceInstantiation));
    Foundation::ConnectHostSignal(context_, "ImplComLoaded",
                                  fastdelegate::FastDelegate0<>(this, &CRealtimeStreamMgr::OnImplComLoaded));
}

CRealtimeStreamMgr::~CRealtimeStreamMgr() {
    // A stream still running would call back into a freed record.
    while (!streams_.empty()) {
        StopRealPlay(streams_.begin()->first);
    }
    Foundation::DisconnectHostSignal(
        context_, "InterfaceInstantiationSignal",
        fastdelegate::FastDelegate0<>(this, &CRealtimeStreamMgr::OnInterfaceInstantiation));
    Foundation::DisconnectHostSignal(
        context_, "ImplComLoaded", fastdelegate::FastDelegate0<>(this, &CRealtimeStreamMgr::OnImplComLoaded));
}

void CRealtimeStreamMgr::OnInterfaceInstantiation() {
    auto set = Foundation::QueryInterfaceSetOf<Partsdeck::IRealtimeStreamMgrSet>(context_, "Protocol2");
    if (!set) {
        return;
    }
    set->StartRealPlay.bind(this, &CRealtimeStreamMgr::StartRealPlay);
    set->StopRealPlay.bind(this, &CRealtimeStreamMgr::StopRealPlay);
    set->GetFlux.bind(this, &CRealtimeStreamMgr::GetFlux);
}

void CRealtimeStreamMgr::OnImplComLoaded() {
    deviceMgr_ = Foundation::QueryInterfaceSetOf<CRemoteDeviceMgr>(context_, "Protocol2");
}

int32_t CRealtimeStreamMgr::SdkStreamType(int streamType) {
    switch (streamType) {
        case 1:
            return WirelinkApi::kStreamMain;
        case 2:
            return WirelinkApi::kStreamExtra1;
        case 3:
            return WirelinkApi::kStreamExtra2;
        default:
            return WirelinkApi::kStreamDefault;
    }
}

int CRealtimeStreamMgr::StartRealPlay(int deviceID, int channel, int streamType, int /*protocol*/,
                                      const StreamDataHandler* consumer, int* /*unused*/) {
    DeviceRecord* device = deviceMgr_ ? deviceMgr_->FindDevice(deviceID) : nullptr;
    auto realPlay = DEVLINK_SDK(context_, RealPlayEx);
    if (device == nullptr || realPlay == nullptr) {
        return 0;
    }
    const int32_t loginHandle = device->loginHandle;
    // A device not logged in has no login to play over: no call reaches the library.
    if (loginHandle == 0) {
        return 0;
    }
    const int32_t playHandle = realPlay(loginHandle, channel, 0, SdkStreamType(streamType));
    if (playHandle == 0) {
        return 0;
    }
    auto record = std::make_unique<StreamRecord>(StreamRecord{loginHandle, playHandle, {}});
    if (consumer != nullptr) {
        record->consumer = *consumer;
    }
    StreamRecord* user = record.get();
    streams_[playHandle] = std::move(record);
    if (auto setCallback = DEVLINK_SDK(context_, SetRealDataCallBack)) {
        setCallback(playHandle, &CRealtimeStreamMgr::OnRealData, user);
    }
    return playHandle;
}

void CRealtimeStreamMgr::OnRealData(int32_t, int32_t dataType, const uint8_t* data, int32_t length,
                                    void* user) {
    auto* record = static_cast<StreamRecord*>(user);
    if (record == nullptr || record->consumer.empty()) {
        return;
    }
    record->consumer(1, dataType, const_cast<unsigned char*>(data), length);
}

bool CRealtimeStreamMgr::StopRealPlay(int playHandle) {
    auto found = streams_.find(playHandle);
    if (found == streams_.end()) {
        return false;
    }
    // The SDK returns from the stop only after a callback in flight has finished, so the record
    // can go right after it.
    if (auto stop = DEVLINK_SDK(context_, StopRealPlay)) {
        stop(playHandle);
    }
    streams_.erase(found);
    return true;
}

int CRealtimeStreamMgr::GetFlux(int playHandle) {
    auto found = streams_.find(playHandle);
    auto flux = DEVLINK_SDK(context_, GetStatiscFlux);
    if (found == streams_.end() || flux == nullptr) {
        return 0;
    }
    const int64_t bytes = flux(found->second->loginHandle, playHandle);
    // The count is a running total that outgrows an int on a long stream: hand on its low bits, which a
    // reader taking differences sees as a stream that started over, not as one that stopped growing.
    constexpr int64_t kIntRange = int64_t{std::numeric_limits<int>::max()} + 1;
    return static_cast<int>(std::max<int64_t>(bytes, 0) % kIntRange);
}

}  // namespace Devlink
