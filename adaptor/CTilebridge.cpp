#include "adaptor/CTilebridge.h"

#include "adaptor/TranslatedCall.h"
#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"

namespace Tilebridge {

namespace {

using Signal0Handler = fastdelegate::FastDelegate0<>;
using ViewCreateHandler = fastdelegate::FastDelegate1<HWND__*>;
using PreLogoutHandler = fastdelegate::FastDelegate1<unsigned int>;
using PictureHandler = fastdelegate::FastDelegate4<int, const char*, int, int>;
using ModeHandler = fastdelegate::FastDelegate1<int>;
using RegionHandler = fastdelegate::FastDelegate2<int, const wpRect&>;

constexpr const char* kOlderWebType = "gen4.0";

}  // namespace

CTilebridge::CTilebridge(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    Foundation::ConnectHostSignal(&context_, "InterfaceInstantiationSignal",
                                  Signal0Handler(this, &CTilebridge::OnInterfaceInstantiation));
    Foundation::ConnectHostSignal(&context_, "ImplComLoaded",
                                  Signal0Handler(this, &CTilebridge::OnImplComLoaded));
}

CTilebridge::~CTilebridge() {
    // Tasks still on their way find the object gone.
    liveness_.reset();
    // The page host must not hand a text to a released object.
    if (adaptorSet_ && adaptorSet_->ForwardPageEvent ==
                           fastdelegate::FastDelegate1<const char*>(this, &CTilebridge::ForwardPageEvent)) {
        adaptorSet_->ForwardPageEvent.clear();
    }
    // Host signals outlive the component objects: no signal may call into this one once it is gone.
    Foundation::DisconnectHostSignal(&context_, "InterfaceInstantiationSignal",
                                     Signal0Handler(this, &CTilebridge::OnInterfaceInstantiation));
    Foundation::DisconnectHostSignal(&context_, "ImplComLoaded",
                                     Signal0Handler(this, &CTilebridge::OnImplComLoaded));
    if (hostSignalsConnected_) {
        Foundation::DisconnectHostSignal(&context_, "pluginViewCreate",
                                         ViewCreateHandler(this, &CTilebridge::OnPluginViewCreate));
        Foundation::DisconnectHostSignal(&context_, "WebTypeSignal",
                                         Signal0Handler(this, &CTilebridge::OnWebType));
        Foundation::DisconnectHostSignal(&context_, "RemoteDevicePreLogoutSignal",
                                         PreLogoutHandler(this, &CTilebridge::OnRemoteDevicePreLogout));
    }
    if (activationSignalsConnected_) {
        Foundation::DisconnectHostSignal(&context_, "CatchOnePicture",
                                         PictureHandler(this, &CTilebridge::OnCatchOnePicture));
        Foundation::DisconnectHostSignal(&context_, "videoPlayWinRegionChangeSignal",
                                         RegionHandler(this, &CTilebridge::OnVideoRegionChange));
        Foundation::DisconnectHostSignal(&context_, "ModeChangedSignal",
                                         ModeHandler(this, &CTilebridge::OnModeChanged));
    }
}

// ---- The translated call ----

std::string CTilebridge::CallCurrentMethod(const char* method, const Json::Value& params) {
    return Tilebridge::CallCurrentMethod(context_, method, params);
}

Foundation::Any CTilebridge::ReadReplyResult(const std::string& reply) {
    return Tilebridge::ReadReplyResult(reply);
}

bool CTilebridge::CallForBool(const char* method, const Json::Value& params) {
    return ResultAsBool(ReadReplyResult(CallCurrentMethod(method, params)));
}

bool CTilebridge::AddEventHandler(const std::string& eventName, EventHandler handler) {
    return eventHandlers_.emplace(eventName, handler).second;
}

void CTilebridge::RemoveEventHandler(const std::string& eventName, EventHandler handler) {
    auto found = eventHandlers_.find(eventName);
    if (found != eventHandlers_.end() && found->second == handler) {
        eventHandlers_.erase(found);
    }
}

bool CTilebridge::WatchFirstPlayerStatus(int playerId) {
    if (playerId <= 0 || !playerMgrSet_ || playerMgrSet_->ConnectPlayerStatus.empty()) {
        return false;
    }
    return playerMgrSet_->ConnectPlayerStatus(
        playerId, Partsdeck::IPlayerMgrSet::StatusHandler(this, &CTilebridge::OnFirstPlayerStatus));
}

// ---- Signals ----

void CTilebridge::OnInterfaceInstantiation() {
    multiNodeDisplaySet_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    playerMgrSet_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    deviceManagerSet_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    adaptorSet_ = Foundation::QueryInterfaceSetOf<Partsdeck::IAdaptorSet>(&context_, "");
    customerInfoSet_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    ptzLocateSet_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPTZLocateSet>(&context_, "");
}

void CTilebridge::OnImplComLoaded() {
    Foundation::ConnectHostSignal(&context_, "pluginViewCreate",
                                  ViewCreateHandler(this, &CTilebridge::OnPluginViewCreate));
    Foundation::ConnectHostSignal(&context_, "WebTypeSignal", Signal0Handler(this, &CTilebridge::OnWebType));
    Foundation::ConnectHostSignal(&context_, "RemoteDevicePreLogoutSignal",
                                  PreLogoutHandler(this, &CTilebridge::OnRemoteDevicePreLogout));
    hostSignalsConnected_ = true;
}

void CTilebridge::OnPluginViewCreate(HWND__* /*window*/) {
    if (customerInfoSet_ && !customerInfoSet_->SetNetProtocolType.empty()) {
        customerInfoSet_->SetNetProtocolType("Protocol2");
    }
    CallCurrentMethod("NoticeInitializedSignal", Json::Value());
}

void CTilebridge::OnRemoteDevicePreLogout(unsigned int /*loginHandle*/) {
    loggedIn_ = false;
}

void CTilebridge::OnWebType() {
    if (!customerInfoSet_ || customerInfoSet_->GetWebType.empty()) {
        return;
    }
    const char* webType = customerInfoSet_->GetWebType();
    if (webType == nullptr || std::string(webType) != kOlderWebType) {
        return;
    }
    RegisterOlderMethods();
    ActivateEvents();
    active_ = true;
}

// ---- Activation ----

void CTilebridge::RegisterOlderMethod(const char* name, Foundation::IComInterface* method) {
    if (context_.RegisterMethod.empty()) {
        delete method;
        return;
    }
    context_.RegisterMethod(name, 0, method);
}

void CTilebridge::RegisterOlderMethods() {
    using Foundation::MakeComMethod;
    using C = CTilebridge;
    auto add = [this](const char* name, Foundation::IComInterface* method) {
        RegisterOlderMethod(name, method);
    };
    // A method without parameters never replaces an equal one (its description is empty), so a
    // repeated activation would only queue an unreachable copy behind the first: made once.
    const bool first = !olderMethodsRegistered_;
    olderMethodsRegistered_ = true;
    auto addOnce = [&](const char* name, Foundation::IComInterface* method) {
        if (first) {
            RegisterOlderMethod(name, method);
            return;
        }
        delete method;
    };
    add("LoginDeviceEx",
        MakeComMethod(this, &C::LoginDeviceEx, "ip", "port", "username", "password", "specCap"));
    add("ConnectRealVideo", MakeComMethod(this, &C::ConnectRealVideo, "channel", "stream"));
    add("SetFullScreenMode", MakeComMethod(this, &C::SetFullScreenMode, "fullscreen"));
    addOnce("OnFullScreenClk", MakeComMethod(this, &C::OnFullScreenClk));
    add("SubVideoWndCtrl", MakeComMethod(this, &C::SubVideoWndCtrl, "style", "state"));
    add("SetVideoWndNum", MakeComMethod(this, &C::SetVideoWndNum, "num"));
    add("ControlTalking", MakeComMethod(this, &C::ControlTalking, "sampleRate", "depth", "encode", "enable"));
    add("ControlTalking", MakeComMethod(this, &C::ControlTalkingFlag, "flag"));
    add("CatchPicture", MakeComMethod(this, &C::CatchPicture, "format", "path"));
    add("GetPlayedTime", MakeComMethod(this, &C::GetPlayedTime, "playerId"));
    add("RecordVideo", MakeComMethod(this, &C::RecordVideo, "path", "format", "enable"));
    add("SetColor",
        MakeComMethod(this, &C::SetColor, "regionIndex", "brightness", "contrast", "saturation", "hue"));
    add("PartialEnlarged", MakeComMethod(this, &C::PartialEnlarged, "enable"));
    add("SetAutoAFEnable", MakeComMethod(this, &C::SetAutoAFEnable, "enable"));
    add("CheckFuncSupport", MakeComMethod(this, &C::CheckFuncSupport, "funcType"));
    add("WriteFile", MakeComMethod(this, &C::WriteFile, "path", "buffer", "mode"));
    addOnce("ShowFileBrowse", MakeComMethod(this, &C::ShowFileBrowse));
    addOnce("ShowOpen", MakeComMethod(this, &C::ShowOpen));
    addOnce("ShowSave", MakeComMethod(this, &C::ShowSave));
    add("SetFilter", MakeComMethod(this, &C::SetFilter, "filter"));
    add("SetFilename", MakeComMethod(this, &C::SetFilename, "filename"));
    add("GetConfigPath", MakeComMethod(this, &C::GetConfigPath, "type"));
    add("SetConfigPath", MakeComMethod(this, &C::SetConfigPath, "type", "path"));
    add("SetShowMode", MakeComMethod(this, &C::SetShowMode, "mode"));
    add("SetAntiAliasMode", MakeComMethod(this, &C::SetAntiAliasMode, "mode"));
    add("PostOneHttpRequest",
        MakeComMethod(this, &C::PostOneHttpRequest, "url", "fileName", "contentType", "sessionID", "event"));
    add("RequestOneCGIInteraction",
        MakeComMethod(this, &C::RequestOneCGIInteraction, "url", "fileName", "event"));
    add("SetMouseDrawEnable", MakeComMethod(this, &C::SetMouseDrawEnable, "enable"));
    add("SetTranslateString", MakeComMethod(this, &C::SetTranslateString, "str"));
    add("SetShowMultiScreenMode", MakeComMethod(this, &C::SetShowMultiScreenModeNumber, "mode"));
    add("StartJpegVideoJoin", MakeComMethod(this, &C::StartJpegVideoJoin, "channel"));
    add("SnapOnePicture", MakeComMethod(this, &C::SnapOnePicture, "path", "format", "flag"));
    add("ShowImageInWindow", MakeComMethod(this, &C::ShowImageInWindow, "Path", "enable"));
    add("SetLensInfoEx", MakeComMethod(this, &C::SetLensInfoEx, "info"));
    add("ActiveCrowdDistriMap", MakeComMethod(this, &C::ActiveCrowdDistriMap, "enable", "winID"));
    add("ShowRuleState", MakeComMethod(this, &C::ShowRuleState, "enable"));
    add("SetConfig", MakeComMethod(this, &C::SetConfig, "name", "table"));
    addOnce("StartRecvFacePic", MakeComMethod(this, &C::StartRecvFacePic));
    add("SetFeShowMode", MakeComMethod(this, &C::SetFeShowModeNumber, "mode"));
    add("CreateAiHeatMap", MakeComMethod(this, &C::CreateAiHeatMap, "begTime", "endTime", "type", "ptzID"));
    add("CreateAIHeatMap", MakeComMethod(this, &C::CreateAiHeatMap, "begTime", "endTime", "type", "ptzID"));
}

void CTilebridge::ActivateEvents() {
    if (adaptorSet_) {
        adaptorSet_->ForwardPageEvent.bind(this, &CTilebridge::ForwardPageEvent);
    }
    InsertEventTable();
    ConnectActivationSignals();
}

void CTilebridge::ConnectActivationSignals() {
    // Once per object: a second connection would double every older picture message and tool-bar call.
    if (activationSignalsConnected_) {
        return;
    }
    activationSignalsConnected_ = true;
    Foundation::ConnectHostSignal(&context_, "CatchOnePicture",
                                  PictureHandler(this, &CTilebridge::OnCatchOnePicture));
    Foundation::ConnectHostSignal(&context_, "videoPlayWinRegionChangeSignal",
                                  RegionHandler(this, &CTilebridge::OnVideoRegionChange));
    Foundation::ConnectHostSignal(&context_, "ModeChangedSignal",
                                  ModeHandler(this, &CTilebridge::OnModeChanged));
}

}  // namespace Tilebridge
