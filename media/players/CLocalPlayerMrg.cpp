#include "media/players/CLocalPlayerMrg.h"

#include <json/json.h>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "interfaces/ILocalPlayMrgSet.h"

namespace Avcore {

namespace {

constexpr const char* kLocalKind = "locolRecord";
constexpr uint64_t kTickIntervalMs = 1000;

}  // namespace

CLocalPlayerMrg::CLocalPlayerMrg(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CLocalPlayerMrg;
    using Handler = fastdelegate::FastDelegate0<>;
    tick_.bind(this, &C::OnTick);
    bindings_.Connect("ImplComLoaded", Handler(this, &C::OnImplComLoaded));
    bindings_.Connect("InterfaceInstantiationSignal", Handler(this, &C::OnInterfaceInstantiation));
    bindings_.Connect("commonComExitSignal", Handler(this, &C::OnCommonComExit));
    using Foundation::MakeComMethod;
    // Page method "PlayLocalFile": plays the recording filePath on this computer in the selected window (its live video or playback gives way); progress comes as "ReturnLocalState"; false when the file cannot be opened or lies outside the page folders.
    bindings_.RegisterMethod("PlayLocalFile", 0, MakeComMethod(this, &C::PagePlayLocalFile, "filePath"));
    // Page method "StopLocalFile": stops the file playing in the selected window; true when one was closed.
    bindings_.RegisterMethod("StopLocalFile", 0, MakeComMethod(this, &C::StopLocalFile));
    // Page method "PauseLocalFile": pauses the file playing in the selected window; true when done.
    bindings_.RegisterMethod("PauseLocalFile", 0, MakeComMethod(this, &C::PauseLocalFile));
    // Page method "ResumeLocalFile": resumes the file playing in the selected window; true when done.
    bindings_.RegisterMethod("ResumeLocalFile", 0, MakeComMethod(this, &C::ResumeLocalFile));
    // Page method "FastLocalFile": the file in the selected window one speed step faster; false at the fastest.
    bindings_.RegisterMethod("FastLocalFile", 0, MakeComMethod(this, &C::FastLocalFile));
    // Page method "SlowLocalFile": the file in the selected window one speed step slower; false at the slowest.
    bindings_.RegisterMethod("SlowLocalFile", 0, MakeComMethod(this, &C::SlowLocalFile));
    // Page method "SingleFrameLocalFile": the file in the selected window one frame forward; true when stepped.
    bindings_.RegisterMethod("SingleFrameLocalFile", 0, MakeComMethod(this, &C::SingleFrameLocalFile));
    // Page method "SetLocalPlayTime": the file in the selected window jumps to offset of total (the position on a bar of that length); true when done.
    bindings_.RegisterMethod("SetLocalPlayTime", 0,
                             MakeComMethod(this, &C::SetLocalPlayTime, "offset", "total"));
}

CLocalPlayerMrg::~CLocalPlayerMrg() {
    alive_->store(false);
    bindings_.Release();
    // The players go without telling anyone; their ports are given back so that no library
    // callback reaches a player that is gone.
    players_.clear();
    retired_.clear();
    timers_.reset();
    display_.reset();
    playerMgr_.reset();
}

void CLocalPlayerMrg::OnImplComLoaded() {
    playerMgr_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    timers_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITimerSet>(&context_, "");
}

void CLocalPlayerMrg::OnInterfaceInstantiation() {
    using C = CLocalPlayerMrg;
    if (auto set = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalPlayMrgSet>(&context_, "")) {
        set->PlayLocalFile.bind(this, &C::PlayLocalFile);
        set->StopLocalFile.bind(this, &C::StopLocalFile);
        set->PauseLocalFile.bind(this, &C::PauseLocalFile);
        set->ResumeLocalFile.bind(this, &C::ResumeLocalFile);
        set->FastLocalFile.bind(this, &C::FastLocalFile);
        set->SlowLocalFile.bind(this, &C::SlowLocalFile);
        set->SetLocalPlayTime.bind(this, &C::SetLocalPlayTime);
    }
}

void CLocalPlayerMrg::OnCommonComExit() {
    StopLocalFile();
    if (timerId_ != 0) {
        if (timers_ && !timers_->KillTimer.empty()) {
            timers_->KillTimer(timerId_);
        }
        timerId_ = 0;
    }
}

CLocalPlayer* CLocalPlayerMrg::SelectedPlayer() {
    if (!display_ || display_->GetSelectedWindowId.empty()) {
        return nullptr;
    }
    auto found = players_.find(display_->GetSelectedWindowId());
    return found == players_.end() ? nullptr : found->second.get();
}

int CLocalPlayerMrg::NodeIndexOf(int windowId) {
    return display_ && !display_->GetNodeIndexOfWindow.empty() ? display_->GetNodeIndexOfWindow(windowId)
                                                               : -1;
}

void CLocalPlayerMrg::FireStateChanged(int windowId, int state) {
    Json::Value params;
    params["channel"] = 0;
    params["state"] = state;
    params["nodeIndex"] = NodeIndexOf(windowId);
    params["streamtype"] = -1;
    // Page event "StateChanged" {channel, streamtype, state}: a window's player changed state (1 first picture shown, 0 closed, 2 the device refused the stream); with winID for live video, nodeIndex for a file (channel 0, streamtype -1).
    Foundation::FirePageEvent(&context_, "StateChanged", params);
}

void CLocalPlayerMrg::OnPlayerClosed(int windowId) {
    if (playerMgr_ && !playerMgr_->RemoveActivePlayer.empty()) {
        playerMgr_->RemoveActivePlayer(windowId);
    }
}

void CLocalPlayerMrg::OnPlayerState(int windowId, int playTime, int totalTime, int open) {
    Json::Value params;
    params["playTime"] = playTime;
    params["totalTime"] = totalTime;
    params["nodeIndex"] = NodeIndexOf(windowId);
    params["open"] = open;
    // Page event "ReturnLocalState" {playTime, totalTime, nodeIndex, open}: the played and whole time (seconds) of the file in a window, every moment while it plays.
    Foundation::FirePageEvent(&context_, "ReturnLocalState", params);
}

CLocalPlayer* CLocalPlayerMrg::MakePlayer(int windowId) {
    const int playerId = playerMgr_ && !playerMgr_->AllocatePlayerID.empty()
                             ? playerMgr_->AllocatePlayerID(windowId, kLocalKind)
                             : 0;
    HWND window =
        display_ && !display_->GetWindowHandle.empty() ? display_->GetWindowHandle(windowId) : nullptr;
    auto player = std::make_unique<CLocalPlayer>(&context_, playerId, windowId, window);
    player->SetClosedDelegate(CLocalPlayer::ClosedDelegate(this, &CLocalPlayerMrg::OnPlayerClosed));
    player->SetStateDelegate(CLocalPlayer::StateDelegate(this, &CLocalPlayerMrg::OnPlayerState));
    if (playerMgr_ && !playerMgr_->SetPlayerCloseHandler.empty()) {
        Partsdeck::IPlayerMgrSet::CloseHandler close(player.get(), &CLocalPlayer::Close);
        playerMgr_->SetPlayerCloseHandler(playerId, &close);
    }
    // The new player has taken over every delegate the manager held of the old one.
    retired_.erase(windowId);
    CLocalPlayer* made = player.get();
    players_[windowId] = std::move(player);
    return made;
}

bool CLocalPlayerMrg::PagePlayLocalFile(const Foundation::ReadPath& filePath) {
    return filePath && PlayLocalFile(filePath.c_str());
}

bool CLocalPlayerMrg::PlayLocalFile(const char* filePath) {
    const int windowId =
        display_ && !display_->GetSelectedWindowId.empty() ? display_->GetSelectedWindowId() : 0;
    if (windowId == 0 || filePath == nullptr || *filePath == '\0') {
        return false;
    }
    StopLocalFile();
    CloseOtherPlayer(windowId);
    auto found = players_.find(windowId);
    CLocalPlayer* player = found == players_.end() ? MakePlayer(windowId) : found->second.get();
    if (playerMgr_ && !playerMgr_->GetDecodeType.empty() && !playerMgr_->GetRenderType.empty()) {
        player->SetDecodeRenderType(playerMgr_->GetDecodeType(), playerMgr_->GetRenderType());
    }
    if (!player->Open(filePath)) {
        return false;
    }
    FireStateChanged(windowId, 1);
    if (timerId_ == 0 && timers_ && !timers_->AddTimer.empty()) {
        timerId_ = timers_->AddTimer(kTickIntervalMs, &tick_);
    }
    return true;
}

// Live video or a playback in the window gives way to the file, as a live connect closes the other
// players of its window.
void CLocalPlayerMrg::CloseOtherPlayer(int windowId) {
    if (!playerMgr_ || playerMgr_->GetActivePlayer.empty() || playerMgr_->ClosePlayer.empty()) {
        return;
    }
    const int active = playerMgr_->GetActivePlayer(windowId);
    const int local = playerMgr_->GetPlayerID.empty() ? 0 : playerMgr_->GetPlayerID(windowId, kLocalKind);
    if (active > 0 && active != local) {
        playerMgr_->ClosePlayer(active);
    }
}

bool CLocalPlayerMrg::StopLocalFile() {
    const int windowId =
        display_ && !display_->GetSelectedWindowId.empty() ? display_->GetSelectedWindowId() : 0;
    auto found = players_.find(windowId);
    if (found == players_.end()) {
        return false;
    }
    const bool closed = found->second->Close();
    retired_[windowId] = std::move(found->second);
    players_.erase(found);
    if (display_ && !display_->SetWindowPictureVisible.empty()) {
        display_->SetWindowPictureVisible(windowId, true);
    }
    FireStateChanged(windowId, 0);
    return closed;
}

bool CLocalPlayerMrg::PauseLocalFile() {
    CLocalPlayer* player = SelectedPlayer();
    return player != nullptr && player->Pause();
}

bool CLocalPlayerMrg::ResumeLocalFile() {
    CLocalPlayer* player = SelectedPlayer();
    return player != nullptr && player->Resume();
}

bool CLocalPlayerMrg::FastLocalFile() {
    CLocalPlayer* player = SelectedPlayer();
    return player != nullptr && player->Fast();
}

bool CLocalPlayerMrg::SlowLocalFile() {
    CLocalPlayer* player = SelectedPlayer();
    return player != nullptr && player->Slow();
}

bool CLocalPlayerMrg::SingleFrameLocalFile() {
    CLocalPlayer* player = SelectedPlayer();
    return player != nullptr && player->SingleFrame();
}

bool CLocalPlayerMrg::SetLocalPlayTime(int offset, int total) {
    CLocalPlayer* player = SelectedPlayer();
    return player != nullptr && player->SetPlayTime(offset, total);
}

// On the timer's thread: the players are the component thread's, so the report is made there.
int CLocalPlayerMrg::OnTick(uint64_t /*timerId*/) {
    RunOrPostWhileAlive(&context_, alive_, [this] { ReportPosition(); });
    return 1;
}

void CLocalPlayerMrg::ReportPosition() {
    CLocalPlayer* player = SelectedPlayer();
    if (player == nullptr || player->GetState() == CLocalPlayer::Closed) {
        return;
    }
    const int playTime = player->GetPlayedTime() / 1000 + 1;
    const int total = player->GetFileTime();
    if (total != 0 && total != -1 && playTime < total) {
        OnPlayerState(player->GetWindowId(), playTime, total, 1);
        int width = 0;
        int height = 0;
        player->GetPictureSize(&width, &height);
    }
}

}  // namespace Avcore
