#include "device/CRealtimeStreamMgr.h"

#include <algorithm>
#include <limits>

#include "device/CRemoteDeviceMgr.h"
#include "device/DeviceStartCall.h"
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
    *alive_ = false;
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
    set->StartRealPlayLater.bind(this, &CRealtimeStreamMgr::StartRealPlayLater);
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
    Keep(loginHandle, playHandle, consumer != nullptr ? *consumer : StreamDataHandler());
    return playHandle;
}

void CRealtimeStreamMgr::Keep(int32_t loginHandle, int32_t playHandle, const StreamDataHandler& consumer) {
    auto record = std::make_unique<StreamRecord>(StreamRecord{loginHandle, playHandle, consumer});
    StreamRecord* user = record.get();
    streams_[playHandle] = std::move(record);
    if (auto setCallback = DEVLINK_SDK(context_, SetRealDataCallBack)) {
        setCallback(playHandle, &CRealtimeStreamMgr::OnRealData, user);
    }
}

bool CRealtimeStreamMgr::StartRealPlayLater(int deviceID, int channel, int streamType, int /*protocol*/,
                                            const StreamDataHandler* consumer,
                                            const Partsdeck::LaterAnswer* answer) {
    std::shared_ptr<DeviceRecord> device = deviceMgr_ ? deviceMgr_->SharedDevice(deviceID) : nullptr;
    auto stop = DEVLINK_SDK(context_, StopRealPlay);
    if (!device || answer == nullptr || stop == nullptr || DEVLINK_SDK(context_, RealPlayEx) == nullptr) {
        return false;
    }
    const int32_t login = device->loginHandle.load();
    if (login == 0) {
        return false;
    }
    const int32_t sdkType = SdkStreamType(streamType);
    // A login that ended or changed before the call runs is asked nothing.
    auto run = [login, channel, sdkType](Partsdeck::IDeviceLine& line) -> int32_t {
        auto realPlay = reinterpret_cast<WirelinkApi::Fn::RealPlayEx>(line.SdkFunction("RealPlayEx"));
        const bool same = line.LoginHandle() == login;
        return !same || realPlay == nullptr ? 0 : realPlay(login, channel, 0, sdkType);
    };
    auto keep = [this, alive = alive_, device, to = *answer,
                 data = consumer != nullptr ? *consumer : StreamDataHandler()](int32_t playHandle,
                                                                               bool loginHeld) {
        if (!*alive || !to.Wanted()) {
            return false;
        }
        const bool kept = playHandle != 0 && loginHeld;
        if (kept) {
            Keep(device->loginHandle.load(), playHandle, data);
        }
        to.done(kept ? playHandle : 0, nullptr);
        return kept;
    };
    auto letGo = [stop](int32_t playHandle) {
        if (playHandle != 0) {
            stop(playHandle);
        }
    };
    return deviceMgr_->PostDeviceCall(deviceID, MakeDeviceStart(run, keep, letGo));
}

void CRealtimeStreamMgr::OnRealData(int32_t, int32_t dataType, const uint8_t* data, int32_t length,
                                    void* user) {
    auto* record = static_cast<StreamRecord*>(user);
    if (record == nullptr || record->consumer.empty()) {
        return;
    }
    record->consumer(1, dataType, const_cast<unsigned char*>(data), length);
}

// Stops stay on the calling thread: the stream's callback never waits on the component thread (it
// hands on each block and returns), so a stop that waits for a callback in flight waits briefly.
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
