#include "media/players/CSplitModeCtrl.h"

#include <cstring>
#include <string>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "media/core/OverlayDrawer.h"
#include "media/players/CSplitModeFactory.h"

namespace Avcore {

namespace {

bool IsEmpty(const char* text) {
    return text == nullptr || *text == '\0';
}

}  // namespace

CSplitModeCtrl::CSplitModeCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using Foundation::MakeComMethod;
    using C = CSplitModeCtrl;
    bindings_.RegisterSignal("multiScreenDiaplayCreatedSignal", &createdSignal_);
    bindings_.Connect("localFuncOPExitSignal", fastdelegate::FastDelegate0<>(this, &C::OnLocalFuncExit));
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
    auto add = [this](const char* name, Foundation::IComInterface* method) {
        bindings_.RegisterMethod(name, 0, method);
    };
    // Page method "SetShowMultiScreenMode": splits the selected window's video into the named split mode, param (a JSON list) its layout, the mode's own when empty; false for an unknown mode or when the window plays nothing. The mode ends with the window's video; the window it leaves shows its whole picture again.
    add("SetShowMultiScreenMode", MakeComMethod(this, &C::SetShowMultiScreenModeWithParam, "mode", "param"));
    // Page method "SetShowMultiScreenMode" (mode): the same in the mode's own layout.
    add("SetShowMultiScreenMode", MakeComMethod(this, &C::SetShowMultiScreenMode, "mode"));
    // Page method "SetRuleTrackAlarm": the alarm of rule shown on the tracks of the window winID on or off; false for an empty rule.
    add("SetRuleTrackAlarm", MakeComMethod(this, &C::SetRuleTrackAlarmOfWindow, "winID", "rule", "enable"));
    // Page method "SetRuleTrackAlarm" (rule, enable): the same on the tracks of the selected window.
    add("SetRuleTrackAlarm", MakeComMethod(this, &C::SetRuleTrackAlarm, "rule", "enable"));
    // Page method "SetTrackTime": the shortest and longest time (seconds) a split view follows a track; false without a split mode.
    add("SetTrackTime", MakeComMethod(this, &C::SetTrackTime, "minTime", "maxTime"));
    // Page method "EnableOperation": the mouse acts in the split views (enable) or not; false without a split mode.
    add("EnableOperation", MakeComMethod(this, &C::EnableOperation, "enable"));
    // Page method "SetMultiScreenTrackMode": how the split views follow tracks (mode); false without a split mode.
    add("SetMultiScreenTrackMode", MakeComMethod(this, &C::SetMultiScreenTrackMode, "mode"));
}

CSplitModeCtrl::~CSplitModeCtrl() {
    bindings_.Release();
}

void CSplitModeCtrl::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    playerMgr_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    bindings_.Connect("IvsDrawOpen", fastdelegate::FastDelegate2<int, bool>(this, &CSplitModeCtrl::OnIvsDrawOpen));
    bindings_.Connect("videoPlayWinRegionChangeSignal",
                      fastdelegate::FastDelegate2<int, const wpRect&>(this, &CSplitModeCtrl::OnWindowRegionChanged));
}

int CSplitModeCtrl::SelectedWindow() const {
    return display_ && !display_->GetSelectedWindowId.empty() ? display_->GetSelectedWindowId() : -1;
}

int CSplitModeCtrl::ActivePlayer(int windowId) const {
    return playerMgr_ && !playerMgr_->GetActivePlayer.empty() ? playerMgr_->GetActivePlayer(windowId) : 0;
}

int CSplitModeCtrl::PortOf(int playerId) const {
    return playerMgr_ && !playerMgr_->GetPlayPort.empty() ? playerMgr_->GetPlayPort(playerId) : -1;
}

wpRect CSplitModeCtrl::WindowRect(int windowId) const {
    return display_ && !display_->GetWindowDisplayRect.empty() ? display_->GetWindowDisplayRect(windowId)
                                                               : wpRect{0, 0, 0, 0};
}

Partsdeck::IPlayerMgrSet::StatusHandler CSplitModeCtrl::StatusHandler() {
    return Partsdeck::IPlayerMgrSet::StatusHandler(this, &CSplitModeCtrl::OnPlayerStatus);
}

ISplitMode* CSplitModeCtrl::TakeMode() {
    ISplitMode* mode = mode_;
    mode_ = nullptr;
    if (mode != nullptr && playerMgr_ && !playerMgr_->DisconnectPlayerStatus.empty()) {
        playerMgr_->DisconnectPlayerStatus(mode->PlayerId(), StatusHandler());
    }
    return mode;
}

// The mode goes first, so no region of its own follows the whole picture.
void CSplitModeCtrl::ReleaseMode() {
    ISplitMode* mode = TakeMode();
    if (mode == nullptr) {
        return;
    }
    const int windowId = mode->WindowId();
    const int playerId = mode->PlayerId();
    mode->Release();
    if (ActivePlayer(windowId) == playerId) {
        MakeWhole(windowId, playerId);
    }
}

void CSplitModeCtrl::MakeWhole(int windowId, int playerId) {
    ISplitMode* original = CSplitModeFactory().Create("Original", &context_, windowId, playerId);
    if (original == nullptr) {
        return;
    }
    original->Apply();
    original->Release();
}

// The player's port is still open while its end is told, but it is closing: the mode goes without
// a word to it.
bool CSplitModeCtrl::OnPlayerStatus(int /*windowId*/, int playerId,
                                    Partsdeck::IPlayerMgrSet::PlayerStatus status,
                                    Partsdeck::IPlayerMgrSet::PlayingSubState /*subState*/) {
    if (status != Partsdeck::IPlayerMgrSet::PlayerClosed || mode_ == nullptr ||
        mode_->PlayerId() != playerId) {
        return true;
    }
    TakeMode()->Release();
    return true;
}

ISplitMode* CSplitModeCtrl::Replace(const char* mode, int windowId, int playerId) {
    ReleaseMode();
    ISplitMode* made = CSplitModeFactory().Create(mode, &context_, windowId, playerId);
    if (made != nullptr && playerMgr_ && !playerMgr_->ConnectPlayerStatus.empty()) {
        playerMgr_->ConnectPlayerStatus(playerId, StatusHandler());
    }
    return made;
}

bool CSplitModeCtrl::SetShowMultiScreenMode(const char* mode) {
    const int windowId = SelectedWindow();
    if (IsEmpty(mode)) {
        return false;
    }
    const int player = ActivePlayer(windowId);
    if (player <= 0) {
        return false;
    }
    mode_ = Replace(mode, windowId, player);
    if (mode_ == nullptr) {
        return false;
    }
    std::string name(mode);
    createdSignal_.Emit(windowId, name.data());
    return mode_->Apply();
}

// A "param" that is no JSON array makes the mode again, with its default layout.
bool CSplitModeCtrl::SetShowMultiScreenModeWithParam(const char* mode, const char* param) {
    const int windowId = SelectedWindow();
    if (IsEmpty(param)) {
        return SetShowMultiScreenMode(mode);
    }
    if (IsEmpty(mode)) {
        return false;
    }
    const int player = ActivePlayer(windowId);
    if (player <= 0) {
        return false;
    }
    mode_ = Replace(mode, windowId, player);
    if (mode_ == nullptr) {
        return false;
    }
    Json::Value layout;
    if (!Foundation::ParseJson(param, layout) || !layout.isArray()) {
        // Never applied, so the picture is as the previous mode's release left it.
        TakeMode()->Release();
        return SetShowMultiScreenMode(mode);
    }
    std::string name(mode);
    createdSignal_.Emit(windowId, name.data());
    return mode_->ApplyParam(layout);
}

bool CSplitModeCtrl::SetRuleTrackAlarm(const char* rule, bool enable) {
    return SetRuleTrackAlarmOfWindow(SelectedWindow(), rule, enable);
}

bool CSplitModeCtrl::SetRuleTrackAlarmOfWindow(int winID, const char* rule, bool enable) {
    if (IsEmpty(rule)) {
        return false;
    }
    ruleAlarms_[rule] = enable;
    Sketch::SetRuleTrackAlarm(&context_, PortOf(ActivePlayer(winID)), rule, enable ? 1 : 0);
    return true;
}

bool CSplitModeCtrl::SetTrackTime(int minTime, int maxTime) {
    if (mode_ == nullptr) {
        return false;
    }
    mode_->SetTrackTime(minTime, maxTime);
    return true;
}

bool CSplitModeCtrl::EnableOperation(bool enable) {
    if (mode_ == nullptr) {
        return false;
    }
    mode_->EnableOperation(enable);
    return true;
}

bool CSplitModeCtrl::SetMultiScreenTrackMode(int mode) {
    if (mode_ == nullptr) {
        return false;
    }
    mode_->SetTrackMode(mode);
    return true;
}

void CSplitModeCtrl::OnIvsDrawOpen(int playerId, bool open) {
    if (!open) {
        return;
    }
    const int windowId =
        playerMgr_ && !playerMgr_->GetNodeOfPlayer.empty() ? playerMgr_->GetNodeOfPlayer(playerId) : -1;
    if (mode_ != nullptr) {
        mode_->OnWindowRegion(windowId, WindowRect(windowId));
    }
    const int port = PortOf(playerId);
    for (const auto& [rule, flag] : ruleAlarms_) {
        Sketch::SetRuleTrackAlarm(&context_, port, rule.c_str(), flag ? 1 : 0);
    }
}

void CSplitModeCtrl::OnWindowRegionChanged(int windowId, const wpRect& rect) {
    if (mode_ != nullptr) {
        mode_->OnWindowRegion(windowId, rect);
    }
}

// The region signal goes; the mode and the rule flags with it.
void CSplitModeCtrl::OnLocalFuncExit() {
    Foundation::DisconnectHostSignal(
        &context_, "videoPlayWinRegionChangeSignal",
        fastdelegate::FastDelegate2<int, const wpRect&>(this, &CSplitModeCtrl::OnWindowRegionChanged));
    ReleaseMode();
    ruleAlarms_.clear();
}

}  // namespace Avcore
