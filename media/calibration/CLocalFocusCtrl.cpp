/*
 * Lets the user draw a box in a display window and sends its corners to the page as an event. Both
 * page methods work out a window node and hand it to SwitchNode, which keeps one rectangle
 * selector per node and turns it on or off. The selector reports back to OnRectangle, which
 * converts the corners to the grid and forwards them as JSON. The sets used on the way are fetched
 * when ImplComLoaded fires; until then the node and player fall back to 0 and no event is sent.
 */
#include "media/calibration/CLocalFocusCtrl.h"

#include <json/json.h>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "interfaces/IAVOperationSet.h"
#include "media/core/RectHelpers.h"

namespace Avcore {

namespace {

// Compared with the event's kind in OnRectangle; reports of other kinds are ignored there.
constexpr int kLeftRelease = 6;
// Page event "SelectLocolFocusRegion" {left, top, right, bottom}: the box drawn for local focusing, on the 8192 grid.
constexpr const char* kEventName = "SelectLocolFocusRegion";

}  // namespace

CLocalFocusCtrl::CLocalFocusCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CLocalFocusCtrl;
    // Page method "ActiveLocalFocus": local focusing on the selected window (or window viewIndex): a box drawn by mouse is sent as "SelectLocolFocusRegion"; true for any window, also one that plays nothing.
    bindings_.RegisterMethod("ActiveLocalFocus", 0, Foundation::MakeComMethod(this, &C::ActiveLocalFocus, "enable"));
    // Page method "ActiveLocalFocus" (viewIndex, enable): the same on the window of node viewIndex (its first view) instead of the selected one.
    bindings_.RegisterMethod("ActiveLocalFocus", 0,
                             Foundation::MakeComMethod(this, &C::ActiveLocalFocusOfView, "viewIndex", "enable"));
    bindings_.Connect("localFuncOPExitSignal", fastdelegate::FastDelegate0<>(this, &C::OnLocalFuncOPExit));
    bindings_.Connect("InterfaceInstantiationSignal", fastdelegate::FastDelegate0<>(this, &C::OnInterfaceInstantiation));
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
}

CLocalFocusCtrl::~CLocalFocusCtrl() {
    // Goes first, because a page call arriving after the map is cleared would make a new selector
    // through SwitchNode.
    bindings_.Release();
    for (auto& entry : selectors_) {
        entry.second->Enable(false);
    }
    selectors_.clear();
}

void CLocalFocusCtrl::OnInterfaceInstantiation() {
    auto set = Foundation::QueryInterfaceSetOf<Partsdeck::IAVOperationSet>(&context_, "");
    if (set) {
        // Lets other components start local focusing through the interface set, by the same path
        // as the page method for the selected window.
        set->FocusSelectedWindow.bind(this, &CLocalFocusCtrl::ActiveLocalFocus);
    }
}

void CLocalFocusCtrl::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    forwarding_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMessageForwardingSet>(&context_, "");
}

void CLocalFocusCtrl::OnLocalFuncOPExit() {
    // Each selector is switched off before it is destroyed. The next activation of a node then
    // builds a new one, with the player active at that time.
    for (auto& entry : selectors_) {
        entry.second->Enable(false);
    }
    selectors_.clear();
}

bool CLocalFocusCtrl::ActiveLocalFocus(bool enable) {
    const int node = display_ && !display_->GetSelectedWindowId.empty() ? display_->GetSelectedWindowId() : 0;
    return SwitchNode(node, enable);
}

bool CLocalFocusCtrl::ActiveLocalFocusOfView(int viewIndex, bool enable) {
    const int node = display_ && !display_->GetWindowId.empty() ? display_->GetWindowId(viewIndex, 0) : 0;
    return SwitchNode(node, enable);
}

bool CLocalFocusCtrl::SwitchNode(int node, bool enable) {
    // Indexing adds an empty entry for a node not seen before, and the block below fills it at
    // once. Switching off such a node therefore creates a selector too.
    std::unique_ptr<CRectAreaSelOP>& selector = selectors_[node];
    if (!selector) {
        // Read only when the selector is made; later calls for the same node reuse the selector
        // with that player id.
        const int playerId = players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(node) : 0;
        selector = std::make_unique<CRectAreaSelOP>(&context_, node, playerId);
        selector->SetDoneHandler(CRectAreaSelOP::DoneHandler(this, &CLocalFocusCtrl::OnRectangle));
    }
    return selector->Enable(enable);
}

CRectAreaSelOP* CLocalFocusCtrl::SelectorOf(int node) const {
    // Uses find rather than indexing, so a lookup adds no empty entry. The map keeps ownership,
    // and the pointer is valid only until the selectors are cleared.
    auto found = selectors_.find(node);
    return found == selectors_.end() ? nullptr : found->second.get();
}

void CLocalFocusCtrl::OnRectangle(IRectAreaSelOP* selector, const float* start, const float* end,
                                  WinEventArgs* event) {
    // The page hears only of the finished box, once the button is released, and not of its
    // intermediate sizes.
    if (event == nullptr || event->kind != kLeftRelease || start == nullptr || end == nullptr) {
        return;
    }
    const int width = static_cast<int>(RectWidth(event->windowRect));
    const int height = static_cast<int>(RectHeight(event->windowRect));
    // Corners are scaled by the size of the window the event came from, so the result does not
    // depend on that size: x 400 in a window 800 wide lands about the middle of the grid.
    const GridPoint from = PointToGrid(wpPoint{start[0], start[1]}, width, height);
    const GridPoint to = PointToGrid(wpPoint{end[0], end[1]}, width, height);
    if (selector != nullptr) {
        selector->PublishRect(false);
    }
    Json::Value message;
    message["event"] = kEventName;
    // A reference into the message, so the values set below become part of the text that is sent.
    Json::Value& params = message["params"];
    // The corners are not sorted here: a start to the right of the end gives a left greater than
    // right.
    params["left"] = static_cast<int>(from.x);
    params["top"] = static_cast<int>(from.y);
    params["right"] = static_cast<int>(to.x);
    params["bottom"] = static_cast<int>(to.y);
    if (forwarding_ && !forwarding_->ForwardMessage.empty()) {
        // The text is a temporary that lives until this call returns.
        forwarding_->ForwardMessage(kEventName, Foundation::WriteFastJson(message).c_str());
    }
}

}  // namespace Avcore
