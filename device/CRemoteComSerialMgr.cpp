/*
 * Opens transparent serial channels on a logged-in device through the SDK, writes to them, and
 * passes incoming blocks to the page's handler as JSON text. A channel is opened either on the
 * calling thread or by a device call whose outcome is handed back to the manager; both ways record
 * the handle in channels_, which sending and closing check first. Incoming data reaches the
 * handler through one mutex-guarded sink shared by the channels, so setting a handler replaces the
 * previous one for them all.
 */
#include "device/CRemoteComSerialMgr.h"

#include <json/json.h>

#include "device/CRemoteDeviceMgr.h"
#include "device/DeviceStartCall.h"
#include "device/SdkBinding.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"

namespace Devlink {

// Until OnImplComLoaded has run there is no device manager, and both ways of opening refuse:
// CreateChannel returns 0, CreateChannelLater false.
CRemoteComSerialMgr::CRemoteComSerialMgr(const ComponentContext* context) : context_(context) {
    Foundation::ConnectHostSignal(
        context_, "InterfaceInstantiationSignal",
        fastdelegate::FastDelegate0<>(this, &CRemoteComSerialMgr::OnInterfaceInstantiation));
    Foundation::ConnectHostSignal(context_, "ImplComLoaded",
                                  fastdelegate::FastDelegate0<>(this, &CRemoteComSerialMgr::OnImplComLoaded));
}

CRemoteComSerialMgr::~CRemoteComSerialMgr() {
    *alive_ = false;
    // The loop ends even when the SDK refuses a close, because DestroyChannel erases the handle
    // before it calls the library.
    while (!channels_.empty()) {
        DestroyChannel(*channels_.begin());
    }
    // A channel still being opened on a worker delivers to nobody until it is closed.
    SetHandler(nullptr);
    // The delegates hold a bare pointer to this object, so they have to be disconnected before it
    // goes; an equal delegate is built again to name the connection.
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
    set->CreateChannelLater.bind(this, &CRemoteComSerialMgr::CreateChannelLater);
}

void CRemoteComSerialMgr::OnImplComLoaded() {
    loginSet_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(context_, "");
    deviceMgr_ = Foundation::QueryInterfaceSetOf<CRemoteDeviceMgr>(context_, "Protocol2");
}

void CRemoteComSerialMgr::SetHandler(const SerialDataHandler* handler) {
    std::lock_guard<std::mutex> lock(sink_->mutex);
    sink_->handler = handler == nullptr ? SerialDataHandler() : *handler;
}

int CRemoteComSerialMgr::CreateChannel(int, int portType, int baudRate, int dataBits, int stopBits,
                                       int parity, const SerialDataHandler* handler) {
    // The caller's first argument is ignored: the channel opens on the device of the last login,
    // or on ID 0 when no login result can be asked for.
    const int deviceID =
        loginSet_ && !loginSet_->GetLastLoginResult.empty() ? loginSet_->GetLastLoginResult() : 0;
    DeviceRecord* device = deviceMgr_ ? deviceMgr_->FindDevice(deviceID) : nullptr;
    if (device == nullptr) {
        return 0;
    }
    // Set before the channel opens, since data may arrive before create returns. The new handler
    // stays in place even when the open then fails.
    SetHandler(handler);
    auto create = DEVLINK_SDK(context_, CreateTransComChannel);
    if (create == nullptr) {
        return 0;
    }
    const int32_t channel = create(device->loginHandle, portType, baudRate, dataBits, stopBits, parity,
                                   &CRemoteComSerialMgr::OnSerialData, sink_.get());
    if (channel != 0) {
        channels_.insert(channel);
    }
    return channel;
}

bool CRemoteComSerialMgr::CreateChannelLater(int deviceID, int portType, int baudRate, int dataBits,
                                             int stopBits, int parity, const SerialDataHandler* handler,
                                             const Partsdeck::LaterAnswer* answer) {
    std::shared_ptr<DeviceRecord> device = deviceMgr_ ? deviceMgr_->SharedDevice(deviceID) : nullptr;
    // Looked up before anything is posted: without a function to close a channel, none is opened.
    auto destroy = DEVLINK_SDK(context_, DestroyTransComChannel);
    const int32_t login = device ? device->loginHandle.load() : 0;
    if (login == 0 || answer == nullptr || destroy == nullptr) {
        return false;
    }
    // A login that ended or changed before the call runs is asked nothing.
    auto run = [login, portType, baudRate, dataBits, stopBits, parity,
                sink = sink_](Partsdeck::IDeviceLine& line) -> int32_t {
        // Taken from the line, not from context_, so that this step touches no member of the
        // manager.
        auto create = reinterpret_cast<WirelinkApi::Fn::CreateTransComChannel>(
            line.SdkFunction("CreateTransComChannel"));
        if (line.LoginHandle() != login || create == nullptr) {
            return 0;
        }
        return create(login, portType, baudRate, dataBits, stopBits, parity,
                      &CRemoteComSerialMgr::OnSerialData, sink.get());
    };
    // The page's handler takes the data once the page has the channel: a caller gone by then is
    // handed nothing.
    auto keep = [this, alive = alive_, to = *answer,
                 handler = handler == nullptr ? SerialDataHandler() : *handler](int32_t channel,
                                                                                bool loginHeld) {
        // alive_ has to be tested first, as this may already be gone; the flag is captured
        // separately and outlives it.
        if (!*alive || !to.Wanted()) {
            return false;
        }
        const bool kept = channel != 0 && loginHeld;
        if (kept) {
            SetHandler(&handler);
            channels_.insert(channel);
        }
        // Called after the handle is recorded, so the caller can send on the channel from within
        // its answer. A channel 7 whose login was lost meanwhile is answered with 0 and not kept.
        to.done(kept ? channel : 0, nullptr);
        return kept;
    };
    // The sink goes with the call, after the close.
    auto letGo = [destroy, sink = sink_](int32_t channel) {
        if (channel != 0) {
            destroy(channel);
        }
    };
    // deviceMgr_ is set here, because a nonzero login can only come from a record it returned.
    return deviceMgr_->PostDeviceCall(deviceID, MakeDeviceStart(run, keep, letGo));
}

// Only a channel this object opened: the SDK's handles are shared by every page of the process.
bool CRemoteComSerialMgr::DestroyChannel(int channelHandle) {
    // Erasing is both the ownership test and the forgetting: a second close of the same handle
    // returns false without reaching the SDK.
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
    // The text carries the address of the block, not its bytes, so it only means something inside
    // this process. For example, 16 bytes at address 4096 on channel 2 give buffer 4096,
    // buffersize 16, channel 2.
    text["buffer"] = static_cast<Json::Int64>(reinterpret_cast<intptr_t>(data));
    text["buffersize"] = length;
    text["channel"] = channel;
    return Foundation::WriteFastJson(text);
}

void CRemoteComSerialMgr::OnSerialData(int32_t channelHandle, int32_t channel, const uint8_t* data,
                                       int32_t length, void* user) {
    auto* sink = static_cast<SerialSink*>(user);
    if (sink == nullptr) {
        return;
    }
    const std::string text = DataText(data, length, channel);
    SerialDataHandler handler;
    {
        // The handler is copied under the lock and called outside it, so a handler that leads back
        // to SetHandler does not deadlock.
        std::lock_guard<std::mutex> lock(sink->mutex);
        handler = sink->handler;
    }
    if (!handler.empty()) {
        handler(channelHandle, text.c_str());
    }
}

}  // namespace Devlink
