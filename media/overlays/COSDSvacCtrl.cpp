/*
 * Turns the stream-carried display of each window on and off with the status of its player.
 * Loading the component connects OnPlayerStatus to the status of all players. That handler makes a
 * node's entry in windows_ at its first play and from then on only switches it, so closing a
 * player keeps the entry. The entries go at pre-release or in the destructor.
 */
#include "media/overlays/COSDSvacCtrl.h"

#include "framework/ComponentHelpers.h"

namespace Avcore {

COSDSvacCtrl::COSDSvacCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &COSDSvacCtrl::OnImplComLoaded));
    bindings_.Connect("ImplComPreRelease", fastdelegate::FastDelegate0<>(this, &COSDSvacCtrl::OnPreRelease));
}

COSDSvacCtrl::~COSDSvacCtrl() {
    bindings_.Release();
    windows_.clear();
}

void COSDSvacCtrl::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    if (players_ && !players_->ConnectAllPlayerStatus.empty()) {
        players_->ConnectAllPlayerStatus(
            Partsdeck::IPlayerMgrSet::StatusHandler(this, &COSDSvacCtrl::OnPlayerStatus));
    }
}

void COSDSvacCtrl::OnPreRelease() {
    windows_.clear();
}

CSvacOsdWindow* COSDSvacCtrl::WindowOf(int nodeIndex) const {
    auto found = windows_.find(nodeIndex);
    return found == windows_.end() ? nullptr : found->second.get();
}

bool COSDSvacCtrl::OnPlayerStatus(int nodeIndex, int, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                                  Partsdeck::IPlayerMgrSet::PlayingSubState) {
    if (status == Partsdeck::IPlayerMgrSet::PlayerPlaying) {
        // The lookup adds an empty entry for a node not seen before, which is filled just below; a
        // later play finds the same object again.
        std::unique_ptr<CSvacOsdWindow>& window = windows_[nodeIndex];
        if (!window) {
            window = std::make_unique<CSvacOsdWindow>(&context_, nodeIndex);
        }
        window->SetDemuxWatch(true);
        window->SetDisplay(true);
    } else if (status == Partsdeck::IPlayerMgrSet::PlayerClosed) {
        // Looked up through WindowOf because windows_[nodeIndex] would leave an empty entry behind
        // for a node that never played.
        if (CSvacOsdWindow* window = WindowOf(nodeIndex)) {
            window->SetDemuxWatch(false);
            window->SetDisplay(false);
        }
    }
    return true;
}

}  // namespace Avcore
