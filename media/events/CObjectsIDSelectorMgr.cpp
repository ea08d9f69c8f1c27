/*
 * Keeps one selector per node, made when selection is first enabled there and reused afterwards.
 * ImplComLoaded fetches the interfaces, without which EnableSelection finds no player;
 * commonComExitSignal and the destructor both deactivate and drop the selectors.
 */
#include "media/events/CObjectsIDSelectorMgr.h"

#include "framework/ComponentHelpers.h"

namespace Avcore {

CObjectsIDSelectorMgr::CObjectsIDSelectorMgr(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CObjectsIDSelectorMgr;
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
    bindings_.Connect("commonComExitSignal", fastdelegate::FastDelegate0<>(this, &C::OnCommonComExit));
}

CObjectsIDSelectorMgr::~CObjectsIDSelectorMgr() {
    // Released before the selectors go, so that the host signals no longer lead into an object
    // being destroyed.
    bindings_.Release();
    OnCommonComExit();
}

void CObjectsIDSelectorMgr::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
}

void CObjectsIDSelectorMgr::OnCommonComExit() {
    for (auto& [node, selector] : selectors_) {
        // Needed before the map is cleared, since a selector's destructor does not unhook its
        // handlers itself.
        selector->Deactivate();
    }
    selectors_.clear();
}

bool CObjectsIDSelectorMgr::EnableSelection(int node, const CObjectsIDSelector::ChangedHandler& onChanged) {
    const int player = players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(node) : 0;
    // Player 0 means none, also when the interface is absent; no selector is made then.
    if (player == 0) {
        return false;
    }
    auto& selector = selectors_[node];
    if (!selector) {
        selector = std::make_unique<CObjectsIDSelector>(&context_, node);
    }
    return selector->Activate(static_cast<unsigned int>(player), onChanged);
}

bool CObjectsIDSelectorMgr::DisableSelection(int node) {
    CObjectsIDSelector* selector = SelectorOf(node);
    if (selector == nullptr) {
        return false;
    }
    // The selector stays in the map for the next enabling.
    selector->Deactivate();
    return true;
}

CObjectsIDSelector* CObjectsIDSelectorMgr::SelectorOf(int node) {
    auto found = selectors_.find(node);
    return found == selectors_.end() ? nullptr : found->second.get();
}

}  // namespace Avcore
