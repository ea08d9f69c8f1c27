#include "media/ptz/CReactAreaSelector.h"

#include <json/json.h>

#include <cstring>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "media/core/RectHelpers.h"

namespace Avcore {

namespace {

constexpr int kLeftRelease = 6;

}  // namespace

CReactAreaSelector::CReactAreaSelector(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CReactAreaSelector;
    using Foundation::MakeComMethod;
    // Page method "ActivateReactAreaSelection": a box drawn by mouse on the selected window is sent as "ReactAreaSelected" with eventName; false when the window plays nothing or the name is too long.
    bindings_.RegisterMethod("ActivateReactAreaSelection", 0,
                             MakeComMethod(this, &C::ActivateReactAreaSelection, "eventName"));
    // Page method "DeactivateReactAreaSelection": box drawing off on the selected window; true.
    bindings_.RegisterMethod("DeactivateReactAreaSelection", 0, MakeComMethod(this, &C::DeactivateReactAreaSelection));
    // Page method "DisableReactAreaDrawing": the drawn box no longer shown on the selected window; true when one was drawing.
    bindings_.RegisterMethod("DisableReactAreaDrawing", 0, MakeComMethod(this, &C::DisableReactAreaDrawing));
    bindings_.Connect("localFuncOPExitSignal", fastdelegate::FastDelegate0<>(this, &C::OnLocalFuncOPExit));
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
}

CReactAreaSelector::~CReactAreaSelector() {
    bindings_.Release();
    OnLocalFuncOPExit();
}

void CReactAreaSelector::OnLocalFuncOPExit() {
    for (auto& entry : selections_) {
        entry.second.selector->Enable(false);
    }
    selections_.clear();
}

void CReactAreaSelector::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
}

int CReactAreaSelector::SelectedWindow() {
    return display_ && !display_->GetSelectedWindowId.empty() ? display_->GetSelectedWindowId() : 0;
}

int CReactAreaSelector::ActivePlayerOf(int windowId) {
    return players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(windowId) : 0;
}

CRectAreaSelOP* CReactAreaSelector::SelectorOf(int playerId) const {
    auto found = selections_.find(playerId);
    return found == selections_.end() ? nullptr : found->second.selector.get();
}

CReactAreaSelector::Selection* CReactAreaSelector::SelectionOfSelectedWindow() {
    auto found = selections_.find(ActivePlayerOf(SelectedWindow()));
    return found == selections_.end() || found->first <= 0 ? nullptr : &found->second;
}

bool CReactAreaSelector::ActivateReactAreaSelection(const char* eventName) {
    if (eventName == nullptr || std::strlen(eventName) > kMaxEventName) {
        return false;
    }
    const int windowId = SelectedWindow();
    const int playerId = ActivePlayerOf(windowId);
    if (playerId <= 0) {
        return false;
    }
    Selection& selection = selections_[playerId];
    if (!selection.selector) {
        selection.selector = std::make_unique<CRectAreaSelOP>(&context_, windowId, playerId);
        selection.selector->SetDoneHandler(
            CRectAreaSelOP::DoneHandler(this, &CReactAreaSelector::OnSelected));
    }
    selection.eventName = eventName;
    return selection.selector->Enable(true);
}

bool CReactAreaSelector::DeactivateReactAreaSelection() {
    Selection* selection = SelectionOfSelectedWindow();
    return selection == nullptr || selection->selector->Enable(false);
}

bool CReactAreaSelector::DisableReactAreaDrawing() {
    Selection* selection = SelectionOfSelectedWindow();
    return selection != nullptr && selection->selector->PublishRect(false);
}

void CReactAreaSelector::OnSelected(IRectAreaSelOP* selector, const float* start, const float* end,
                                    WinEventArgs* event) {
    if (event == nullptr || event->kind != kLeftRelease || selector == nullptr || start == nullptr ||
        end == nullptr) {
        return;
    }
    // The event's window is the selector's: players know it by its window id.
    auto found = selections_.find(ActivePlayerOf(selector->GetWindowId()));
    if (found == selections_.end()) {
        return;
    }
    const int width = static_cast<int>(RectWidth(event->windowRect));
    const int height = static_cast<int>(RectHeight(event->windowRect));
    const GridPoint from = PointToGrid(wpPoint{start[0], start[1]}, width, height);
    const GridPoint to = PointToGrid(wpPoint{end[0], end[1]}, width, height);
    Json::Value params;
    params["eventName"] = found->second.eventName;
    params["data"]["left"] = static_cast<int>(from.x);
    params["data"]["top"] = static_cast<int>(from.y);
    params["data"]["right"] = static_cast<int>(to.x);
    params["data"]["bottom"] = static_cast<int>(to.y);
    // Page event "ReactAreaSelected" {eventName, data}: a box drawn by mouse, data {left, top, right, bottom} on the 8192 grid.
    Foundation::FirePageEvent(&context_, "ReactAreaSelected", params);
}

}  // namespace Avcore
