#include "media/players/CRealtimeStreamPlayerMgr.h"

#include <json/json.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "framework/CClosureTask.h"
#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "framework/MethodRegistry.h"
#include "interfaces/IRealtimeStreamPlayerSet.h"
#include "interfaces/IRealtimeVideoExceptionMgrSet.h"

namespace Avcore {

namespace {

constexpr const char* kLiveKind = "realVideo";
constexpr int kNoSuchWindow = -1;
constexpr uint64_t kFluencyIntervalMs = 1000;
constexpr int kDeviceCallWaitMs = 20000;

}  // namespace

CRealtimeStreamPlayerMgr::CRealtimeStreamPlayerMgr(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using Handler = fastdelegate::FastDelegate0<>;
    using C = CRealtimeStreamPlayerMgr;
    bindings_.Connect("InterfaceInstantiationSignal", Handler(this, &C::OnInterfaceInstantiation));
    bindings_.Connect("ImplComLoaded", Handler(this, &C::OnImplComLoaded));
    bindings_.Connect("PluginInitializedSignal", Handler(this, &C::OnPluginInitialized));
    bindings_.Connect("commonComExitSignal", Handler(this, &C::OnCommonComExit));
    bindings_.Connect("remoteComExitSignal", Handler(this, &C::OnRemoteComExit));
    RegisterMethods();
}

CRealtimeStreamPlayerMgr::~CRealtimeStreamPlayerMgr() {
    alive_->store(false);
    OnCommonComExit();
    bindings_.Release();
    // Players go without being closed, as at the end of the component.
    players_.clear();
}

void CRealtimeStreamPlayerMgr::RegisterMethods() {
    using Foundation::MakeComMethod;
    using C = CRealtimeStreamPlayerMgr;
    auto add = [this](const char* name, Foundation::IComInterface* method) {
        bindings_.RegisterMethod(name, 0, method);
    };
    // The live starts answer later: the device stream starts on the device's worker. Their
    // synchronous siblings, registered after them, serve the page host and the older interface,
    // whose calls wait.
    auto later = [this](const char* name, Foundation::IComInterface* method) {
        bindings_.RegisterMethod(name, Foundation::kIdInParamsLevel, method);
    };
    // Page method "ConnectRealTimeVideo" (viewIndex, deviceID, port, channel, stream, protocol, id): answers
    // later with the same value as without id, once the device stream started or failed (-4 also after a
    // close, a logout or a drop meanwhile).
    later("ConnectRealTimeVideo", MakeComMethod(this, &C::ConnectRealTimeVideoWithPortLater, "viewIndex",
                                                "deviceID", "port", "channel", "stream", "protocol", "id"));
    // Page method "ConnectRealTimeVideo" (viewIndex, deviceID, channel, stream, protocol, id): answers later
    // with the same value as without id.
    later("ConnectRealTimeVideo", MakeComMethod(this, &C::ConnectRealTimeVideoLater, "viewIndex", "deviceID",
                                                "channel", "stream", "protocol", "id"));
    // Page method "ConnectRealVideo" (deviceID, nodeIndex, viewIndex, channel, stream, protocol, id): answers
    // later with the same value as without id, once the device stream started or failed (-4 also after a
    // close, a logout or a drop meanwhile); "StateChanged" may come before the answer.
    later("ConnectRealVideo", MakeComMethod(this, &C::ConnectRealVideoLater, "deviceID", "nodeIndex",
                                            "viewIndex", "channel", "stream", "protocol", "id"));
    // Page method "ConnectRealVideo" (channel, stream, protocol, id): answers later with the same value as
    // without id.
    later("ConnectRealVideo",
          MakeComMethod(this, &C::ConnectSelectedLater, "channel", "stream", "protocol", "id"));
    // Page method "ConnectRealVideo" (nodeIndex, viewIndex, channel, stream, protocol, id): answers later
    // with the same value as without id.
    later("ConnectRealVideo", MakeComMethod(this, &C::ConnectNodeOfLastLoginLater, "nodeIndex", "viewIndex",
                                            "channel", "stream", "protocol", "id"));
    // Page method "ConnectRealVideo" (deviceID, nodeIndex, channel, stream, protocol, id): answers later with
    // the same value as without id.
    later("ConnectRealVideo", MakeComMethod(this, &C::ConnectNodeLater, "deviceID", "nodeIndex", "channel",
                                            "stream", "protocol", "id"));
    // Page method "ConnectRealVideo" (deviceID, channel, stream, protocol, id): answers later with the same
    // value as without id.
    later("ConnectRealVideo",
          MakeComMethod(this, &C::ConnectSelectedOfLater, "deviceID", "channel", "stream", "protocol", "id"));
    // Page method "ConnectRealTimeVideo": live video of channel and stream of deviceID in the window of node
    // viewIndex (its first view); port is not read; the player ID, or 0 or a negative code.
    add("ConnectRealTimeVideo", MakeComMethod(this, &C::ConnectRealTimeVideoWithPort, "viewIndex", "deviceID",
                                              "port", "channel", "stream", "protocol"));
    // Page method "ConnectRealTimeVideo" (viewIndex, deviceID, channel, stream, protocol): the same without
    // port.
    add("ConnectRealTimeVideo", MakeComMethod(this, &C::ConnectRealTimeVideo, "viewIndex", "deviceID",
                                              "channel", "stream", "protocol"));
    // Page method "ConnectRealVideo": live video of channel and stream of deviceID in the window of node
    // nodeIndex and view viewIndex; the player ID, or 0 or a negative code.
    add("ConnectRealVideo", MakeComMethod(this, &C::ConnectRealVideo, "deviceID", "nodeIndex", "viewIndex",
                                          "channel", "stream", "protocol"));
    // Page method "ConnectRealVideo" (channel, stream, protocol): the same for the device of the last login,
    // in the selected window.
    add("ConnectRealVideo", MakeComMethod(this, &C::ConnectSelected, "channel", "stream", "protocol"));
    // Page method "ConnectRealVideo" (nodeIndex, viewIndex, channel, stream, protocol): the same for the
    // device of the last login.
    add("ConnectRealVideo", MakeComMethod(this, &C::ConnectNodeOfLastLogin, "nodeIndex", "viewIndex",
                                          "channel", "stream", "protocol"));
    // Page method "ConnectRealVideo" (deviceID, nodeIndex, channel, stream, protocol): the same in the first
    // view of node nodeIndex.
    add("ConnectRealVideo",
        MakeComMethod(this, &C::ConnectNode, "deviceID", "nodeIndex", "channel", "stream", "protocol"));
    // Page method "ConnectRealVideo" (deviceID, channel, stream, protocol): the same in the selected window.
    add("ConnectRealVideo",
        MakeComMethod(this, &C::ConnectSelectedOf, "deviceID", "channel", "stream", "protocol"));
    // Page method "DisConnectRealVideo": closes the live video of channel; true when a window showed it.
    add("DisConnectRealVideo", MakeComMethod(this, &C::DisConnectRealVideo, "channel"));
    // Page method "DisConnectAllRealVideo": closes every live video; true.
    add("DisConnectAllRealVideo", MakeComMethod(this, &C::DisConnectAllRealVideo));
    // Page method "DisConnectAllChannel": the same as DisConnectAllRealVideo.
    add("DisConnectAllChannel", MakeComMethod(this, &C::DisConnectAllRealVideo));
    // Page method "SetDelayTimeAndLevel": the buffering level of every live player (lower is less delay,
    // higher is smoother); true.
    add("SetDelayTimeAndLevel",
        MakeComMethod(this, &C::SetDelayTimeAndLevel, "delayTime", "threadShold", "level"));
    // Page method "AdjustAllFluency": the same buffering level as SetDelayTimeAndLevel; true.
    add("AdjustAllFluency", MakeComMethod(this, &C::AdjustAllFluency, "startTime", "fastTime", "level"));
    // Page method "SetDelayTime": the buffering level of every live player (the older page's numbers
    // translated); true.
    add("SetDelayTime", MakeComMethod(this, &C::SetDelayTime, "level"));
}

// --- signals ---

void CRealtimeStreamPlayerMgr::OnInterfaceInstantiation() {
    using C = CRealtimeStreamPlayerMgr;
    if (auto set = Foundation::QueryInterfaceSetOf<Partsdeck::IRealtimeStreamPlayerSet>(&context_, "")) {
        set->ConnectRealVideo.bind(this, &C::ConnectForView);
        set->DisConnectStream.bind(this, &C::DisConnectStream);
        set->RequestIFrame.bind(this, &C::RequestIFrame);
        set->GetRealVideoChannel.bind(this, &C::GetRealVideoChannel);
        set->SetPlayWithoutWindow.bind(this, &C::SetPlayWithoutWindow);
    }
    if (auto set = Foundation::QueryInterfaceSetOf<Partsdeck::IRealtimeVideoExceptionMgrSet>(&context_, "")) {
        set->ReportRealTimeVideoException.bind(this, &C::ReportRealTimeVideoException);
    }
}

void CRealtimeStreamPlayerMgr::OnImplComLoaded() {
    playerMgr_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    deviceManager_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    prompts_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPromptDisplaySet>(&context_, "");
    errorInfo_ = Foundation::QueryInterfaceSetOf<Partsdeck::IErrorInfoMgrSet>(&context_, "");
    customerInfo_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    timers_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITimerSet>(&context_, "");
    BindStreams("Protocol3");
    remoteDevices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(&context_, "");
    bindings_.Connect("RemoteDevicePreLogoutSignal", fastdelegate::FastDelegate1<unsigned int>(
                                                         this, &CRealtimeStreamPlayerMgr::OnDevicePreLogout));
    bindings_.Connect(
        "RemoteDeviceDisconnectSignal",
        fastdelegate::FastDelegate1<unsigned int>(this, &CRealtimeStreamPlayerMgr::OnDeviceDisconnect));
    if (timers_ && !timers_->AddTimer.empty() && fluencyTimer_ == 0) {
        Partsdeck::ITimerSet::Handler handler(this, &CRealtimeStreamPlayerMgr::OnFluencyTimer);
        fluencyTimer_ = timers_->AddTimer(kFluencyIntervalMs, &handler);
    }
}

void CRealtimeStreamPlayerMgr::OnPluginInitialized() {
    if (!customerInfo_ || customerInfo_->GetNetProtocolType.empty()) {
        return;
    }
    const char* name = customerInfo_->GetNetProtocolType();
    if (name != nullptr && name[0] != '\0') {
        BindStreams(name);
    }
}

void CRealtimeStreamPlayerMgr::BindStreams(const char* protocolName) {
    auto set = Foundation::QueryInterfaceSetOf<Partsdeck::IRealtimeStreamMgrSet>(&context_, protocolName);
    streamSet_ = set ? *set : Partsdeck::IRealtimeStreamMgrSet{};
}

void CRealtimeStreamPlayerMgr::OnCommonComExit() {
    if (fluencyTimer_ != 0 && timers_ && !timers_->KillTimer.empty()) {
        timers_->KillTimer(fluencyTimer_);
    }
    fluencyTimer_ = 0;
}

void CRealtimeStreamPlayerMgr::OnRemoteComExit() {
    encoders_.clear();
    for (auto& [windowId, player] : players_) {
        player->Close();
    }
}

void CRealtimeStreamPlayerMgr::OnDevicePreLogout(unsigned int deviceId) {
    for (auto it = encoders_.begin(); it != encoders_.end();) {
        if (std::get<0>(it->first) != static_cast<int>(deviceId)) {
            ++it;
            continue;
        }
        Json::Value call;
        call["method"] = "devVideoEncode.destroy";
        call["object"] = it->second;
        call["params"] = Json::Value();
        SendDeviceCall(static_cast<int>(deviceId), Foundation::WriteFastJson(call));
        it = encoders_.erase(it);
    }
    ClosePlayersOf(deviceId);
}

// The device is away: its encoders cannot be asked for anything, its players close.
void CRealtimeStreamPlayerMgr::OnDeviceDisconnect(unsigned int deviceId) {
    ClosePlayersOf(deviceId);
}

void CRealtimeStreamPlayerMgr::ClosePlayersOf(unsigned int deviceId) {
    for (auto& [windowId, player] : players_) {
        const int device = static_cast<int>(deviceId);
        if (player->GetDeviceId() == device || player->StartingDeviceId() == device) {
            player->Close();
        }
    }
}

// --- the live road ---

CRealtimeStreamPlayer* CRealtimeStreamPlayerMgr::FindPlayer(int windowId) {
    auto found = players_.find(windowId);
    return found == players_.end() ? nullptr : found->second.get();
}

CRealtimeStreamPlayer* CRealtimeStreamPlayerMgr::PlayerFor(int windowId) {
    if (CRealtimeStreamPlayer* player = FindPlayer(windowId)) {
        return player;
    }
    const int playerId = playerMgr_ && !playerMgr_->AllocatePlayerID.empty()
                             ? playerMgr_->AllocatePlayerID(windowId, kLiveKind)
                             : 0;
    HWND window =
        display_ && !display_->GetWindowHandle.empty() ? display_->GetWindowHandle(windowId) : nullptr;
    HWND overlay = display_ && !display_->GetTransWindowHandle.empty()
                       ? display_->GetTransWindowHandle(windowId)
                       : nullptr;
    auto player =
        std::make_unique<CRealtimeStreamPlayer>(&context_, &streamSet_, playerId, windowId, window, overlay);
    player->SetCloseNotification(
        CRealtimeStreamPlayer::CloseNotification(this, &CRealtimeStreamPlayerMgr::OnPlayerClosed));
    int level = cacheLevel_;
    player->SetCacheLevel(&level);
    CRealtimeStreamPlayer* raw = player.get();
    players_[windowId] = std::move(player);
    if (playerMgr_ && !playerMgr_->SetPlayerCloseHandler.empty()) {
        Partsdeck::IPlayerMgrSet::CloseHandler close(raw, &CRealtimeStreamPlayer::Close);
        playerMgr_->SetPlayerCloseHandler(playerId, &close);
    }
    return raw;
}

CRealtimeStreamPlayer* CRealtimeStreamPlayerMgr::PrepareConnect(int windowId, const StreamKey& key,
                                                                int& refusal) {
    const int deviceId = key.deviceId;
    const int channel = key.channel;
    // The display numbers its windows from 1 and answers -1 for a node or view it lacks (0: no
    // display at all). Such a window gets no player and no device stream.
    if (windowId <= 0) {
        refusal = kNoSuchWindow;
        return nullptr;
    }
    if (playerMgr_ && !playerMgr_->GetActivePlayer.empty()) {
        const int active = playerMgr_->GetActivePlayer(windowId);
        const int live = playerMgr_->GetPlayerID.empty() ? 0 : playerMgr_->GetPlayerID(windowId, kLiveKind);
        if (active > 0 && active != live && !playerMgr_->ClosePlayer.empty()) {
            playerMgr_->ClosePlayer(active);
        }
    }
    CloseOtherWindowOf(key, windowId);
    CRealtimeStreamPlayer* player = PlayerFor(windowId);
    const int playerId = player->GetPlayerId();
    if (playerMgr_ && !playerMgr_->GetDecodeType.empty() && !playerMgr_->GetRenderType.empty()) {
        player->SetDecodeRenderType(playerMgr_->GetDecodeType(), playerMgr_->GetRenderType());
    }
    if (player->IsOpened()) {
        streams_.erase(
            {player->GetDeviceId(), player->GetChannel(), player->GetStreamType(), player->GetProtocol()});
        player->Close();
        if (playerMgr_ && !playerMgr_->RemoveActivePlayer.empty()) {
            playerMgr_->RemoveActivePlayer(windowId);
        }
    }

    char right[32];
    std::snprintf(right, sizeof right, "Monitor_%02d", channel + 1);
    const bool allowed = customerInfo_ && !customerInfo_->HasDeviceAuthority.empty() &&
                         customerInfo_->HasDeviceAuthority(deviceId, right);
    if (!allowed) {
        if (prompts_ && !prompts_->ShowErrorPrompt.empty()) {
            prompts_->ShowErrorPrompt(player->GetDeviceId(), playerId, windowId,
                                      Partsdeck::IPromptDisplaySet::NoPlayRight);
        }
        StoreError("no authority");
        refusal = -2;
        return nullptr;
    }
    player->SetNoWindow(noWindow_);
    return player;
}

void CRealtimeStreamPlayerMgr::CloseOtherWindowOf(const StreamKey& key, int windowId) {
    auto shown = streams_.find(key);
    if (shown == streams_.end() || shown->second == windowId) {
        return;
    }
    if (CRealtimeStreamPlayer* other = FindPlayer(shown->second)) {
        streams_.erase(shown);
        other->Close();
    }
}

int CRealtimeStreamPlayerMgr::FinishConnect(CRealtimeStreamPlayer& player, const StreamKey& key, int result) {
    if (result != 0) {
        StoreError("net error");
        return result;
    }
    streams_[key] = player.GetWindowId();
    return player.GetPlayerId();
}

int CRealtimeStreamPlayerMgr::Connect(int windowId, int deviceId, int channel, int stream, int protocol) {
    const StreamKey key{deviceId, channel, stream, protocol};
    int refusal = 0;
    CRealtimeStreamPlayer* player = PrepareConnect(windowId, key, refusal);
    if (player == nullptr) {
        return refusal;
    }
    return FinishConnect(*player, key, player->Open(deviceId, channel, stream, protocol));
}

void CRealtimeStreamPlayerMgr::ConnectLater(int id, int windowId, int deviceId, int channel, int stream,
                                            int protocol) {
    const StreamKey key{deviceId, channel, stream, protocol};
    int refusal = 0;
    CRealtimeStreamPlayer* player = PrepareConnect(windowId, key, refusal);
    if (player == nullptr) {
        Foundation::SendLaterAnswer(&context_, id, refusal);
        return;
    }
    // The player answers while it lives, and the manager outlives its players.
    player->OpenLater(deviceId, channel, stream, protocol, [this, player, key, id](int result) {
        Foundation::SendLaterAnswer(&context_, id, FinishConnect(*player, key, result));
    });
}

int CRealtimeStreamPlayerMgr::ConnectForView(int deviceId, int nodeIndex, int viewIndex, int channel,
                                             int stream, int protocol) {
    const int windowId = WindowIdOf(nodeIndex, viewIndex);
    const StreamKey key{deviceId, channel, stream, protocol};
    int refusal = 0;
    CRealtimeStreamPlayer* player = PrepareConnect(windowId, key, refusal);
    if (player == nullptr) {
        return refusal;
    }
    // An answer before OpenLater returns (a port that did not open, nothing queued) is the answer of the
    // start that waits.
    auto answered = std::make_shared<std::optional<int>>();
    player->OpenLater(deviceId, channel, stream, protocol,
                      [this, player, key, windowId, answered](int result) {
                          *answered = FinishConnect(*player, key, result);
                          // A start that failed later leaves no player in the window, unless the window
                          // starts anew.
                          if (result != 0 && !player->IsOpened() && player->StartingDeviceId() == 0 &&
                              playerMgr_ && !playerMgr_->RemoveActivePlayer.empty()) {
                              playerMgr_->RemoveActivePlayer(windowId);
                          }
                      });
    if (answered->has_value()) {
        return **answered;
    }
    // The view finds the window's player and its port at once; its pictures come once the stream started.
    if (playerMgr_ && !playerMgr_->SetActivePlayer.empty()) {
        playerMgr_->SetActivePlayer(windowId, player->GetPlayerId());
    }
    return player->GetPlayerId();
}

void CRealtimeStreamPlayerMgr::StoreError(const char* error) {
    if (!errorInfo_ || errorInfo_->SetLastError.empty()) {
        return;
    }
    Json::Value text;
    text["method"] = "ConnectRealVideo";
    text["error"] = error;
    errorInfo_->SetLastError("ConnectRealVideo", Foundation::WriteFastJson(text).c_str());
}

bool CRealtimeStreamPlayerMgr::CloseWindowPlayer(int windowId) {
    CRealtimeStreamPlayer* player = FindPlayer(windowId);
    if (player == nullptr) {
        return false;
    }
    player->Close();
    return true;
}

void CRealtimeStreamPlayerMgr::OnPlayerClosed(int windowId, int deviceId, int channel, int stream,
                                              int protocol) {
    if (playerMgr_ && !playerMgr_->RemoveActivePlayer.empty()) {
        playerMgr_->RemoveActivePlayer(windowId);
    }
    streams_.erase({deviceId, channel, stream, protocol});
}

// --- page methods ---

int CRealtimeStreamPlayerMgr::WindowIdOf(int nodeIndex, int viewIndex) {
    if (!display_ || display_->GetWindowId.empty()) {
        return -1;
    }
    return display_->GetWindowId(nodeIndex, viewIndex);
}

int CRealtimeStreamPlayerMgr::SelectedWindowId() {
    if (!display_ || display_->GetSelectedWindowId.empty()) {
        return 0;
    }
    return display_->GetSelectedWindowId();
}

int CRealtimeStreamPlayerMgr::LastLogin() {
    if (!deviceManager_ || deviceManager_->GetLastLoginResult.empty()) {
        return 0;
    }
    return deviceManager_->GetLastLoginResult();
}

int CRealtimeStreamPlayerMgr::ConnectRealTimeVideoWithPort(int viewIndex, int deviceId, int /*port*/,
                                                           int channel, int stream, int protocol) {
    return ConnectRealTimeVideo(viewIndex, deviceId, channel, stream, protocol);
}

int CRealtimeStreamPlayerMgr::ConnectRealTimeVideo(int viewIndex, int deviceId, int channel, int stream,
                                                   int protocol) {
    return Connect(WindowIdOf(viewIndex, 0), deviceId, channel, stream, protocol);
}

int CRealtimeStreamPlayerMgr::ConnectRealVideo(int deviceId, int nodeIndex, int viewIndex, int channel,
                                               int stream, int protocol) {
    return Connect(WindowIdOf(nodeIndex, viewIndex), deviceId, channel, stream, protocol);
}

int CRealtimeStreamPlayerMgr::ConnectSelected(int channel, int stream, int protocol) {
    return Connect(SelectedWindowId(), LastLogin(), channel, stream, protocol);
}

int CRealtimeStreamPlayerMgr::ConnectNodeOfLastLogin(int nodeIndex, int viewIndex, int channel, int stream,
                                                     int protocol) {
    return Connect(WindowIdOf(nodeIndex, viewIndex), LastLogin(), channel, stream, protocol);
}

int CRealtimeStreamPlayerMgr::ConnectNode(int deviceId, int nodeIndex, int channel, int stream,
                                          int protocol) {
    return Connect(WindowIdOf(nodeIndex, 0), deviceId, channel, stream, protocol);
}

int CRealtimeStreamPlayerMgr::ConnectSelectedOf(int deviceId, int channel, int stream, int protocol) {
    return Connect(SelectedWindowId(), deviceId, channel, stream, protocol);
}

void CRealtimeStreamPlayerMgr::ConnectRealTimeVideoWithPortLater(int viewIndex, int deviceId, int /*port*/,
                                                                 int channel, int stream, int protocol,
                                                                 int id) {
    ConnectRealTimeVideoLater(viewIndex, deviceId, channel, stream, protocol, id);
}

void CRealtimeStreamPlayerMgr::ConnectRealTimeVideoLater(int viewIndex, int deviceId, int channel, int stream,
                                                         int protocol, int id) {
    ConnectLater(id, WindowIdOf(viewIndex, 0), deviceId, channel, stream, protocol);
}

void CRealtimeStreamPlayerMgr::ConnectRealVideoLater(int deviceId, int nodeIndex, int viewIndex, int channel,
                                                     int stream, int protocol, int id) {
    ConnectLater(id, WindowIdOf(nodeIndex, viewIndex), deviceId, channel, stream, protocol);
}

void CRealtimeStreamPlayerMgr::ConnectSelectedLater(int channel, int stream, int protocol, int id) {
    ConnectLater(id, SelectedWindowId(), LastLogin(), channel, stream, protocol);
}

void CRealtimeStreamPlayerMgr::ConnectNodeOfLastLoginLater(int nodeIndex, int viewIndex, int channel,
                                                           int stream, int protocol, int id) {
    ConnectLater(id, WindowIdOf(nodeIndex, viewIndex), LastLogin(), channel, stream, protocol);
}

void CRealtimeStreamPlayerMgr::ConnectNodeLater(int deviceId, int nodeIndex, int channel, int stream,
                                                int protocol, int id) {
    ConnectLater(id, WindowIdOf(nodeIndex, 0), deviceId, channel, stream, protocol);
}

void CRealtimeStreamPlayerMgr::ConnectSelectedOfLater(int deviceId, int channel, int stream, int protocol,
                                                      int id) {
    ConnectLater(id, SelectedWindowId(), deviceId, channel, stream, protocol);
}

bool CRealtimeStreamPlayerMgr::DisConnectRealVideo(int channel) {
    for (const auto& [key, windowId] : streams_) {
        if (key.channel == channel) {
            return CloseWindowPlayer(windowId);
        }
    }
    return false;
}

bool CRealtimeStreamPlayerMgr::DisConnectAllRealVideo() {
    for (auto& [windowId, player] : players_) {
        player->Close();
    }
    streams_.clear();
    return true;
}

void CRealtimeStreamPlayerMgr::ApplyCacheLevel(int level) {
    cacheLevel_ = level;
    for (auto& [windowId, player] : players_) {
        int value = level;
        player->SetCacheLevel(&value);
    }
}

bool CRealtimeStreamPlayerMgr::SetDelayTimeAndLevel(int /*delayTime*/, int /*threshold*/, int level) {
    ApplyCacheLevel(level);
    return true;
}

bool CRealtimeStreamPlayerMgr::AdjustAllFluency(int /*startTime*/, int /*fastTime*/, int level) {
    ApplyCacheLevel(level);
    return true;
}

bool CRealtimeStreamPlayerMgr::SetDelayTime(int level) {
    const char* webType =
        customerInfo_ && !customerInfo_->GetWebType.empty() ? customerInfo_->GetWebType() : nullptr;
    if (webType != nullptr && std::strcmp(webType, "gen4.0") == 0) {
        level = level == 5 ? 0 : (level == 1 ? 2 : 1);
    }
    ApplyCacheLevel(level);
    return true;
}

// --- set slots ---

bool CRealtimeStreamPlayerMgr::DisConnectStream(int deviceId, int channel, int stream, int protocol) {
    auto found = streams_.find({deviceId, channel, stream, protocol});
    if (found == streams_.end()) {
        return false;
    }
    return CloseWindowPlayer(found->second);
}

int CRealtimeStreamPlayerMgr::GetRealVideoChannel(int windowId) {
    CRealtimeStreamPlayer* player = FindPlayer(windowId);
    return player == nullptr ? -1 : player->GetChannel();
}

void CRealtimeStreamPlayerMgr::SetPlayWithoutWindow(int noWindow) {
    noWindow_ = noWindow != 0;
    for (auto& [windowId, player] : players_) {
        player->SetNoWindow(noWindow_);
    }
}

bool CRealtimeStreamPlayerMgr::ReportRealTimeVideoException(unsigned int deviceId, int port, int, int, int,
                                                            int error) {
    Json::Value params;
    params["deviceID"] = deviceId;
    params["port"] = port;
    params["error"] = error;
    // Page event "RealTimeVideoException" {deviceID, port, error}: a live stream of a device broke off.
    Foundation::FirePageEvent(&context_, "RealTimeVideoException", params);
    return true;
}

// --- key frames ---

const char* CRealtimeStreamPlayerMgr::EncoderStreamName(int stream) {
    switch (stream) {
        case 0:
        case 1:
            return "Main";
        case 2:
            return "Extra1";
        case 3:
            return "Extra2";
        case 4:
            return "Extra3";
        default:
            return nullptr;
    }
}

bool CRealtimeStreamPlayerMgr::SendDeviceCall(int deviceId, const std::string& text) {
    std::memset(reply_, 0, sizeof reply_);
    if (!remoteDevices_ || remoteDevices_->TransmitInfoOf.empty()) {
        return false;
    }
    return remoteDevices_->TransmitInfoOf(deviceId, text.c_str(), reply_, static_cast<int>(sizeof reply_) - 1,
                                          kDeviceCallWaitMs);
}

bool CRealtimeStreamPlayerMgr::RequestIFrame(int windowId) {
    CRealtimeStreamPlayer* player = FindPlayer(windowId);
    if (player == nullptr || !player->IsOpened()) {
        return false;
    }
    const int deviceId = player->GetDeviceId();
    const auto key = std::make_tuple(deviceId, player->GetChannel(), player->GetStreamType());
    int instance = 0;
    auto known = encoders_.find(key);
    if (known != encoders_.end()) {
        instance = known->second;
    } else {
        // A stream type without an encoder name has no encoder to ask.
        const char* name = EncoderStreamName(player->GetStreamType());
        if (name == nullptr) {
            return false;
        }
        Json::Value call;
        call["method"] = "devVideoEncode.factory.instance";
        call["params"]["channel"] = player->GetChannel();
        call["params"]["group"] = 0;
        call["params"]["stream"] = name;
        SendDeviceCall(deviceId, Foundation::WriteFastJson(call));
        Json::Value reply;
        if (Foundation::ParseJson(reply_, reply) && reply.isObject() && reply["result"].isIntegral()) {
            instance = reply["result"].asInt();
        }
        if (instance != 0) {
            encoders_[key] = instance;
        }
    }
    if (instance == 0) {
        return false;
    }
    Json::Value call;
    call["method"] = "devVideoEncode.setIFrame";
    call["params"] = Json::Value();
    call["object"] = instance;
    SendDeviceCall(deviceId, Foundation::WriteFastJson(call));
    return true;
}

// --- fluency ---

int CRealtimeStreamPlayerMgr::OnFluencyTimer(uint64_t /*timerId*/) {
    PostWhileAlive(context_.RunTask, alive_, [this] { OnFluencyTick(); });
    return 1;
}

void CRealtimeStreamPlayerMgr::OnFluencyTick() {
    const char* oem = customerInfo_ && !customerInfo_->GetOEM.empty() ? customerInfo_->GetOEM() : nullptr;
    const bool promptsStalls = oem == nullptr || std::strcmp(oem, "Vantor") != 0;
    for (auto& [windowId, player] : players_) {
        int noData = 0;
        int sinceStall = 0;
        int kbps = 0;
        if (!player->GetFluencyState(&noData, &sinceStall, &kbps)) {
            continue;
        }
        if (noData == stallThreshold_ && sinceStall == 0) {
            if (promptsStalls && prompts_ && !prompts_->ShowErrorPrompt.empty()) {
                prompts_->ShowErrorPrompt(player->GetDeviceId(), player->GetPlayerId(), windowId,
                                          Partsdeck::IPromptDisplaySet::ResourcesLimited);
            }
            continue;
        }
        if (noData != 0 || sinceStall != 0) {
            continue;
        }
        int width = 0;
        int height = 0;
        player->GetPictureSize(&width, &height);
        const char* name = deviceManager_ && !deviceManager_->GetExtraInfo.empty()
                               ? deviceManager_->GetExtraInfo(player->GetDeviceId(), player->GetChannel())
                               : "";
        if (prompts_ && !prompts_->ShowStreamInfo.empty()) {
            prompts_->ShowStreamInfo(windowId, name == nullptr ? "" : name, player->GetChannel(),
                                     player->GetStreamType(), kbps, width, height);
        }
    }
}

}  // namespace Avcore
