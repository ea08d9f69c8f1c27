#include "media/ptz/CVoiceIntercomCtrl.h"

#include <json/json.h>

#include <cstring>

#include "framework/CClosureTask.h"
#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/MethodRegistry.h"
#include "interfaces/IVoiceIntercomCtrlSet.h"

namespace Avcore {

template <auto Body, bool asBool, class... A>
void CVoiceIntercomCtrl::Later(A... args, int id) {
    later_.Run(
        id, [&] { return static_cast<int>((this->*Body)(args...)); }, asBool);
}

CVoiceIntercomCtrl::CVoiceIntercomCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CVoiceIntercomCtrl;
    using Foundation::MakeComMethod;
    auto add = [this](const char* name, Foundation::IComInterface* method) {
        bindings_.RegisterMethod(name, 0, method);
    };
    // The talk starts answer later: the device's talk starts on the device's worker. Their
    // synchronous siblings, registered after them, serve the page host and the older interface,
    // whose calls wait.
    auto later = [this](const char* name, Foundation::IComInterface* method) {
        bindings_.RegisterMethod(name, Foundation::kIdInParamsLevel, method);
    };
    using Text = const char*;
    // Page method "OpenVoiceTalk" (deviceID, port, id): answers later with the same value as without id, once
    // the device's talk started or failed (false also after a stop or a logout meanwhile).
    later("OpenVoiceTalk", MakeComMethod(this, &C::Later<&C::OpenVoiceTalkOnPort, true, unsigned int, int>,
                                         "deviceID", "port", "id"));
    // Page method "ControlIntercom" (sampleRate, depth, encode, enable, id): answers later with the same
    // value as without id.
    later("ControlIntercom", MakeComMethod(this, &C::Later<&C::ControlIntercom, false, int, int, Text, bool>,
                                           "sampleRate", "depth", "encode", "enable", "id"));
    // Page method "StartIntercom" (deviceID, id): answers later with the same value as without id, once the
    // device's talk started or failed (0 also after a stop or a logout meanwhile).
    later("StartIntercom",
          MakeComMethod(this, &C::Later<&C::StartIntercom, false, unsigned int>, "deviceID", "id"));
    // Page method "OpenVoiceTalk" (deviceID, id): answers later with the same value as without id.
    later("OpenVoiceTalk",
          MakeComMethod(this, &C::Later<&C::OpenVoiceTalk, true, unsigned int>, "deviceID", "id"));
    // Page method "OpenVoiceTalk" (deviceID, sampleRate, depth, encode, id): answers later with the same
    // value as without id.
    later("OpenVoiceTalk",
          MakeComMethod(this, &C::Later<&C::OpenVoiceTalkWithCodec, true, unsigned int, int, int, Text>,
                        "deviceID", "sampleRate", "depth", "encode", "id"));
    // Page method "OpenVoiceTalk": starts talking to deviceID (the microphone sent to the device, its sound
    // played here) in the default codec; port is not read; true when the talk started.
    add("OpenVoiceTalk", MakeComMethod(this, &C::OpenVoiceTalkOnPort, "deviceID", "port"));
    // Page method "ControlIntercom": starts (enable) or stops the talk with the last login at sampleRate and
    // depth; 1 when done, else 0.
    add("ControlIntercom",
        MakeComMethod(this, &C::ControlIntercom, "sampleRate", "depth", "encode", "enable"));
    // Page method "StopIntercom": stops the talk with deviceID; true when one was running.
    add("StopIntercom", MakeComMethod(this, &C::StopIntercom, "deviceID"));
    // Page method "StartIntercom": starts the talk with deviceID in the default codec; the talk's number, or
    // 0.
    add("StartIntercom", MakeComMethod(this, &C::StartIntercom, "deviceID"));
    // Page method "CloseVoiceTalk": the same as StopIntercom.
    add("CloseVoiceTalk", MakeComMethod(this, &C::CloseVoiceTalk, "deviceID"));
    // Page method "SetTransferMode": the talk with deviceID passes through the device to its channels
    // (transferMode) or not; true when the device took it.
    add("SetTransferMode", MakeComMethod(this, &C::SetTransferMode, "deviceID", "transferMode"));
    // Page method "OpenVoiceTalk" (deviceID): the same without port.
    add("OpenVoiceTalk", MakeComMethod(this, &C::OpenVoiceTalk, "deviceID"));
    // Page method "OpenVoiceTalk" (deviceID, sampleRate, depth, encode): the same in the codec encode at
    // sampleRate and depth bits instead of the default one.
    add("OpenVoiceTalk",
        MakeComMethod(this, &C::OpenVoiceTalkWithCodec, "deviceID", "sampleRate", "depth", "encode"));
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
    bindings_.Connect("remoteComExitSignal", fastdelegate::FastDelegate0<>(this, &C::OnRemoteComExit));
    bindings_.Connect("InterfaceInstantiationSignal",
                      fastdelegate::FastDelegate0<>(this, &C::OnInterfaceInstantiation));
}

CVoiceIntercomCtrl::~CVoiceIntercomCtrl() {
    alive_->store(false);
    // The sessions stop their talks as they go: a start still on its way answers nobody.
    later_.Close();
    bindings_.Release();
    sessions_.clear();
}

const char* CVoiceIntercomCtrl::ProtocolName() {
    const char* name =
        customer_ && !customer_->GetNetProtocolType.empty() ? customer_->GetNetProtocolType() : nullptr;
    return name == nullptr ? "" : name;
}

void CVoiceIntercomCtrl::OnImplComLoaded() {
    devices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    intercomProtocol_ = ProtocolName();
    intercom_ = Foundation::QueryInterfaceSetOf<Partsdeck::IIntercomConnectionMgrSet>(
        &context_, intercomProtocol_.c_str());
    // The device manager fires the pre-logout signal before every logout; the other name is kept
    // for a host that fires it.
    bindings_.Connect("RemoteDevicePreLogoutSignal", fastdelegate::FastDelegate1<unsigned int>(
                                                         this, &CVoiceIntercomCtrl::OnRemoteDeviceLogout));
    bindings_.Connect("RemoteDeviceLogoutSignal", fastdelegate::FastDelegate1<unsigned int>(
                                                      this, &CVoiceIntercomCtrl::OnRemoteDeviceLogout));
}

Partsdeck::IIntercomConnectionMgrSet* CVoiceIntercomCtrl::IntercomSet() {
    // The page chooses its protocol after the components have loaded: follow it.
    const std::string protocol = ProtocolName();
    if (protocol != intercomProtocol_) {
        intercomProtocol_ = protocol;
        intercom_ = Foundation::QueryInterfaceSetOf<Partsdeck::IIntercomConnectionMgrSet>(&context_,
                                                                                          protocol.c_str());
    }
    return intercom_.get();
}

void CVoiceIntercomCtrl::OnInterfaceInstantiation() {
    auto set = Foundation::QueryInterfaceSetOf<Partsdeck::IVoiceIntercomCtrlSet>(&context_, "");
    if (set) {
        set->ReportVoiceIntercomException.bind(this, &CVoiceIntercomCtrl::ReportVoiceIntercomException);
    }
}

void CVoiceIntercomCtrl::OnRemoteDeviceLogout(unsigned int deviceId) {
    auto found = sessions_.find(deviceId);
    if (found != sessions_.end()) {
        found->second->Stop();
    }
}

void CVoiceIntercomCtrl::OnRemoteComExit() {
    for (auto& entry : sessions_) {
        entry.second->Stop();
    }
}

CTalkbackSession& CVoiceIntercomCtrl::SessionFor(unsigned int deviceId) {
    std::unique_ptr<CTalkbackSession>& session = sessions_[deviceId];
    if (!session) {
        session = std::make_unique<CTalkbackSession>(&context_, deviceId);
    }
    return *session;
}

const CTalkbackSession* CVoiceIntercomCtrl::SessionOf(unsigned int deviceId) const {
    auto found = sessions_.find(deviceId);
    return found == sessions_.end() ? nullptr : found->second.get();
}

int CVoiceIntercomCtrl::PortOf(unsigned int deviceId) {
    return devices_ && !devices_->GetDevicePort.empty() ? devices_->GetDevicePort(static_cast<int>(deviceId))
                                                        : 0;
}

unsigned int CVoiceIntercomCtrl::StartSession(unsigned int deviceId, const std::string& codec, int sampleRate,
                                              int bits) {
    CTalkbackSession& session = SessionFor(deviceId);
    if (!later_.Active()) {
        return session.Start(codec, PortOf(deviceId), sampleRate, bits);
    }
    // The session answers while it lives.
    session.StartLater(codec, PortOf(deviceId), sampleRate, bits,
                       [answer = later_.Defer()](unsigned int talk) { answer(static_cast<int>(talk)); });
    return 0;
}

unsigned int CVoiceIntercomCtrl::StartIntercom(unsigned int deviceID) {
    return StartSession(deviceID, kCodec, kSampleRate, kBitsPerSample);
}

bool CVoiceIntercomCtrl::OpenVoiceTalkOnPort(unsigned int deviceID, int /*port*/) {
    return StartIntercom(deviceID) != 0;
}

bool CVoiceIntercomCtrl::OpenVoiceTalk(unsigned int deviceID) {
    return StartIntercom(deviceID) != 0;
}

bool CVoiceIntercomCtrl::OpenVoiceTalkWithCodec(unsigned int deviceID, int sampleRate, int depth,
                                                const char* encode) {
    return StartSession(deviceID, encode == nullptr ? "" : encode, sampleRate, depth) != 0;
}

bool CVoiceIntercomCtrl::StopIntercom(unsigned int deviceID) {
    auto found = sessions_.find(deviceID);
    return found != sessions_.end() && found->second->Stop();
}

bool CVoiceIntercomCtrl::CloseVoiceTalk(unsigned int deviceID) {
    return StopIntercom(deviceID);
}

int CVoiceIntercomCtrl::ControlIntercom(int sampleRate, int depth, const char* encode, bool enable) {
    if (encode == nullptr || std::strlen(encode) > kMaxEncodeLength) {
        return 0;
    }
    const unsigned int deviceId = static_cast<unsigned int>(
        devices_ && !devices_->GetLastLoginResult.empty() ? devices_->GetLastLoginResult() : 0);
    if (enable) {
        later_.MapValue([](int talk) { return talk != 0 ? 1 : 0; });
        const unsigned int talk = StartSession(deviceId, kCodec, sampleRate, depth);
        return later_.Active() ? 0 : (talk != 0 ? 1 : 0);
    }
    return StopIntercom(deviceId) ? 1 : 0;
}

bool CVoiceIntercomCtrl::SetTransferMode(unsigned int deviceID, bool transferMode) {
    Partsdeck::IIntercomConnectionMgrSet* set = IntercomSet();
    if (set == nullptr || set->SetTransferMode.empty()) {
        return false;
    }
    return set->SetTransferMode(static_cast<int>(deviceID), transferMode);
}

void CVoiceIntercomCtrl::ReportVoiceIntercomException(unsigned int deviceId, int channel, int error) {
    Json::Value params;
    params["deviceID"] = deviceId;
    params["channel"] = channel;
    params["error"] = error;
    // Page event "VoiceIntercomException" {deviceID, channel, error}: the talk with a device broke off.
    FirePageEventWhileAlive(context_, alive_, "VoiceIntercomException", params);
}

}  // namespace Avcore
