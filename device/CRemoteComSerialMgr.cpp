#include "device/CRemoteComSerialMgr.h"

#include <json/json.h>

#include "device/CRemoteDeviceMgr.h"
#include "device/SdkBinding.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"

namespace Devlink {

CRemoteComSerialMgr::CRemoteComSerialMgr(const ComponentContext* context) : context_(context) {
    Foundation::ConnectHostSignal(
        context_, "InterfaceInstantiationSignal",
        fastdelegate::FastDelegate0<>(this, &CRemoteComSerialMgr::OnInterfaceInstantiation));
    Foundation::ConnectHostSignal(context_, "ImplComLoaded",
                                  fastdelegate::FastDelegate0<>(this, &CRemoteComSerialMgr::OnImplComLoaded));
}

CRemoteComSerialMgr::~CRemoteComSerialMgr() {
    while (!channels_.empty()) {
        DestroyChannel(*channels_.begin());
    }
    Foundation::DisconnectHostSignal(
        context_, "InterfaceInstantiationSignal",
        fastdelegate::FastDelegate0<>(this, &CRemoteComSerialMgr::OnInterfaceInstantiation));
    Foundation::DisconnectHostSignal(
        context_, "ImplComLoaded",
        fastdelegate::FastDelegate0<>(this, &CRemoteComSerialMgr::OnImplComLoaded));
}

void CRemoteComSerialMgr::OnInterfaceInstantiation() {
    auto set = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteComSerialMgrSet>(context_, "Protocol2");
    if (!set) {
        return;
    }
    set->CreateChannel.bind(this, &CRemoteComSerialMgr::CreateChannel);
    set->DestroyChannel.bind(this, &CRemoteComSerialMgr::DestroyChannel);
    set->SendData.bind(this, &CRemoteComSerialMgr::SendData);
}

void CRemoteComSerialMgr::OnImplComLoaded() {
    loginSet_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(context_, "");
    deviceMgr_ = Foundation::QueryInterfaceSetOf<CRemoteDeviceMgr>(context_, "Protocol2");
}

int CRemoteComSerialMgr::CreateChannel(int, int portType, int baudRate, int dataBits, int stopBits,
                                       int parity, const SerialDataHandler* handler) {
    const int deviceID =
        loginSet_ && !loginSet_->GetLastLoginResult.empty() ? loginSet_->GetLastLoginResult() : 0;
    DeviceRecord* device = deviceMgr_ ? deviceMgr_->FindDevice(deviceID) : nullptr;
    if (device == nullptr) {
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(handlerMutex_);
        handler_ = handler == nullptr ? SerialDataHandler() : *handler;
    }
    auto create = DEVLINK_SDK(context_, CreateTransComChannel);
    if (create == nullptr) {
        return 0;
    }
    const int32_t channel = create(device->loginHandle, portType, baudRate, dataBits, stopBits, parity,
                                   &CRemoteComSerialMgr::OnSerialData, this);
    if (channel != 0) {
        channels_.insert(channel);
    }
    return channel;
}

// Only a channel this object opened: the SDK's handles are shared by every page of the process.
bool CRemoteComSerialMgr::DestroyChannel(int channelHandle) {
    if (channels_.erase(channelHandle) == 0) {
        return false;
    }
    auto destroy = DEVLINK_SDK(context_, DestroyTransComChannel);
    return destroy != nullptr && destroy(channelHandle) != 0;
}

bool CRemoteComSerialMgr::SendData(int channelHandle, const char* data, int length) {
    if (channels_.count(channelHandle) == 0) {
        return false;
    }
    auto send = DEVLINK_SDK(context_, SendTransComData);
    return send != nullptr && send(channelHandle, reinterpret_cast<const uint8_t*>(data), length) != 0;
}

std::string CRemoteComSerialMgr::DataText(const uint8_t* data, int32_t length, int32_t channel) {
    Json::Value text(Json::objectValue);
    text["buffer"] = static_cast<Json::Int64>(reinterpret_cast<intptr_t>(data));
    text["buffersize"] = length;
    text["channel"] = channel;
    return Foundation::WriteFastJson(text);
}

void CRemoteComSerialMgr::OnSerialData(int32_t channelHandle, int32_t channel, const uint8_t* data,
                                       int32_t length, void* user) {
    auto* self = static_cast<CRemoteComSerialMgr*>(user);
    if (self == nullptr) {
        return;
    }
    const std::string text = DataText(data, length, channel);
    SerialDataHandler handler;
    {
        std::lock_guard<std::mutex> lock(self->handlerMutex_);
        handler = self->handler_;
    }
    if (!handler.empty()) {
        handler(channelHandle, text.c_str());
    }
}

}  // namespace Devlink
