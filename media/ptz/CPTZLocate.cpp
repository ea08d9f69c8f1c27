/*
 * Lets the user draw a box on a video window and reports it to the page for camera positioning.
 * Requests from the page or from other components meet in ActivatePTZLocate, which keeps one
 * selector per player, created on first use and then switched on and off. A finished drag comes
 * back through the done handler, by default OnLocateDone, which converts the corners to grid
 * coordinates and fires the page event. Another component can put its own handler in place, but
 * has to do so before the player's selector is created.
 */
#include "media/ptz/CPTZLocate.h"

#include <json/json.h>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "media/core/RectHelpers.h"

namespace Avcore {

namespace {

constexpr int kLeftRelease = 6;

}  // namespace

CPTZLocate::CPTZLocate(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CPTZLocate;
    // Bound before any activation can run, so selectors get this handler unless SetPTZLocateParams
    // has replaced it.
    locateHandler_.bind(this, &C::OnLocateDone);
    // Page method "ActivePTZLocate": PTZ locating on the selected window (enable): a box drawn by mouse turns and zooms the camera onto it, sent as "PTZLocate"; true when done.
    bindings_.RegisterMethod("ActivePTZLocate", 0, Foundation::MakeComMethod(this, &C::ActivePTZLocate, "enable"));
    bindings_.Connect("localFuncOPExitSignal", fastdelegate::FastDelegate0<>(this, &C::OnLocalFuncOPExit));
    bindings_.Connect("InterfaceInstantiationSignal",
                      fastdelegate::FastDelegate0<>(this, &C::OnInterfaceInstantiation));
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
}

CPTZLocate::~CPTZLocate() {
    bindings_.Release();
}

// Selectors are only disabled here and stay in the map, so a later activation reuses them.
void CPTZLocate::OnLocalFuncOPExit() {
    for (auto& entry : selectors_) {
        entry.second->Enable(false);
    }
}

void CPTZLocate::OnInterfaceInstantiation() {
    auto set = Foundation::QueryInterfaceSetOf<Partsdeck::IPTZLocateSet>(&context_, "");
    if (!set) {
        return;
    }
    set->ActivatePTZLocate.bind(this, &CPTZLocate::ActivatePTZLocate);
    set->SetPTZLocateParams.bind(this, &CPTZLocate::SetPTZLocateParams);
}

// Until this has run the three interface sets are unset, which is why their users test the pointer
// and the slot before calling.
void CPTZLocate::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    concurrency_ = Foundation::QueryInterfaceSetOf<Partsdeck::IEventConcurrencyMgrSet>(&context_, "");
}

bool CPTZLocate::ActivePTZLocate(bool enable) {
    // Falls back to window 0 when the display interface or its slot is not available.
    const int windowId =
        display_ && !display_->GetSelectedWindowId.empty() ? display_->GetSelectedWindowId() : 0;
    return ActivatePTZLocate(windowId, enable);
}

int CPTZLocate::ActivePlayerOf(int windowId) const {
    return players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(windowId) : 0;
}

bool CPTZLocate::ActivatePTZLocate(int windowId, bool enable) {
    const int playerId = ActivePlayerOf(windowId);
    // Enabling needs a player id above zero; disabling is let through without one.
    if (enable && playerId <= 0) {
        return false;
    }
    // Indexing adds an empty entry for a player seen for the first time, which the block below
    // fills.
    std::unique_ptr<CRectAreaSelOP>& selector = selectors_[playerId];
    if (!selector) {
        // The handler is copied: a later SetPTZLocateParams reaches only selectors made after it.
        selector = std::make_unique<CRectAreaSelOP>(&context_, windowId, playerId);
        selector->SetDoneHandler(locateHandler_);
        // Subscribing inside the creation branch ties one status subscription to each selector,
        // however often locating is toggled.
        if (players_ && !players_->ConnectPlayerStatus.empty()) {
            players_->ConnectPlayerStatus(
                playerId, Partsdeck::IPlayerMgrSet::StatusHandler(this, &CPTZLocate::OnPlayerStatus));
        }
    }
    if (concurrency_) {
        auto& slot = enable ? concurrency_->Attach : concurrency_->Detach;
        if (!slot.empty()) {
            slot(windowId, CRectAreaSelOP::kGroup, selector.get());
        }
    }
    return selector->Enable(enable);
}

bool CPTZLocate::SetPTZLocateParams(const LocateHandler* handler) {
    // Null leaves an empty handler and does not bring back OnLocateDone.
    locateHandler_ = handler != nullptr ? *handler : LocateHandler();
    return true;
}

// Looks up with find so that asking about an unknown player adds no entry.
CRectAreaSelOP* CPTZLocate::SelectorOf(int playerId) const {
    auto found = selectors_.find(playerId);
    return found == selectors_.end() ? nullptr : found->second.get();
}

bool CPTZLocate::OnPlayerStatus(int, int playerId, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                                Partsdeck::IPlayerMgrSet::PlayingSubState) {
    // A closed player's selector is disabled but kept, so the same player id finds it again.
    if (status == Partsdeck::IPlayerMgrSet::PlayerClosed) {
        if (CRectAreaSelOP* selector = SelectorOf(playerId)) {
            selector->Enable(false);
        }
    }
    return true;
}

void CPTZLocate::OnLocateDone(IRectAreaSelOP* selector, const float* start, const float* end,
                              WinEventArgs* event) {
    if (event == nullptr || event->kind != kLeftRelease || start == nullptr || end == nullptr) {
        return;
    }
    const int width = static_cast<int>(RectWidth(event->windowRect));
    const int height = static_cast<int>(RectHeight(event->windowRect));
    const GridPoint from = PointToGrid(wpPoint{start[0], start[1]}, width, height);
    const GridPoint to = PointToGrid(wpPoint{end[0], end[1]}, width, height);
    Json::Value params;
    params["left"] = static_cast<int>(from.x);
    params["top"] = static_cast<int>(from.y);
    params["right"] = static_cast<int>(to.x);
    params["bottom"] = static_cast<int>(to.y);
    // The corners are sent in drawing order, not sorted: a drag from grid (6000, 5000) to (2000,
    // 1000) gives left 6000, right 2000 and direction -1. A level drag, with equal y values, also
    // gives -1.
    params["direction"] = to.y > from.y ? 1 : -1;
    // Page event "PTZLocate" {left, top, right, bottom, direction}: a box drawn for PTZ locating, on the 8192 grid; direction 1 drawn downwards (zoom in), -1 upwards (zoom out).
    Foundation::FirePageEvent(&context_, "PTZLocate", params);
    if (selector != nullptr) {
        selector->PublishRect(false);
    }
}

}  // namespace Avcore
