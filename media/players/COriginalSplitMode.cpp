/*
 * Puts a window back to the unsplit picture and keeps the display region in step with the window.
 * Apply() finds the active player's port, asks the play library for mode 0 and then passes the
 * window on through OnWindowRegion(), which the mode also offers for later window changes.
 */
#include "media/players/COriginalSplitMode.h"

#include "framework/ComponentHelpers.h"
#include "media/core/OverlayDrawer.h"
#include "media/players/PlayLibrary.h"

namespace Avcore {

COriginalSplitMode::COriginalSplitMode(const ComponentContext* context, int windowId, int playerId)
    : ISplitMode(context, windowId, playerId) {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
}

bool COriginalSplitMode::Apply() {
    const int player =
        playerMgr_ && !playerMgr_->GetActivePlayer.empty() ? playerMgr_->GetActivePlayer(windowId_) : -1;
    // Without a player manager or an active player there is no port to work on, so nothing is
    // changed.
    if (player < 0) {
        return false;
    }
    const int port = playerMgr_->GetPlayPort.empty() ? -1 : playerMgr_->GetPlayPort(player);
    const bool split = Reel::SplitProc(&context_, port, 0) != 0;
    if (split) {
        Sketch::SetShowTrackType(&context_, port, 0);
    }
    const wpRect window =
        display_ && !display_->GetWindowDisplayRect.empty() ? display_->GetWindowDisplayRect(windowId_) : wpRect{};
    // The region is sent even when the split was refused; the result still tells of the split
    // alone.
    OnWindowRegion(windowId_, window);
    return split;
}

bool COriginalSplitMode::ApplyParam(const Json::Value& /*param*/) {
    return Apply();
}

void COriginalSplitMode::Release() {
    // The object must come from new, and the caller must not touch it afterwards.
    delete this;
}

void COriginalSplitMode::OnWindowRegion(int windowId, const wpRect& /*rect*/) {
    if (windowId != windowId_ || !display_ || display_->GetWindowDisplayRect.empty()) {
        return;
    }
    // The rectangle is read afresh from the display, so the one passed in has no effect.
    const wpRect r = display_->GetWindowDisplayRect(windowId_);
    const int region[4] = {static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
                           static_cast<int>(r.bottom)};
    Sketch::SetIVSDisplayRegion(&context_, Port(), region, 1);
}

}  // namespace Avcore
