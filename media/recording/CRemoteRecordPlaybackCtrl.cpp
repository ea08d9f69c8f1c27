#include "media/recording/CRemoteRecordPlaybackCtrl.h"

#include <cstdio>
#include <cstring>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "framework/MethodRegistry.h"
#include "media/core/NamedDevice.h"
#include "media/players/PlayLibrary.h"

namespace Avcore {

namespace {

bool IsJsonInteger(const Json::Value& value) {
    return value.type() == Json::intValue || value.type() == Json::uintValue;
}

int ChannelOf(const Json::Value& value) {
    return value.type() == Json::uintValue ? static_cast<int>(value.asUInt()) : value.asInt();
}

bool TooLong(const char* text, size_t limit) {
    return text != nullptr && std::strlen(text) > limit;
}

}  // namespace

CRemoteRecordPlaybackCtrl::CRemoteRecordPlaybackCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using Handler = fastdelegate::FastDelegate0<>;
    using C = CRemoteRecordPlaybackCtrl;
    bindings_.Connect("ImplComLoaded", Handler(this, &C::OnImplComLoaded));
    bindings_.Connect("PluginInitializedSignal", Handler(this, &C::OnPluginInitialized));
    bindings_.Connect("commonComExitSignal", Handler(this, &C::OnCommonComExit));
    bindings_.Connect("remoteComExitSignal", Handler(this, &C::OnRemoteComExit));
    RegisterMethods();
}

CRemoteRecordPlaybackCtrl::~CRemoteRecordPlaybackCtrl() {
    bindings_.Release();
    // Each player closes itself when it is still open.
    players_.clear();
}

template <auto Body, class... A>
void CRemoteRecordPlaybackCtrl::Later(A... args, int id) {
    later_.Run(id, [&] { return (this->*Body)(args...); });
}

void CRemoteRecordPlaybackCtrl::RegisterMethods() {
    using Foundation::MakeComMethod;
    using C = CRemoteRecordPlaybackCtrl;
    auto add = [this](const char* name, Foundation::IComInterface* method) {
        bindings_.RegisterMethod(name, 0, method);
    };
    // The playbacks answer later: the device stream starts on the device's worker. Their
    // synchronous siblings, registered after them, serve the page host and the older interface,
    // whose calls wait.
    auto later = [this](const char* name, Foundation::IComInterface* method) {
        bindings_.RegisterMethod(name, Foundation::kIdInParamsLevel, method);
    };
    using Text = const char*;
    using Object = const Json::Value&;
    const char* play = "PlaybackRemoteRecord";
    // Page method "PlaybackRemoteRecord" (viewIndex, deviceID, port, fileInfo, locateTime, id): answers later
    // with the same value as without id, once the device stream started or failed (0 also after a close, a
    // logout or a drop meanwhile).
    later(play, MakeComMethod(this, &C::Later<&C::PlayInNodeText, int, int, int, Text, Text>, "viewIndex",
                              "deviceID", "port", "fileInfo", "locateTime", "id"));
    later(play, MakeComMethod(this, &C::Later<&C::PlayInNodeObject, int, int, int, Object, Text>, "viewIndex",
                              "deviceID", "port", "fileInfo", "locateTime", "id"));
    // Page method "PlaybackRemoteRecord" (deviceID, port, fileInfo, locateTime, id): answers later with the
    // same value as without id.
    later(play, MakeComMethod(this, &C::Later<&C::PlaySelectedText, int, int, Text, Text>, "deviceID", "port",
                              "fileInfo", "locateTime", "id"));
    later(play, MakeComMethod(this, &C::Later<&C::PlaySelectedObject, int, int, Object, Text>, "deviceID",
                              "port", "fileInfo", "locateTime", "id"));
    // Page method "PlayBackByRecordFileEx" (fileInfo, locateTime, id): answers later with the same value as
    // without id.
    later("PlayBackByRecordFileEx",
          MakeComMethod(this, &C::Later<&C::PlayRecordText, Text, Text>, "fileInfo", "locateTime", "id"));
    // Page method "PlaybackRemoteRecord" (fileInfo, locateTime, id): answers later with the same value as
    // without id.
    later(play,
          MakeComMethod(this, &C::Later<&C::PlayRecordText, Text, Text>, "fileInfo", "locateTime", "id"));
    later(play,
          MakeComMethod(this, &C::Later<&C::PlayRecordObject, Object, Text>, "fileInfo", "locateTime", "id"));
    // Page method "PlaybackRemoteRecord" (viewIndex, deviceID, fileInfo, locateTime, id): answers later with
    // the same value as without id.
    later(play, MakeComMethod(this, &C::Later<&C::PlayNodeWindowText, int, int, Text, Text>, "viewIndex",
                              "deviceID", "fileInfo", "locateTime", "id"));
    later(play, MakeComMethod(this, &C::Later<&C::PlayNodeWindowObject, int, int, Object, Text>, "viewIndex",
                              "deviceID", "fileInfo", "locateTime", "id"));
    // Page method "PlaybackRemoteRecord" (viewIndex, deviceID, fileInfo, id): answers later with the same
    // value as without id.
    later(play, MakeComMethod(this, &C::Later<&C::PlayTimeSpan, int, int, Text>, "viewIndex", "deviceID",
                              "fileInfo", "id"));

    // Page method "PlaybackRemoteRecord": plays the record fileInfo (a JSON text, or an object in the next
    // row, as the search gave it) of the device deviceID (0: the last login; port is not read) from
    // locateTime in the window of node viewIndex, which it selects; the player ID, or 0 (also for a device
    // not logged in).
    add(play,
        MakeComMethod(this, &C::PlayInNodeText, "viewIndex", "deviceID", "port", "fileInfo", "locateTime"));
    add(play,
        MakeComMethod(this, &C::PlayInNodeObject, "viewIndex", "deviceID", "port", "fileInfo", "locateTime"));
    // Page method "PlaybackRemoteRecord" (deviceID, port, fileInfo, locateTime): the same in the selected
    // window, fileInfo a JSON text or an object (deviceID as above; port is not read).
    add(play, MakeComMethod(this, &C::PlaySelectedText, "deviceID", "port", "fileInfo", "locateTime"));
    add(play, MakeComMethod(this, &C::PlaySelectedObject, "deviceID", "port", "fileInfo", "locateTime"));
    // Page method "PlayBackByRecordFileEx": plays the record fileInfo of the last login from locateTime in
    // the selected window; the player ID, or 0 or a negative code.
    add("PlayBackByRecordFileEx", MakeComMethod(this, &C::PlayRecordText, "fileInfo", "locateTime"));
    // Page method "PlaybackRemoteRecord" (fileInfo, locateTime): the same in the selected window, fileInfo a
    // JSON text or an object.
    add(play, MakeComMethod(this, &C::PlayRecordText, "fileInfo", "locateTime"));
    add(play, MakeComMethod(this, &C::PlayRecordObject, "fileInfo", "locateTime"));
    // Page method "PlaybackRemoteRecord" (viewIndex, deviceID, fileInfo, locateTime): plays from the device
    // deviceID in the window of node viewIndex, which it selects, fileInfo a JSON text or an object; the
    // player ID, or 0.
    add(play, MakeComMethod(this, &C::PlayNodeWindowText, "viewIndex", "deviceID", "fileInfo", "locateTime"));
    add(play,
        MakeComMethod(this, &C::PlayNodeWindowObject, "viewIndex", "deviceID", "fileInfo", "locateTime"));
    // Page method "PlaybackRemoteRecord" (viewIndex, deviceID, fileInfo): plays the span of TimeSpan seconds
    // around the moment UTC of Channel, fileInfo a JSON text with those members, in the window of node
    // viewIndex; the player ID, or -1 (fileInfo too long), -2 (not JSON), -3 (members missing or wrong) or -4
    // (no such channel of deviceID, or it did not play).
    add(play, MakeComMethod(this, &C::PlayTimeSpan, "viewIndex", "deviceID", "fileInfo"));
    // Page method "GetPlayTime": the time the selected window's playback shows, "YYYY-MM-DD hh:mm:ss" with "
    // stop" once it ended; "" when it plays nothing.
    add("GetPlayTime", MakeComMethod(this, &C::GetPlayTime));
    // Page method "GetPlaybackTime": the same as GetPlayTime.
    add("GetPlaybackTime", MakeComMethod(this, &C::GetPlayTime));
    // Page method "setPlayRefWin": plays every playback in step with the one in window nWinID (enable) or
    // each on its own again; true when done.
    add("setPlayRefWin", MakeComMethod(this, &C::SetPlayRefWin, "nWinID", "enable"));
}

// --- signals ---

void CRemoteRecordPlaybackCtrl::OnImplComLoaded() {
    deviceManager_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    remoteDevices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(&context_, "");
    playerMgr_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    prompts_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPromptDisplaySet>(&context_, "");
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    nameFormats_ = Foundation::QueryInterfaceSetOf<Partsdeck::INameFormatConfigMgrSet>(&context_, "");
    CopyStreamSlots();
    // A logout ends the device's playbacks as a loss does.
    for (const char* signal : {"RemoteDeviceDisconnectSignal", "RemoteDevicePreLogoutSignal"}) {
        bindings_.Connect(signal, fastdelegate::FastDelegate1<unsigned int>(
                                      this, &CRemoteRecordPlaybackCtrl::OnDeviceDisconnect));
    }
}

void CRemoteRecordPlaybackCtrl::OnPluginInitialized() {
    CopyStreamSlots();
}

// The playback-stream set of the page's protocol; players made later get these slots.
void CRemoteRecordPlaybackCtrl::CopyStreamSlots() {
    if (!customer_ || customer_->GetNetProtocolType.empty()) {
        return;
    }
    const char* name = customer_->GetNetProtocolType();
    if (name == nullptr || name[0] == '\0') {
        return;
    }
    auto set = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteFileStreamMgrSet>(&context_, name);
    streamSlots_ = set ? *set : Partsdeck::IRemoteFileStreamMgrSet{};
}

void CRemoteRecordPlaybackCtrl::OnRemoteComExit() {
    for (auto& [windowId, player] : players_) {
        player->Close();
    }
}

void CRemoteRecordPlaybackCtrl::OnDeviceDisconnect(unsigned int deviceId) {
    for (auto& [windowId, player] : players_) {
        const bool open = player->IsOpened() && player->GetDeviceId() == deviceId;
        if (open || player->StartingDeviceId() == deviceId) {
            player->Close();
        }
    }
}

// --- the overloads of "PlaybackRemoteRecord" ---

bool CRemoteRecordPlaybackCtrl::ParseRecord(const char* fileInfo, const char* locateTime,
                                            Json::Value& record) {
    if (TooLong(fileInfo, kMaxFileInfoLength) || TooLong(locateTime, kMaxLocateTimeLength)) {
        return false;
    }
    return Foundation::ParseJson(fileInfo == nullptr ? "" : fileInfo, record);
}

void CRemoteRecordPlaybackCtrl::SelectNode(int viewIndex) {
    if (display_ && !display_->SelectVideoWindow.empty()) {
        display_->SelectVideoWindow(viewIndex);
    }
}

int CRemoteRecordPlaybackCtrl::WindowOfNode(int viewIndex) {
    return display_ && !display_->GetWindowId.empty() ? display_->GetWindowId(viewIndex, 0) : 0;
}

int CRemoteRecordPlaybackCtrl::PlayInNodeText(int viewIndex, int deviceID, int, const char* fileInfo,
                                              const char* locateTime) {
    Json::Value record;
    if (!ParseRecord(fileInfo, locateTime, record)) {
        return 0;
    }
    SelectNode(viewIndex);
    return PlayInSelectedWindow(record, locateTime, deviceID);
}

int CRemoteRecordPlaybackCtrl::PlayInNodeObject(int viewIndex, int deviceID, int, const Json::Value& fileInfo,
                                                const char* locateTime) {
    SelectNode(viewIndex);
    return PlayInSelectedWindow(fileInfo, locateTime, deviceID);
}

int CRemoteRecordPlaybackCtrl::PlaySelectedText(int deviceID, int, const char* fileInfo,
                                                const char* locateTime) {
    Json::Value record;
    if (!ParseRecord(fileInfo, locateTime, record)) {
        return 0;
    }
    return PlayInSelectedWindow(record, locateTime, deviceID);
}

int CRemoteRecordPlaybackCtrl::PlaySelectedObject(int deviceID, int, const Json::Value& fileInfo,
                                                  const char* locateTime) {
    return PlayInSelectedWindow(fileInfo, locateTime, deviceID);
}

int CRemoteRecordPlaybackCtrl::PlayRecordText(const char* fileInfo, const char* locateTime) {
    Json::Value record;
    if (!ParseRecord(fileInfo, locateTime, record)) {
        return 0;
    }
    return PlayInSelectedWindow(record, locateTime);
}

int CRemoteRecordPlaybackCtrl::PlayRecordObject(const Json::Value& fileInfo, const char* locateTime) {
    return PlayInSelectedWindow(fileInfo, locateTime);
}

int CRemoteRecordPlaybackCtrl::PlayNodeWindowText(int viewIndex, int deviceID, const char* fileInfo,
                                                  const char* locateTime) {
    Json::Value record;
    if (!ParseRecord(fileInfo, locateTime, record)) {
        return 0;
    }
    SelectNode(viewIndex);
    return OpenInWindow(record, static_cast<unsigned int>(deviceID), WindowOfNode(viewIndex), locateTime);
}

int CRemoteRecordPlaybackCtrl::PlayNodeWindowObject(int viewIndex, int deviceID, const Json::Value& fileInfo,
                                                    const char* locateTime) {
    if (TooLong(locateTime, kMaxLocateTimeLength)) {
        return 0;
    }
    SelectNode(viewIndex);
    const int windowId = WindowOfNode(viewIndex);
    startTexts_[windowId] = locateTime == nullptr ? "" : locateTime;
    return OpenInWindow(fileInfo, static_cast<unsigned int>(deviceID), windowId, locateTime);
}

// A record made from a time and a span around it.
int CRemoteRecordPlaybackCtrl::PlayTimeSpan(int viewIndex, int deviceID, const char* fileInfo) {
    if (fileInfo == nullptr || std::strlen(fileInfo) > kMaxFileInfoLength) {
        return -1;
    }
    Json::Value info;
    if (!Foundation::ParseJson(fileInfo, info)) {
        return -2;
    }
    if (!info.isObject() || !info.isMember("Channel") || !info.isMember("UTC") ||
        !info.isMember("TimeSpan")) {
        return -3;
    }
    const Json::Value& channelValue = info["Channel"];
    const Json::Value& utcValue = info["UTC"];
    const Json::Value& spanValue = info["TimeSpan"];
    if (!channelValue.isIntegral() || !utcValue.isIntegral() || !spanValue.isIntegral()) {
        return -3;
    }
    auto channel = static_cast<int>(channelValue.asLargestUInt());
    const auto utc = static_cast<unsigned int>(utcValue.asLargestUInt());
    const auto span = static_cast<unsigned int>(spanValue.asLargestUInt());
    if (static_cast<int>(span) < 1) {
        return -3;
    }
    const Partsdeck::INameFormatConfigMgrSet* formats = nameFormats_ ? nameFormats_.get() : nullptr;
    const char* base =
        formats != nullptr && !formats->FormatUtcTime.empty() ? formats->FormatUtcTime(utc) : "";
    const int half = static_cast<int>(span / 2);
    auto shifted = [&](int seconds) -> std::string {
        if (formats == nullptr || formats->ShiftTimeText.empty()) {
            return "";
        }
        const char* text = formats->ShiftTimeText(base == nullptr ? "" : base, seconds);
        return text == nullptr ? "" : text;
    };
    const std::string start = shifted(-half);
    const std::string end = shifted(half + 1);
    if (!remoteDevices_ || remoteDevices_->Slot10.empty() || !remoteDevices_->Slot10(deviceID, &channel)) {
        return -4;
    }
    Json::Value record(Json::objectValue);
    record["Channel"] = channel;
    record["QueryID"] = 0u;
    record["FileIndex"] = 0;
    record["DeviceID"] = static_cast<unsigned int>(deviceID);
    record["StartTime"] = start;
    record["EndTime"] = end;
    record["subClassID"] = info.isMember("subClassID") ? info["subClassID"] : Json::Value("");
    SelectNode(viewIndex);
    const int windowId = WindowOfNode(viewIndex);
    auto value = [this, windowId, start](int result) {
        if (result == 0) {
            return -4;
        }
        startTexts_[windowId] = start;
        return result;
    };
    // A later call applies the same to its answer.
    later_.MapValue(value);
    const int result = PlayInSelectedWindow(record, "");
    return later_.Active() ? result : value(result);
}

// --- opening ---

int CRemoteRecordPlaybackCtrl::PlayInSelectedWindow(const Json::Value& fileInfo, const char* locateTime,
                                                    int deviceID) {
    if (!fileInfo.isObject() && !fileInfo.isNull()) {
        return 0;
    }
    const int windowId =
        display_ && !display_->GetSelectedWindowId.empty() ? display_->GetSelectedWindowId() : 0;
    const int device = NamedOrLatestDevice(deviceManager_.get(), deviceID);
    if (device == 0) {
        return 0;
    }
    if (!deviceManager_->Slot5.empty()) {
        deviceManager_->Slot5(device);
    }
    return OpenInWindow(fileInfo, static_cast<unsigned int>(device), windowId, locateTime);
}

bool CRemoteRecordPlaybackCtrl::HasReplayRight(unsigned int deviceId, int channel) {
    char right[32];
    std::snprintf(right, sizeof right, "Replay_%02d", channel + 1);
    return customer_ && !customer_->HasDeviceAuthority.empty() &&
           customer_->HasDeviceAuthority(static_cast<int>(deviceId), right);
}

CRemoteRecordPlayer* CRemoteRecordPlaybackCtrl::FindPlayer(int windowId) {
    auto found = players_.find(windowId);
    return found == players_.end() ? nullptr : found->second.get();
}

CRemoteRecordPlayer& CRemoteRecordPlaybackCtrl::PlayerOfWindow(int windowId) {
    if (CRemoteRecordPlayer* player = FindPlayer(windowId)) {
        return *player;
    }
    const int playerId = playerMgr_ && !playerMgr_->AllocatePlayerID.empty()
                             ? playerMgr_->AllocatePlayerID(windowId, CRemoteRecordPlayer::kKind)
                             : 0;
    HWND window =
        display_ && !display_->GetWindowHandle.empty() ? display_->GetWindowHandle(windowId) : nullptr;
    HWND overlay = display_ && !display_->GetTransWindowHandle.empty()
                       ? display_->GetTransWindowHandle(windowId)
                       : nullptr;
    auto player =
        std::make_unique<CRemoteRecordPlayer>(&context_, streamSlots_, playerId, windowId, window, overlay);
    CRemoteRecordPlayer& made = *player;
    players_[windowId] = std::move(player);
    return made;
}

int CRemoteRecordPlaybackCtrl::OpenInWindow(const Json::Value& fileInfo, unsigned int deviceId, int windowId,
                                            const char* locateTime) {
    const Json::Value& channelValue =
        fileInfo.isObject() ? fileInfo["Channel"] : Json::Value::nullSingleton();
    if (!IsJsonInteger(channelValue)) {
        return 0;
    }
    const int channel = ChannelOf(channelValue);
    if (!HasReplayRight(deviceId, channel)) {
        if (prompts_ && !prompts_->ShowErrorPrompt.empty()) {
            prompts_->ShowErrorPrompt(static_cast<int>(deviceId), 0, windowId,
                                      Partsdeck::IPromptDisplaySet::NoPlayRight);
        }
        return 0;
    }
    CRemoteRecordPlayer* existing = FindPlayer(windowId);
    const int ownId = existing != nullptr ? existing->GetPlayerId() : 0;
    const int active =
        playerMgr_ && !playerMgr_->GetActivePlayer.empty() ? playerMgr_->GetActivePlayer(windowId) : 0;
    if (active > 0 && active != ownId && !playerMgr_->ClosePlayer.empty()) {
        playerMgr_->ClosePlayer(active);
    }
    CRemoteRecordPlayer& player = PlayerOfWindow(windowId);
    if (playerMgr_ && !playerMgr_->GetDecodeType.empty() && !playerMgr_->GetRenderType.empty()) {
        player.SetDecodeRenderType(playerMgr_->GetDecodeType(), playerMgr_->GetRenderType());
    }
    if (!later_.Active()) {
        return player.Open(deviceId, fileInfo, locateTime) ? player.GetPlayerId() : 0;
    }
    // The player answers while it lives.
    player.OpenLater(
        deviceId, fileInfo, locateTime,
        [answer = later_.Defer(), playerId = player.GetPlayerId()](bool ok) { answer(ok ? playerId : 0); });
    return 0;
}

// --- play time ---

const char* CRemoteRecordPlaybackCtrl::GetPlayTime() {
    const int windowId =
        display_ && !display_->GetSelectedWindowId.empty() ? display_->GetSelectedWindowId() : 0;
    CRemoteRecordPlayer* player = FindPlayer(windowId);
    if (player == nullptr || !player->IsOpened()) {
        timeText_.clear();
        return timeText_.c_str();
    }
    int32_t time[6] = {};
    const int query = player->QueryStreamInfo(time);
    auto start = startTexts_.find(windowId);
    // Before the first picture the window shows the time it was asked to start at, an empty one too.
    if (query == 1 && start != startTexts_.end()) {
        timeText_ = start->second;
    } else {
        char text[64];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time[0], time[1], time[2], time[3],
                      time[4], time[5]);
        timeText_ = text;
    }
    if (player->HasEnded() || query == 2) {
        timeText_ += " stop";
    }
    return timeText_.c_str();
}

// --- play group ---

bool CRemoteRecordPlaybackCtrl::SetPlayRefWin(int nWinID, bool enable) {
    if (!enable) {
        return ClosePlayGroup();
    }
    if (playGroup_ == 0) {
        return OpenPlayGroup(nWinID);
    }
    referenceWindow_ = nWinID;
    if (CRemoteRecordPlayer* reference = FindPlayer(nWinID)) {
        Reel::SetPlayGroupBaseChannel(&context_, reference->GetPort());
        if (playerMgr_ && !playerMgr_->SetPlayGroupBasePlayer.empty()) {
            playerMgr_->SetPlayGroupBasePlayer(reference->GetPlayerId());
        }
    }
    return true;
}

bool CRemoteRecordPlaybackCtrl::OpenPlayGroup(int nWinID) {
    const int group = Reel::OpenPlayGroup(&context_);
    if (group == 0) {
        return false;
    }
    const bool withManager = static_cast<bool>(playerMgr_);
    if (withManager && !playerMgr_->SetPlayGroup.empty()) {
        playerMgr_->SetPlayGroup(group);
    }
    CRemoteRecordPlayer* reference = FindPlayer(nWinID);
    for (auto& [windowId, player] : players_) {
        if (player->GetPlayState() == CRemoteRecordPlayer::Closed) {
            continue;
        }
        const int port = player->GetPort();
        if (Reel::AddToPlayGroup(&context_, group, port) == 0) {
            Reel::ClosePlayGroup(&context_, group);
            if (withManager && !playerMgr_->SetPlayGroup.empty()) {
                playerMgr_->SetPlayGroup(0);
            }
            return false;
        }
        if (player.get() == reference) {
            Reel::SetPlayGroupBaseChannel(&context_, port);
        }
    }
    playGroup_ = group;
    referenceWindow_ = nWinID;
    // The player manager knows the group's base by its player id.
    if (withManager && !playerMgr_->SetPlayGroupBasePlayer.empty()) {
        playerMgr_->SetPlayGroupBasePlayer(reference != nullptr ? reference->GetPlayerId() : 0);
    }
    return true;
}

bool CRemoteRecordPlaybackCtrl::ClosePlayGroup() {
    if (playGroup_ == 0) {
        return true;
    }
    if (Reel::ClosePlayGroup(&context_, playGroup_) == 0) {
        return false;
    }
    if (playerMgr_ && !playerMgr_->SetPlayGroup.empty()) {
        playerMgr_->SetPlayGroup(0);
    }
    playGroup_ = 0;
    referenceWindow_ = -1;
    return true;
}

}  // namespace Avcore
