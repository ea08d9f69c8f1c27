#include "media/calibration/CFocusAssistCtrl.h"

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"

namespace Avcore {

CFocusAssistCtrl::CFocusAssistCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CFocusAssistCtrl;
    // Page method "SetAFEnable": the focus aid (the focus values the stream carries) drawn over the selected window, or not; true for any window, also one that plays nothing (nothing is drawn there).
    bindings_.RegisterMethod("SetAFEnable", 0, Foundation::MakeComMethod(this, &C::SetAFEnable, "enable"));
    // Page method "SetAFEnable" (viewIndex, enable): the same over the window of node viewIndex (its first view) instead of the selected one.
    bindings_.RegisterMethod("SetAFEnable", 0,
                             Foundation::MakeComMethod(this, &C::SetAFEnableOfView, "viewIndex", "enable"));
    bindings_.Connect("localFuncOPExitSignal", fastdelegate::FastDelegate0<>(this, &C::OnLocalFuncOPExit));
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
}

CFocusAssistCtrl::~CFocusAssistCtrl() {
    bindings_.Release();
    // Each overlay leaves its player and timer before it goes.
    overlays_.clear();
}

void CFocusAssistCtrl::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    if (players_ && !players_->ConnectAllPlayerStatus.empty()) {
        players_->ConnectAllPlayerStatus(
            Partsdeck::IPlayerMgrSet::StatusHandler(this, &CFocusAssistCtrl::OnPlayerStatus));
    }
}

void CFocusAssistCtrl::OnLocalFuncOPExit() {
    for (auto& entry : overlays_) {
        entry.second->Enable(false);
    }
}

bool CFocusAssistCtrl::SetAFEnable(bool enable) {
    const int node = display_ && !display_->GetSelectedWindowId.empty() ? display_->GetSelectedWindowId() : 0;
    return SwitchNode(node, enable);
}

bool CFocusAssistCtrl::SetAFEnableOfView(int viewIndex, bool enable) {
    const int node = display_ && !display_->GetWindowId.empty() ? display_->GetWindowId(viewIndex, 0) : 0;
    return SwitchNode(node, enable);
}

bool CFocusAssistCtrl::SwitchNode(int node, bool enable) {
    const int playerId = players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(node) : 0;
    std::unique_ptr<CFocusAssistOverlay>& overlay = overlays_[playerId];
    if (!overlay) {
        overlay = std::make_unique<CFocusAssistOverlay>(&context_, node, playerId);
        overlay->SetLabels("AF Max", "AF Peak");
    }
    overlay->Enable(enable);
    return true;
}

CFocusAssistOverlay* CFocusAssistCtrl::OverlayOf(int playerId) const {
    auto found = overlays_.find(playerId);
    return found == overlays_.end() ? nullptr : found->second.get();
}

bool CFocusAssistCtrl::OnPlayerStatus(int, int playerId, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                                      Partsdeck::IPlayerMgrSet::PlayingSubState) {
    if (status == Partsdeck::IPlayerMgrSet::PlayerClosed) {
        if (CFocusAssistOverlay* overlay = OverlayOf(playerId)) {
            overlay->Reset();
        }
    }
    return true;
}

}  // namespace Avcore
