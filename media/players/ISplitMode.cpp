/*
 * Keeps for the split modes a copy of the component context and the player manager set queried
 * through that copy, from which a mode reads its player's port and picture size.
 */
#include "media/players/ISplitMode.h"

#include "framework/ComponentHelpers.h"

namespace Avcore {

ISplitMode::ISplitMode(const ComponentContext* context, int windowId, int playerId)
    : windowId_(windowId), playerId_(playerId) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    playerMgr_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
}

ISplitMode::~ISplitMode() = default;

int ISplitMode::Port() const {
    return playerMgr_ && !playerMgr_->GetPlayPort.empty() ? playerMgr_->GetPlayPort(playerId_) : -1;
}

bool ISplitMode::PictureSize(int& width, int& height) const {
    // Zeroed first, so a missing manager or empty slot leaves 0 by 0 instead of the caller's old
    // values.
    width = 0;
    height = 0;
    if (!playerMgr_ || playerMgr_->GetPictureSize.empty()) {
        return false;
    }
    playerMgr_->GetPictureSize(playerId_, &width, &height);
    return width > 0 && height > 0;
}

}  // namespace Avcore
