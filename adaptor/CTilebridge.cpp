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

void CTilebridge::OnRemoteDevicePreLogout(unsigned int loginHandle) {
    // Another device's logout leaves the picture wall's login as it is.
    if (loginHandle != 0 && static_cast<int>(loginHandle) != loggedInDevice_) {
        return;
    }
    loggedIn_ = false;
    loggedInDevice_ = 0;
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
    // Older page method "LoginDeviceEx": logs in to the device at ip:port (logging out the previous one), sets the decode and render type and hides the window buttons; 0 on success, else the login's error code.
    add("LoginDeviceEx",
        MakeComMethod(this, &C::LoginDeviceEx, "ip", "port", "username", "password", "specCap"));
    // Older page method "ConnectRealVideo": live video of channel and stream in the selected window (nothing again when that window already shows it); true when a player started.
    add("ConnectRealVideo", MakeComMethod(this, &C::ConnectRealVideo, "channel", "stream"));
    // Older page method "SetFullScreenMode": the display in full screen (fullscreen above 0) or back; true when done.
    add("SetFullScreenMode", MakeComMethod(this, &C::SetFullScreenMode, "fullscreen"));
    // Older page method "OnFullScreenClk": the display in full screen; always true.
    addOnce("OnFullScreenClk", MakeComMethod(this, &C::OnFullScreenClk));
    // Older page method "SubVideoWndCtrl": one window tool by its older number (1 sound, 2 snapshot, 3 recording, 5 enlarge, 9 three snapshots, 10 manual locate, 11 PTZ locate, 14/15 audio channel, 16 focus, 23 distance, 31 device snapshot, 35 keep region) switched by state; false for another number.
    add("SubVideoWndCtrl", MakeComMethod(this, &C::SubVideoWndCtrl, "style", "state"));
    // Older page method "SetVideoWndNum": shows num windows of the display; true when the count fits the display.
    add("SetVideoWndNum", MakeComMethod(this, &C::SetVideoWndNum, "num"));
    // Older page method "ControlTalking": starts (enable) or stops the intercom with the last login at sampleRate and depth in encode (ControlIntercom); true when done.
    add("ControlTalking", MakeComMethod(this, &C::ControlTalking, "sampleRate", "depth", "encode", "enable"));
    // Older page method "ControlTalking" (flag): opens (flag above 0) or closes the voice talk with the last login (OpenVoiceTalk, CloseVoiceTalk); true when done.
    add("ControlTalking", MakeComMethod(this, &C::ControlTalkingFlag, "flag"));
    // Older page method "CatchPicture": a snapshot of the selected window into path in format; true when taken.
    add("CatchPicture", MakeComMethod(this, &C::CatchPicture, "format", "path"));
    // Older page method "GetPlayedTime": the played time of the selected playback, as text.
    add("GetPlayedTime", MakeComMethod(this, &C::GetPlayedTime, "playerId"));
    // Older page method "RecordVideo": starts or stops recording the selected window into path in format; true when done.
    add("RecordVideo", MakeComMethod(this, &C::RecordVideo, "path", "format", "enable"));
    // Older page method "SetColor": brightness, contrast, saturation and hue of the picture region regionIndex; true when set.
    add("SetColor",
        MakeComMethod(this, &C::SetColor, "regionIndex", "brightness", "contrast", "saturation", "hue"));
    // Older page method "PartialEnlarged": local enlarging of the selected window on or off; true when done.
    add("PartialEnlarged", MakeComMethod(this, &C::PartialEnlarged, "enable"));
    // Older page method "SetAutoAFEnable": the device's automatic focus on or off; true when set.
    add("SetAutoAFEnable", MakeComMethod(this, &C::SetAutoAFEnable, "enable"));
    // Older page method "CheckFuncSupport": whether a feature is offered; always true (every feature the older page names is).
    add("CheckFuncSupport", MakeComMethod(this, &C::CheckFuncSupport, "funcType"));
    // Older page method "WriteFile": writes buffer into the file path (mode as for fopen); true when written.
    add("WriteFile", MakeComMethod(this, &C::WriteFile, "path", "buffer", "mode"));
    // Older page method "ShowFileBrowse": opens the folder dialog; its result comes as the dialog's events.
    addOnce("ShowFileBrowse", MakeComMethod(this, &C::ShowFileBrowse));
    // Older page method "ShowOpen": opens the open-file dialog with the filter set by SetFilter; its result comes as the dialog's events.
    addOnce("ShowOpen", MakeComMethod(this, &C::ShowOpen));
    // Older page method "ShowSave": opens the save-file dialog with the filter and the name set before; its result comes as the dialog's events.
    addOnce("ShowSave", MakeComMethod(this, &C::ShowSave));
    // Older page method "SetFilter": the filter the next file dialog shows; true.
    add("SetFilter", MakeComMethod(this, &C::SetFilter, "filter"));
    // Older page method "SetFilename": the name the next save dialog offers; true.
    add("SetFilename", MakeComMethod(this, &C::SetFilename, "filename"));
    // Older page method "GetConfigPath": the storage folder of type, as text.
    add("GetConfigPath", MakeComMethod(this, &C::GetConfigPath, "type"));
    // Older page method "SetConfigPath": the storage folder of type; true when kept.
    add("SetConfigPath", MakeComMethod(this, &C::SetConfigPath, "type", "path"));
    // Older page method "SetShowMode": the picture ratio of every window (mode 2 is 16:9); true when set.
    add("SetShowMode", MakeComMethod(this, &C::SetShowMode, "mode"));
    // Older page method "SetAntiAliasMode": anti-aliasing on (mode other than 0) or off; true when set.
    add("SetAntiAliasMode", MakeComMethod(this, &C::SetAntiAliasMode, "mode"));
    // Older page method "PostOneHttpRequest": imports the configuration file fileName for the session sessionID; true when the import started.
    add("PostOneHttpRequest",
        MakeComMethod(this, &C::PostOneHttpRequest, "url", "fileName", "contentType", "sessionID", "event"));
    // Older page method "RequestOneCGIInteraction": exports the configuration into fileName for the session named at the end of url; true when the export started.
    add("RequestOneCGIInteraction",
        MakeComMethod(this, &C::RequestOneCGIInteraction, "url", "fileName", "event"));
    // Older page method "SetMouseDrawEnable": drawing with the mouse on or off; true when set.
    add("SetMouseDrawEnable", MakeComMethod(this, &C::SetMouseDrawEnable, "enable"));
    // Older page method "SetTranslateString": the translation table of the window texts; true when taken.
    add("SetTranslateString", MakeComMethod(this, &C::SetTranslateString, "str"));
    // Older page method "SetShowMultiScreenMode": the split mode by its older number; false for an unknown number.
    add("SetShowMultiScreenMode", MakeComMethod(this, &C::SetShowMultiScreenModeNumber, "mode"));
    // Older page method "StartJpegVideoJoin": starts joining channel's pictures into one video; true when started.
    add("StartJpegVideoJoin", MakeComMethod(this, &C::StartJpegVideoJoin, "channel"));
    // Older page method "SnapOnePicture": a snapshot of the selected window into path with format's extension ("jpg" or bmp), opened after when flag; true when taken.
    add("SnapOnePicture", MakeComMethod(this, &C::SnapOnePicture, "path", "format", "flag"));
    // Older page method "ShowImageInWindow": shows (enable) or hides the picture at Path over the selected
    // window (taking it off the window it was over), making a display when none exists; false when the window
    // cannot hold a picture, the picture cannot be read or Path lies outside the page folders, each leaving
    // the picture shown as it was.
    add("ShowImageInWindow", MakeComMethod(this, &C::ShowImageInWindow, "Path", "enable"));
    // Older page method "SetLensInfoEx": the lens description of the selected window; true when taken.
    add("SetLensInfoEx", MakeComMethod(this, &C::SetLensInfoEx, "info"));
    // Older page method "ActiveCrowdDistriMap": the crowd-density map over the window winID on or off; true when done.
    add("ActiveCrowdDistriMap", MakeComMethod(this, &C::ActiveCrowdDistriMap, "enable", "winID"));
    // Older page method "ShowRuleState": the state of the analysis rules over the video on or off; true when a component does it.
    add("ShowRuleState", MakeComMethod(this, &C::ShowRuleState, "enable"));
    // Older page method "SetConfig": with name "AuthorityList" the access rights (table) for every later login; true.
    add("SetConfig", MakeComMethod(this, &C::SetConfig, "name", "table"));
    // Older page method "StartRecvFacePic": starts receiving face pictures of channel 0; true when started.
    addOnce("StartRecvFacePic", MakeComMethod(this, &C::StartRecvFacePic));
    // Older page method "SetFeShowMode": the fisheye mode by its older number; false for an unknown number.
    add("SetFeShowMode", MakeComMethod(this, &C::SetFeShowModeNumber, "mode"));
    // Older page method "CreateAiHeatMap": the same as CreateAIHeatMap.
    add("CreateAiHeatMap", MakeComMethod(this, &C::CreateAiHeatMap, "begTime", "endTime", "type", "ptzID"));
    // Older page method "CreateAIHeatMap": makes the AI heat map of type (older number) from begTime to endTime for ptzID; the request's number, or 0.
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
