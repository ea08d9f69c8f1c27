/*
 * Routes the page's drawing switch and pen settings to the labelling operator of the currently
 * selected window. The display supplies the selected window and the player manager its active
 * player; both interfaces are fetched on the ImplComLoaded signal, and before that the switch
 * returns false. Operators stay in operators_ once made, and are switched off by the page, by the
 * exit signal or when their player closes.
 */
#include "media/overlays/CInforLabelingOPCtrl.h"

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"

namespace Avcore {

CInforLabelingOPCtrl::CInforLabelingOPCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CInforLabelingOPCtrl;
    using Foundation::MakeComMethod;
    bindings_.Connect("localFuncOPExitSignal", fastdelegate::FastDelegate0<>(this, &C::OnLocalFuncExit));
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
    // Page method "SetMouseDrawEnable": free-hand drawing by mouse over the selected window on (enable) or off (a right click wipes the strokes); false when it plays nothing.
    bindings_.RegisterMethod("SetMouseDrawEnable", 0, MakeComMethod(this, &C::SetMouseDrawEnable, "enable"));
    // Page method "SetMouseDrawPen": the colour (red, green, blue) and thickness (held to 1..64 pixels) of the free-hand pen of the selected window; false before drawing was enabled there.
    bindings_.RegisterMethod("SetMouseDrawPen", 0,
                             MakeComMethod(this, &C::SetMouseDrawPen, "red", "green", "blue", "alpha", "thickness"));
}

CInforLabelingOPCtrl::~CInforLabelingOPCtrl() {
    bindings_.Release();
    operators_.clear();
}

void CInforLabelingOPCtrl::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
}

// Switches the operators off, which also wipes their strokes, but keeps them in the map until the
// destructor.
void CInforLabelingOPCtrl::OnLocalFuncExit() {
    for (auto& entry : operators_) {
        entry.second->SetEnable(false);
    }
}

int CInforLabelingOPCtrl::SelectedNode() const {
    // Without a display the answer is -1.
    return display_ && !display_->GetSelectedWindowId.empty() ? display_->GetSelectedWindowId() : -1;
}

CInforLabelingOP* CInforLabelingOPCtrl::OperatorOf(int nodeIndex) const {
    auto found = operators_.find(nodeIndex);
    return found == operators_.end() ? nullptr : found->second.get();
}

bool CInforLabelingOPCtrl::SetMouseDrawEnable(bool enable) {
    const int node = SelectedNode();
    const int player = players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(node) : 0;
    if (player <= 0) {
        return false;
    }
    // Reached only with a player, so a refused call leaves no empty slot in the map;
    // OnLocalFuncExit relies on this, as it uses the entries without a null check.
    std::unique_ptr<CInforLabelingOP>& op = operators_[node];
    if (!op) {
        op = std::make_unique<CInforLabelingOP>(&context_, node, player);
        // The status handler is connected together with the making of the operator, so switching
        // the same window repeatedly adds no further connections.
        if (!players_->ConnectPlayerStatus.empty()) {
            players_->ConnectPlayerStatus(
                player, Partsdeck::IPlayerMgrSet::StatusHandler(this, &CInforLabelingOPCtrl::OnPlayerStatus));
        }
    }
    op->SetEnable(enable);
    return true;
}

// The fourth argument, registered as "alpha", is ignored because strokes are opaque. The colour
// values are passed on unscaled, and the pen applies to strokes begun after the call.
bool CInforLabelingOPCtrl::SetMouseDrawPen(int red, int green, int blue, int, int thickness) {
    CInforLabelingOP* op = OperatorOf(SelectedNode());
    if (op == nullptr) {
        return false;
    }
    op->SetPen(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue), thickness);
    return true;
}

// Reacts only to a closed player: its window's operator, if there is one, is switched off and
// loses its strokes, while other states pass without effect.
bool CInforLabelingOPCtrl::OnPlayerStatus(int nodeIndex, int, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                                          Partsdeck::IPlayerMgrSet::PlayingSubState) {
    if (status == Partsdeck::IPlayerMgrSet::PlayerClosed) {
        if (CInforLabelingOP* op = OperatorOf(nodeIndex)) {
            op->SetEnable(false);
        }
    }
    return true;
}

}  // namespace Avcore
