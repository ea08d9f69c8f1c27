/*
 * Routes segment requests to the player of a window. OpenSegment takes the selected window, closes
 * its active player, then finds or makes the segment player and starts it. The player and display
 * interfaces are fetched on ImplComLoaded; until then each use falls back to a default, such as
 * window 0 or a null handle.
 */
#include "media/events/CLocalFileSegmentPlayerMgr.h"

#include "framework/ComponentHelpers.h"

namespace Avcore {

CLocalFileSegmentPlayerMgr::CLocalFileSegmentPlayerMgr(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CLocalFileSegmentPlayerMgr;
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
    bindings_.Connect("commonComExitSignal", fastdelegate::FastDelegate0<>(this, &C::OnCommonComExit));
}

CLocalFileSegmentPlayerMgr::~CLocalFileSegmentPlayerMgr() {
    // The signals are released first, so none can reach the manager while its players are being
    // destroyed.
    bindings_.Release();
    OnCommonComExit();
}

void CLocalFileSegmentPlayerMgr::OnImplComLoaded() {
    playerMgr_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
}

void CLocalFileSegmentPlayerMgr::OnCommonComExit() {
    for (auto& [node, player] : players_) {
        player->Close();
    }
    players_.clear();
}

bool CLocalFileSegmentPlayerMgr::OpenSegment(const char* path, uint32_t startOffset, uint32_t endOffset) {
    if (path == nullptr) {
        return false;
    }
    const int node = display_ && !display_->GetSelectedWindowId.empty() ? display_->GetSelectedWindowId() : 0;
    if (node < 0) {
        return false;
    }
    // Live view, playback or an earlier slice: whatever plays in the window gives way.
    const int active = playerMgr_ && !playerMgr_->GetActivePlayer.empty() ? playerMgr_->GetActivePlayer(node) : 0;
    // The active player may be this window's own segment player; it then stays in players_ and is
    // used again below.
    if (active > 0 && !playerMgr_->ClosePlayer.empty()) {
        playerMgr_->ClosePlayer(active);
    }
    auto& player = players_[node];
    // A window not seen before has a null entry here. The ID and handles are read only in this
    // branch, so a player used again keeps those it was made with.
    if (!player) {
        const int id = playerMgr_ && !playerMgr_->AllocatePlayerID.empty()
                           ? playerMgr_->AllocatePlayerID(node, CLocalFileSegmentPlayer::kKind)
                           : 0;
        const HWND window = display_ && !display_->GetWindowHandle.empty() ? display_->GetWindowHandle(node) : nullptr;
        const HWND overlay =
            display_ && !display_->GetTransWindowHandle.empty() ? display_->GetTransWindowHandle(node) : nullptr;
        player = std::make_unique<CLocalFileSegmentPlayer>(&context_, id, node, window, overlay);
        player->SetFrameWait(frameWaitMs_);
    }
    // Play is not tried after a failed open. Either failure keeps the player in the map for the
    // next request.
    return player->OpenFile(path, startOffset, endOffset) && player->Play();
}

// False for a window without a segment player; Close itself answers true even when nothing is
// open.
bool CLocalFileSegmentPlayerMgr::CloseSegment(int node) {
    CLocalFileSegmentPlayer* player = FindSegmentPlayer(node);
    return player != nullptr && player->Close();
}

bool CLocalFileSegmentPlayerMgr::PauseSegment(int node) {
    CLocalFileSegmentPlayer* player = FindSegmentPlayer(node);
    return player != nullptr && player->Pause();
}

// The map keeps ownership; the pointer is good until OnCommonComExit clears players_.
CLocalFileSegmentPlayer* CLocalFileSegmentPlayerMgr::FindSegmentPlayer(int node) {
    auto found = players_.find(node);
    return found == players_.end() ? nullptr : found->second.get();
}

void CLocalFileSegmentPlayerMgr::SetFrameWait(uint32_t milliseconds) {
    frameWaitMs_ = milliseconds;
    // The stored value covers players made later, this loop those already there.
    for (auto& [node, player] : players_) {
        player->SetFrameWait(milliseconds);
    }
}

}  // namespace Avcore
