/*
 * Runs the zoom of video and picture windows by keeping one zoom operator per player and passing
 * requests on to it. Page methods, interface slots and toolbar clicks turn a node index or the
 * selection into a window id; Switch then finds the active player, makes its operator on first use
 * and enables or disables it. Operators call back here: a region change goes out as a signal, and
 * a cancel releases the button, ends the zoom and tells the page. The interface sets arrive with
 * ImplComLoaded; before that no player is found and switching returns false.
 */
#include "media/overlays/CLocalEnlargeCtrl.h"

#include <json/json.h>

#include <cstring>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "interfaces/IAVOperationSet.h"
#include "media/core/AddToolbarButton.h"
#include "media/overlays/CLocalEnlargePicOP.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

namespace {

constexpr int kZoomButtonPlace = 2;
constexpr float kGrid = 8191.0f;
// A writable array and not a string literal, because the status signal carries a char*, to which a
// literal does not convert.
char kFeatureName[] = "localEnlarge";

// This maker and the next share one signature, so Switch can take either as its OperatorMaker and
// stay the same for live and picture windows.
std::unique_ptr<CLocalEnlargeOP> MakeLiveOperator(const ComponentContext* context, int windowId, int playerId,
                                                  const CLocalEnlargeOP::CancelHandler& cancel) {
    return std::make_unique<CLocalEnlargeOP>(context, windowId, playerId, cancel);
}

std::unique_ptr<CLocalEnlargeOP> MakePictureOperator(const ComponentContext* context, int windowId, int playerId,
                                                     const CLocalEnlargeOP::CancelHandler& cancel) {
    // The picture operator is handed back through the base type, so the map and the callers treat
    // both kinds alike.
    return std::make_unique<CLocalEnlargePicOP>(context, windowId, playerId, cancel);
}

}  // namespace

CLocalEnlargeCtrl::CLocalEnlargeCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CLocalEnlargeCtrl;
    using Foundation::MakeComMethod;
    // Bound once here because OnCreatingButtons passes this same handler for each button it adds.
    click_.bind(this, &C::OnZoomButtonClicked);
    // The activate and deactivate names are each registered twice, once without parameters for the
    // selected window and once with nodeIndex.
    auto add = [this](const char* name, Foundation::IComInterface* method) {
        bindings_.RegisterMethod(name, 0, method);
    };
    // Page method "ActivateLocalEnlarging": local enlarging on the selected window (or window nodeIndex): a box drawn by mouse fills the window, the wheel zooms; false when it plays nothing.
    add("ActivateLocalEnlarging", MakeComMethod(this, &C::ActivateSelected));
    // Page method "DeactivateLocalEnlarging": local enlarging off on the selected window (or window nodeIndex); false when it plays nothing.
    add("DeactivateLocalEnlarging", MakeComMethod(this, &C::DeactivateSelected));
    // Page method "ActivateLocalEnlarging" (nodeIndex): the same on the window of node nodeIndex instead of the selected one.
    add("ActivateLocalEnlarging", MakeComMethod(this, &C::ActivateOnNode, "nodeIndex"));
    // Page method "DeactivateLocalEnlarging" (nodeIndex): the same on the window of node nodeIndex instead of the selected one.
    add("DeactivateLocalEnlarging", MakeComMethod(this, &C::DeactivateOnNode, "nodeIndex"));
    // Page method "ActiveLocalEnlarge": local enlarging on (enable) or off on the selected window; false when it plays nothing.
    add("ActiveLocalEnlarge", MakeComMethod(this, &C::ActiveLocalEnlarge, "enable"));
    // Page method "ResetEnlargingArea": window nodeIndex shows its whole picture again; true when local enlarging was turned on for its video, enlarged or not; false when it plays nothing or never had local enlarging.
    add("ResetEnlargingArea", MakeComMethod(this, &C::ResetEnlargingArea, "nodeIndex"));
    // Page method "EnableLocalEnlargingOnPicWnd": local enlarging on (bEnable) or off on the picture shown in window nodeIndex; false when it shows nothing.
    add("EnableLocalEnlargingOnPicWnd", MakeComMethod(this, &C::EnableLocalEnlargingOnPicWnd, "nodeIndex", "bEnable"));
    // Page method "SetMouseWheelZoomDirection": which wheel direction enlarges in window nodeIndex; false when enlarging is not on there.
    add("SetMouseWheelZoomDirection",
        MakeComMethod(this, &C::SetMouseWheelZoomDirection, "nodeIndex", "direction"));
    bindings_.RegisterSignal("FuncStatusChangedSignal", &statusSignal_);
    bindings_.RegisterSignal("videoPlaChangeSignal", &regionSignal_);
    // The control listens to the same signal name it emits on; its own reports carry
    // "localEnlarge", which OnFuncStatusChanged ignores.
    bindings_.Connect("FuncStatusChangedSignal",
                      fastdelegate::FastDelegate3<char*, int, bool>(this, &C::OnFuncStatusChanged));
    bindings_.Connect("localFuncOPExitSignal", fastdelegate::FastDelegate0<>(this, &C::OnLocalFuncExit));
    bindings_.Connect("InterfaceInstantiationSignal",
                      fastdelegate::FastDelegate0<>(this, &C::OnInterfaceInstantiation));
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
}

CLocalEnlargeCtrl::~CLocalEnlargeCtrl() {
    // Bindings go first, so page calls and signals stop before the operators disappear.
    bindings_.Release();
    // operators_ is declared before context_ and the signals, so left to itself it would be
    // destroyed after them. Clearing it here ends the operators while the context they were given
    // and the signals their handlers emit on still exist.
    operators_.clear();
}

// Only fills in slots that others call. The sets this control calls itself are fetched later, in
// OnImplComLoaded, so a slot called in between finds no player: enlarging returns false and the
// region is the whole grid.
void CLocalEnlargeCtrl::OnInterfaceInstantiation() {
    if (auto av = Foundation::QueryInterfaceSetOf<Partsdeck::IAVOperationSet>(&context_, "")) {
        av->EnlargeSelectedWindow.bind(this, &CLocalEnlargeCtrl::EnlargeSelectedWindow);
        av->EnlargeWindow.bind(this, &CLocalEnlargeCtrl::EnlargeWindow);
    }
    if (auto players = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "")) {
        players->GetLocalEnlargeRegion.bind(this, &CLocalEnlargeCtrl::GetLocalEnlargeRegion);
    }
}

void CLocalEnlargeCtrl::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    messages_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMessageForwardingSet>(&context_, "");
    texts_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITranslationTableSet>(&context_, "");
    frameAnalysis_ = Foundation::QueryInterfaceSetOf<Partsdeck::IIVSFrameAnalyCtrlSet>(&context_, "");
    // Connected only now, after display_ has been fetched, because OnCreatingButtons needs it to
    // add the button and to find the window id.
    bindings_.Connect("UserCreatingButtonSignal",
                      fastdelegate::FastDelegate2<int, int>(this, &CLocalEnlargeCtrl::OnCreatingButtonSignal));
}

int CLocalEnlargeCtrl::SelectedWindow() {
    return display_ && !display_->GetSelectedWindowId.empty() ? display_->GetSelectedWindowId() : 0;
}

int CLocalEnlargeCtrl::PageWindow(int nodeIndex) {
    return display_ && !display_->GetWindowId.empty() ? display_->GetWindowId(nodeIndex, 0) : 0;
}

// Returns 0 when the player set or its slot is absent; callers that switch or look up an operator
// take 0 as "plays nothing".
int CLocalEnlargeCtrl::ActivePlayerOf(int windowId) {
    return players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(windowId) : 0;
}

CLocalEnlargeOP* CLocalEnlargeCtrl::OperatorOf(int playerId) const {
    auto found = operators_.find(playerId);
    return found == operators_.end() ? nullptr : found->second.get();
}

int CLocalEnlargeCtrl::ZoomButtonOf(int windowId) const {
    auto found = nodeButtons_.find(windowId);
    return found == nodeButtons_.end() ? 0 : found->second;
}

CLocalEnlargeOP* CLocalEnlargeCtrl::OperatorOfWindow(int windowId) {
    const int playerId = ActivePlayerOf(windowId);
    return playerId > 0 ? OperatorOf(playerId) : nullptr;
}

// The common path for switching on and off. It returns false without a player; otherwise the
// result is that of the operator's SetEnabled. Switching off a player that has no operator yet
// also makes one first.
bool CLocalEnlargeCtrl::Switch(int windowId, bool enable, OperatorMaker make) {
    const int playerId = ActivePlayerOf(windowId);
    if (playerId <= 0) {
        return false;
    }
    // operator[] inserts an empty pointer for a new player, which the next test detects. The
    // reference stays valid while other entries are added, as std::map does not move its elements.
    std::unique_ptr<CLocalEnlargeOP>& op = operators_[playerId];
    if (!op) {
        // Runs once per player, so the first switch decides whether the operator is the live or
        // the picture kind; later calls through either path reuse it.
        op = make(&context_, windowId, playerId, CLocalEnlargeOP::CancelHandler(this, &CLocalEnlargeCtrl::OnZoomCancelled));
        op->SetRegionHandler(CLocalEnlargeOP::RegionHandler(this, &CLocalEnlargeCtrl::OnRegionChanged));
        if (players_ && !players_->ConnectPlayerStatus.empty()) {
            // Connected together with the operator's creation, so repeated switching does not
            // connect the handler again for that player.
            players_->ConnectPlayerStatus(
                playerId, Partsdeck::IPlayerMgrSet::StatusHandler(this, &CLocalEnlargeCtrl::OnPlayerStatus));
        }
    }
    const bool ok = op->SetEnabled(enable);
    // Listeners hear only of switches that succeeded; a refused one changes nothing for them.
    if (ok) {
        EmitStatus(windowId, enable);
    }
    return ok;
}

bool CLocalEnlargeCtrl::SetLocalEnlarge(int windowId, bool enable) {
    return Switch(windowId, enable, &MakeLiveOperator);
}

bool CLocalEnlargeCtrl::SetLocalEnlargeOnPicture(int windowId, bool enable) {
    return Switch(windowId, enable, &MakePictureOperator);
}

void CLocalEnlargeCtrl::EmitStatus(int windowId, bool on) {
    statusSignal_.Emit(kFeatureName, windowId, on);
}

bool CLocalEnlargeCtrl::ResetEnlargingArea(int nodeIndex) {
    CLocalEnlargeOP* op = OperatorOfWindow(PageWindow(nodeIndex));
    return op != nullptr && op->ResetArea();
}

bool CLocalEnlargeCtrl::EnableLocalEnlargingOnPicWnd(int nodeIndex, bool bEnable) {
    return SetLocalEnlargeOnPicture(PageWindow(nodeIndex), bEnable);
}

bool CLocalEnlargeCtrl::SetMouseWheelZoomDirection(int nodeIndex, int direction) {
    const int playerId = ActivePlayerOf(PageWindow(nodeIndex));
    // Player 0 passes this test but still ends in false, since Switch stores operators only for
    // ids above 0. An existing operator accepts the direction even while it is switched off.
    CLocalEnlargeOP* op = playerId < 0 ? nullptr : OperatorOf(playerId);
    if (op == nullptr) {
        return false;
    }
    op->SetWheelDirection(direction);
    return true;
}

wpRect CLocalEnlargeCtrl::GetLocalEnlargeRegion(int windowId) {
    CLocalEnlargeOP* op = OperatorOfWindow(windowId);
    // Without an operator the region is the whole picture, 0 to 8191 on both axes, so callers need
    // no special case for a window that was never zoomed.
    return op != nullptr ? op->Region() : wpRect{0, 0, kGrid, kGrid};
}

void CLocalEnlargeCtrl::OnRegionChanged(int windowId, wpRect region) {
    regionSignal_.Emit(windowId, region);
}

// Both events carry the same parameters. Without the display slots, nodeIndex falls back to -1 and
// viewIndex to 0.
void CLocalEnlargeCtrl::SendCancelled(int windowId) {
    Json::Value params;
    params["nodeIndex"] =
        display_ && !display_->GetNodeIndexOfWindow.empty() ? display_->GetNodeIndexOfWindow(windowId) : -1;
    params["viewIndex"] = display_ && !display_->Slot42.empty() ? display_->Slot42(windowId) : 0;
    // Page event "LocalEnlargingCancelled" {nodeIndex, viewIndex}: local enlarging ended by the mouse (a right click) on a window.
    Foundation::FirePageEvent(&context_, "LocalEnlargingCancelled", params);
    // Page event "CancleLocalEnlarge" {nodeIndex, viewIndex}: the same as LocalEnlargingCancelled, for older pages.
    Foundation::FirePageEvent(&context_, "CancleLocalEnlarge", params);
}

bool CLocalEnlargeCtrl::OnZoomCancelled(int windowId, int playerId) {
    // Two lookups lead to the button: window id to button id, then button id to its record. It is
    // released by hand because this path does not pass through OnZoomButtonClicked, whose return
    // value gives the new state.
    auto node = nodeButtons_.find(windowId);
    if (node != nodeButtons_.end()) {
        auto button = buttons_.find(node->second);
        if (button != buttons_.end() && button->second.button != nullptr) {
            button->second.button->SetState(Released);
        }
    }
    // The zoom ends with the cancel also where the window has no button.
    if (CLocalEnlargeOP* op = OperatorOf(playerId)) {
        // Uses the player id from the callback and not the window's active player, which may be
        // another one by now. The operator is disabled but not erased, so it outlives its own
        // cancel callback.
        op->SetEnabled(false);
        EmitStatus(windowId, false);
    }
    SendCancelled(windowId);
    return true;
}

bool CLocalEnlargeCtrl::OnPlayerStatus(int windowId, int playerId, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                                       Partsdeck::IPlayerMgrSet::PlayingSubState) {
    // Other states leave the zoom as it is; only a closed player ends it.
    if (status != Partsdeck::IPlayerMgrSet::PlayerClosed) {
        return true;
    }
    CLocalEnlargeOP* op = OperatorOf(playerId);
    if (op != nullptr && op->IsEnabled()) {
        // The operator stays in the map, so a later switch for the same player id finds it and its
        // status connection again.
        op->SetEnabled(false);
    }
    auto node = nodeButtons_.find(windowId);
    if (node != nodeButtons_.end()) {
        auto button = buttons_.find(node->second);
        if (button != buttons_.end() && button->second.button != nullptr) {
            button->second.button->SetState(Released);
        }
    }
    return true;
}

void CLocalEnlargeCtrl::OnFuncStatusChanged(char* name, int windowId, bool on) {
    // Fisheye turning on ends the local zoom of that window. Switching off emits this signal again
    // with "localEnlarge" and false, which this test stops, so the handler does not recurse
    // further.
    if (name == nullptr || std::strcmp(name, "fisheye") != 0 || !on) {
        return;
    }
    SetLocalEnlarge(windowId, false);
    SendCancelled(windowId);
}

void CLocalEnlargeCtrl::OnLocalFuncExit() {
    for (auto& entry : operators_) {
        entry.second->SetEnabled(false);
    }
}

bool CLocalEnlargeCtrl::OnCreatingButtons(int viewKey, int object) {
    Panekit::IButton* button =
        AddToolbarButton(display_.get(), viewKey, object, "ZoomIn", click_, kZoomButtonPlace,
                         Partsdeck::IMultiNodeDisplayMgrSet::TipProvider(this, &CLocalEnlargeCtrl::GetZoomTooltip));
    if (button == nullptr) {
        return false;
    }
    const int id = button->GetId();
    // Keeps the view key and not a window id, since a click looks the window up afresh through
    // PageWindow.
    buttons_[id] = Button{viewKey, 0, button};
    const int windowId = display_ && !display_->GetWindowId.empty() ? display_->GetWindowId(viewKey, object) : -1;
    // Cancel and close callbacks know only the window id; this map leads them back to the button.
    nodeButtons_[windowId] = id;
    return true;
}

const char* CLocalEnlargeCtrl::GetZoomTooltip() {
    if (!texts_ || texts_->Translate.empty()) {
        return nullptr;
    }
    // The table's own "Local Range" entry wins when it exists; otherwise the key "med.LocalRange"
    // is translated. Without a table the tip is null.
    const bool own = !texts_->HasTranslation.empty() && texts_->HasTranslation("Local Range");
    return texts_->Translate(own ? "Local Range" : "med.LocalRange");
}

// Returns the state the button should take. A click in Released (2) gives Pressed (3) if the zoom
// came on, but stays 2 if the window plays nothing. Unknown buttons and other states come back
// unchanged.
int CLocalEnlargeCtrl::OnZoomButtonClicked(int buttonId, int, int state) {
    auto found = buttons_.find(buttonId);
    if (found == buttons_.end()) {
        return state;
    }
    const int windowId = PageWindow(found->second.viewKey);
    if (state == Released) {
        return SetLocalEnlarge(windowId, true) ? Pressed : Released;
    }
    if (state == Pressed) {
        // The result is ignored: the button goes back to Released even when the player has gone
        // and there is nothing to switch off.
        SetLocalEnlarge(windowId, false);
        return Released;
    }
    return state;
}

}  // namespace Avcore
