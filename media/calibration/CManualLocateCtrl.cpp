/*
 * The page switches all windows at once, and each drag that ends comes back as one page event.
 * EnableManualLocate goes through the display's windows and hands those whose channel allows it to
 * SwitchWindow, which keeps one selector per player in selectors_ and turns it on or off. A
 * selector reports to OnSelectionDone, which finds the player through the same map, scales both
 * ends to the grid and fires the event. A selector stays in the map until the destructor: the exit
 * signal and a closed player just disable it. The interface sets are fetched when the components
 * are loaded; before that, windows count as none.
 */
#include "media/calibration/CManualLocateCtrl.h"

#include <json/json.h>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "media/core/RectHelpers.h"

namespace Avcore {

namespace {

constexpr int kLeftRelease = 6;

}  // namespace

CManualLocateCtrl::CManualLocateCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CManualLocateCtrl;
    // Page method "EnableManualLocate": manual locating on every window of a locating channel (enable): a click or a box drawn by mouse is sent as "ManualLocate"; true.
    bindings_.RegisterMethod("EnableManualLocate", 0, Foundation::MakeComMethod(this, &C::EnableManualLocate, "enable"));
    bindings_.Connect("localFuncOPExitSignal", fastdelegate::FastDelegate0<>(this, &C::OnLocalFuncOPExit));
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
}

CManualLocateCtrl::~CManualLocateCtrl() {
    // The page method and the signals go first, because their handlers walk selectors_.
    bindings_.Release();
    selectors_.clear();
}

void CManualLocateCtrl::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    devices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
}

void CManualLocateCtrl::OnLocalFuncOPExit() {
    for (auto& entry : selectors_) {
        entry.second->Enable(false);
    }
}

// Answers 0 when the player set or its function is not there; SwitchWindow takes 0 or less as a
// window without a player.
int CManualLocateCtrl::ActivePlayer(int window) const {
    return players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(window) : 0;
}

int CManualLocateCtrl::ChannelOf(int playerId) const {
    return players_ && !players_->GetPlayChannel.empty() ? players_->GetPlayChannel(playerId) : 0;
}

bool CManualLocateCtrl::EnableManualLocate(bool enable) {
    const int count = display_ && !display_->GetNodeCount.empty() ? display_->GetNodeCount() : 0;
    const int device = devices_ && !devices_->GetLastLoginResult.empty() ? devices_->GetLastLoginResult() : 0;
    for (int i = 0; i < count; ++i) {
        const int window = !display_->GetWindowId.empty() ? display_->GetWindowId(i, 0) : 0;
        const int channel = ChannelOf(ActivePlayer(window));
        // Without a customer set the attribute counts as 1, so the window is switched; an
        // attribute of 0 leaves the window untouched.
        const int attribute = customer_ && !customer_->GetChannelAttribute.empty()
                                  ? customer_->GetChannelAttribute(device, channel)
                                  : 1;
        if (attribute != 0) {
            SwitchWindow(window, enable);
        }
    }
    return true;
}

void CManualLocateCtrl::SwitchWindow(int window, bool enable) {
    const int playerId = ActivePlayer(window);
    if (playerId <= 0) {
        return;
    }
    // This is a reference to the map's own slot, which operator[] creates empty for a new player,
    // so filling it below stores the selector. The early return above keeps players of 0 or less
    // out of the map.
    std::unique_ptr<CRectAreaSelOP>& selector = selectors_[playerId];
    if (!selector) {
        selector = std::make_unique<CRectAreaSelOP>(&context_, window, playerId);
        selector->SetDoneHandler(CRectAreaSelOP::DoneHandler(this, &CManualLocateCtrl::OnSelectionDone));
        // Connected once, together with the selector's creation; connecting on each switch would
        // add the same handler again.
        if (players_ && !players_->ConnectPlayerStatus.empty()) {
            players_->ConnectPlayerStatus(
                playerId, Partsdeck::IPlayerMgrSet::StatusHandler(this, &CManualLocateCtrl::OnPlayerStatus));
        }
    }
    selector->Enable(enable);
}

int CManualLocateCtrl::PlayerOf(const IRectAreaSelOP* selector) const {
    // The landed selector answers its window, not its player: the map knows the player.
    for (const auto& entry : selectors_) {
        if (static_cast<const IRectAreaSelOP*>(entry.second.get()) == selector) {
            return entry.first;
        }
    }
    // A null selector ends here too, because the map holds no null entries; the caller then asks
    // for the channel of player 0.
    return 0;
}

CRectAreaSelOP* CManualLocateCtrl::SelectorOf(int playerId) const {
    auto found = selectors_.find(playerId);
    return found == selectors_.end() ? nullptr : found->second.get();
}

bool CManualLocateCtrl::OnPlayerStatus(int, int playerId, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                                       Partsdeck::IPlayerMgrSet::PlayingSubState) {
    if (status == Partsdeck::IPlayerMgrSet::PlayerClosed) {
        if (CRectAreaSelOP* selector = SelectorOf(playerId)) {
            selector->Enable(false);
        }
    }
    return true;
}

void CManualLocateCtrl::OnSelectionDone(IRectAreaSelOP* selector, const float* start, const float* end,
                                        WinEventArgs* event) {
    // Events other than the left button's release are dropped, so a drag in progress sends nothing
    // to the page.
    if (event == nullptr || event->kind != kLeftRelease || start == nullptr || end == nullptr) {
        return;
    }
    const int width = static_cast<int>(RectWidth(event->windowRect));
    const int height = static_cast<int>(RectHeight(event->windowRect));
    const GridPoint from = PointToGrid(wpPoint{start[0], start[1]}, width, height);
    const GridPoint to = PointToGrid(wpPoint{end[0], end[1]}, width, height);
    // The floats are compared exactly: a release one pixel away from the press is already a box.
    const bool samePoint = start[0] == end[0] && start[1] == end[1];
    Json::Value params;
    // The corners are sent as drawn, not sorted: after an upward drag, top is the larger of the
    // two.
    params["left"] = static_cast<int>(from.x);
    params["top"] = static_cast<int>(from.y);
    params["right"] = static_cast<int>(to.x);
    params["bottom"] = static_cast<int>(to.y);
    params["channel"] = ChannelOf(PlayerOf(selector));
    // Y grows downwards. From (100, 200) to (160, 80) gives 1, to (160, 260) gives 0, and a level
    // drag to (160, 200) gives 1 because of the <=. Both ends at (100, 200) give -1.
    params["direction"] = samePoint ? -1 : (end[1] <= start[1] ? 1 : 0);
    // Page event "ManualLocate" {left, top, right, bottom, channel, direction}: a box (or a click, direction -1) drawn for manual locating, on the 8192 grid; direction 1 drawn upwards, 0 downwards.
    Foundation::FirePageEvent(&context_, "ManualLocate", params);
    if (selector != nullptr) {
        selector->PublishRect(false);
    }
}

}  // namespace Avcore
