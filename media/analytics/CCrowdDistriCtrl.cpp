/*
 * Offers a crowd-density map over live video and switches it by toolbar button or page method.
 * When a player starts, a handler watches its data; the first crowd record posts a task that
 * reveals the button and ends the watching. A click or page call then goes through EnableOverlay,
 * which makes one overlay per player ID on demand. The button tables and the set of detected
 * players are shared with the data callback and guarded by tablesMutex_. The service sets are
 * fetched when the component has loaded, and each may be missing or have empty slots, so they are
 * tested before use.
 */
#include "media/analytics/CCrowdDistriCtrl.h"

#include <json/json.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "media/core/AddToolbarButton.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {
namespace {

// The same values as kMarker and kDensityType in CCrowdDensityData, whose OnDensityFrame refuses
// any other marker. Change them together, or the button would appear for records that class does
// not take.
constexpr std::uint16_t kCrowdMarker = 40;
constexpr long kCrowdType = 16;

}  // namespace

// The context is copied, so the overlays and posted tasks can be given a pointer to the member
// instead of the caller's object.
CCrowdDistriCtrl::CCrowdDistriCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CCrowdDistriCtrl;
    using Foundation::MakeComMethod;
    // These delegates are kept as members because the same detection_ is passed again when a
    // player is disconnected.
    click_.bind(this, &C::OnButtonClicked);
    detection_.bind(this, &C::OnDetectionData);
    status_.bind(this, &C::OnPlayerStatus);
    // Page method "SetCrowdDsitriAlhpa": the crowd map's opacity alpha (0 to 255) kept; false outside that range.
    bindings_.RegisterMethod("SetCrowdDsitriAlhpa", 0, MakeComMethod(this, &C::SetCrowdDsitriAlhpa, "alpha"));
    // Page method "SetVisibleRegion": the part of the video (left, top, right, bottom) the crowd maps may cover; true.
    bindings_.RegisterMethod("SetVisibleRegion", 0,
                             MakeComMethod(this, &C::SetVisibleRegion, "left", "top", "right", "bottom"));
    // Page method "EnableCrowdDistriMap": the crowd-density map over the live video of the window of node nodeIndex (its first view) on (enable) or off; false when the window plays nothing or has no map to turn off.
    bindings_.RegisterMethod("EnableCrowdDistriMap", 0, MakeComMethod(this, &C::EnableOnNode, "nodeIndex", "enable"));
    // Page method "EnableCrowdDistriMap" (nodeIndex, enable, playerID): the same over the video of the player playerID in that window (0: its active player); false for an ID beyond the int range.
    bindings_.RegisterMethod("EnableCrowdDistriMap", 0,
                             MakeComMethod(this, &C::EnableOnNodeForPlayer, "nodeIndex", "enable", "playerID"));
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
    bindings_.Connect("ImplComPreRelease", fastdelegate::FastDelegate0<>(this, &C::OnImplComPreRelease));
    bindings_.Connect("localFuncOPExitSignal", fastdelegate::FastDelegate0<>(this, &C::OnLocalFuncExit));
}

CCrowdDistriCtrl::~CCrowdDistriCtrl() {
    // The flag goes down before anything is taken apart, because the posted detection task and the
    // page events are tied to it. The overlays hold a pointer to context_, so they are cleared
    // while it still exists.
    alive_->store(false);
    bindings_.Release();
    StopWatching();
    overlays_.clear();
}

// The players' data signals must not call into a gone controller.
void CCrowdDistriCtrl::StopWatching() {
    // watching_ holds exactly the players whose data handler is attached. It is emptied at the
    // end, so a second call, from the destructor after the pre-release, disconnects nothing twice.
    if (players_ && !players_->DisconnectDecodedFrame.empty()) {
        for (int player : watching_) {
            players_->DisconnectDecodedFrame(player, detection_);
        }
    }
    watching_.clear();
}

void CCrowdDistriCtrl::OnImplComLoaded() {
    using C = CCrowdDistriCtrl;
    // The sets are fetched before the signals are connected, since the handlers work through them.
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    texts_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITranslationTableSet>(&context_, "");
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    deviceManager_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    bindings_.Connect("UserCreatingButtonSignal", fastdelegate::FastDelegate2<int, int>(this, &C::OnCreatingButtonSignal));
    bindings_.Connect("videoPlayWinRegionChangeSignal",
                      fastdelegate::FastDelegate2<int, const wpRect&>(this, &C::OnWindowRegionChange));
    bindings_.Connect("pluginViewResize",
                      fastdelegate::FastDelegate4<float, float, float, float>(this, &C::OnPluginViewResize));
    bindings_.Connect("IvsDrawOpen", fastdelegate::FastDelegate2<int, bool>(this, &C::OnIvsDrawOpen));
    if (players_ && !players_->ConnectAllPlayerStatus.empty()) {
        players_->ConnectAllPlayerStatus(status_);
    }
}

void CCrowdDistriCtrl::OnImplComPreRelease() {
    StopWatching();
    overlays_.clear();
}

void CCrowdDistriCtrl::OnLocalFuncExit() {
    using C = CCrowdDistriCtrl;
    // The overlays are switched off but stay in the map, so turning one on later reuses the
    // object.
    for (auto& [player, overlay] : overlays_) {
        overlay->Enable(false);
    }
    // A delegate built from the same object and method compares equal to the connected one, so the
    // signal can be dropped without having kept the first delegate.
    Foundation::DisconnectHostSignal(&context_, "UserCreatingButtonSignal",
                                     fastdelegate::FastDelegate2<int, int>(this, &C::OnCreatingButtonSignal));
    Foundation::DisconnectHostSignal(&context_, "videoPlayWinRegionChangeSignal",
                                     fastdelegate::FastDelegate2<int, const wpRect&>(this, &C::OnWindowRegionChange));
    Foundation::DisconnectHostSignal(&context_, "pluginViewResize",
                                     fastdelegate::FastDelegate4<float, float, float, float>(this, &C::OnPluginViewResize));
}

// Turns a view index of the page into the window's node, and PageIndexOf goes the other way. Both
// give -1 without a display, which EnableOverlay refuses.
int CCrowdDistriCtrl::FindNode(int viewIndex, int subIndex) const {
    return display_ && !display_->GetWindowId.empty() ? display_->GetWindowId(viewIndex, subIndex) : -1;
}

int CCrowdDistriCtrl::PageIndexOf(int node) const {
    return display_ && !display_->GetNodeIndexOfWindow.empty() ? display_->GetNodeIndexOfWindow(node) : -1;
}

CCrowdDistriOp* CCrowdDistriCtrl::OverlayOf(int player) const {
    // Looks up with find, because operator[] would leave a null entry, and the loops over
    // overlays_ use the pointers without a test.
    auto found = overlays_.find(player);
    return found == overlays_.end() ? nullptr : found->second.get();
}

// Goes from node to button ID to record. The record is copied out under the lock, so callers can
// use it and call the display without holding the mutex. On false, out is unchanged.
bool CCrowdDistriCtrl::FindButton(int node, Button& out) const {
    std::lock_guard<std::mutex> lock(tablesMutex_);
    auto id = nodeButtons_.find(node);
    if (id == nodeButtons_.end()) {
        return false;
    }
    auto found = buttons_.find(id->second);
    if (found == buttons_.end() || found->second.button == nullptr) {
        return false;
    }
    out = found->second;
    return true;
}

Panekit::IButton* CCrowdDistriCtrl::ButtonOf(int node) const {
    Button record{};
    return FindButton(node, record) ? record.button : nullptr;
}

bool CCrowdDistriCtrl::SetCrowdDsitriAlhpa(int alpha) {
    if (alpha < 0 || alpha > 255) {
        return false;
    }
    alpha_ = alpha;
    return true;
}

bool CCrowdDistriCtrl::SetVisibleRegion(int left, int top, int right, int bottom) {
    // The region is kept for overlays made later and passed at once to those that exist.
    region_ = wpRect{static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                     static_cast<float>(bottom)};
    for (auto& [player, overlay] : overlays_) {
        overlay->SetVisibleRegion(region_);
    }
    return true;
}

bool CCrowdDistriCtrl::EnableOnNode(int nodeIndex, bool enable) {
    // Player 0 stands for the window's active player, which EnableOverlay looks up.
    return EnableOverlay(FindNode(nodeIndex, 0), enable, 0);
}

bool CCrowdDistriCtrl::EnableOnNodeForPlayer(int nodeIndex, bool enable, unsigned int playerID) {
    // An id beyond the int range names no player.
    const int player = playerID > 0x7FFFFFFFu ? -1 : static_cast<int>(playerID);
    if (player < 0) {
        return false;
    }
    return EnableOverlay(FindNode(nodeIndex, 0), enable, player);
}

// Common end of page calls, button clicks and player closing. A player below 1 is replaced by the
// node's active one, and false is returned if there is none. Switching off keeps the overlay
// object, and a newly made overlay stays in the map even if Enable returns false.
bool CCrowdDistriCtrl::EnableOverlay(int node, bool enable, int player) {
    if (player < 1) {
        player = node >= 0 && players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(node) : 0;
    }
    if (player < 1 || node < 0) {
        return false;
    }
    std::unique_ptr<CCrowdDistriOp>& overlay = overlays_[player];
    if (!overlay) {
        if (!enable) {
            // The lookup above has just inserted an empty entry. It is taken out again so that the
            // map holds no null overlay.
            overlays_.erase(player);
            return false;
        }
        overlay = std::make_unique<CCrowdDistriOp>(&context_, node, player);
    }
    const bool result = overlay->Enable(enable);
    // Cuts the region to whole pixels towards zero, so 10.7 becomes 10. It is applied whatever
    // Enable returned, so a new overlay also gets a region set before it existed.
    const wpRect whole{std::trunc(region_.left), std::trunc(region_.top), std::trunc(region_.right),
                       std::trunc(region_.bottom)};
    region_ = whole;
    overlay->SetVisibleRegion(whole);
    return result;
}

bool CCrowdDistriCtrl::OnCreatingButton(int viewIndex, int subIndex) {
    Panekit::IButton* button =
        AddToolbarButton(display_.get(), viewIndex, subIndex, "CrowdDistr", click_, kButtonPlace,
                         Partsdeck::IMultiNodeDisplayMgrSet::TipProvider(this, &CCrowdDistriCtrl::GetTooltip));
    if (button == nullptr) {
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(tablesMutex_);
        // The record is reachable in two ways: clicks arrive with the button ID, while player
        // events arrive with the node.
        buttons_[button->GetId()] = Button{viewIndex, 0, button};
        nodeButtons_[FindNode(viewIndex, subIndex)] = button->GetId();
    }
    if (!display_->SetButtonVisible.empty()) {
        // The button starts hidden; OnCrowdStreamFound shows it once the player has delivered a
        // crowd record.
        display_->SetButtonVisible(button, false);
    }
    return true;
}

const char* CCrowdDistriCtrl::GetTooltip() {
    if (!texts_ || texts_->Translate.empty()) {
        return nullptr;
    }
    // Prefers the text under "CrowdDistriMap" and falls back to the "med." key when the table
    // lacks it.
    const bool own = !texts_->HasTranslation.empty() && texts_->HasTranslation("CrowdDistriMap");
    return texts_->Translate(own ? "CrowdDistriMap" : "med.CrowdDisctri");
}

// The right is asked for the last login, or login 0 when no device manager can tell. Without a
// customer set the answer is no.
bool CCrowdDistriCtrl::MayShowCrowdData() const {
    const int login = deviceManager_ && !deviceManager_->GetLastLoginResult.empty()
                          ? deviceManager_->GetLastLoginResult()
                          : 0;
    return customer_ && !customer_->HasDeviceAuthority.empty() && customer_->HasDeviceAuthority(login, "AuthEventCfg");
}

void CCrowdDistriCtrl::SendButtonVisibility(int node, bool visible) {
    Json::Value params;
    params["nodeIndex"] = PageIndexOf(node);
    params["name"] = "CrowdDistriMap";
    params["visible"] = visible;
    // Page event "SetVisibilityOfButton" {nodeIndex, name, visible}: asks the page to show (visible) or hide its button name ("CrowdDistriMap") for window nodeIndex.
    FirePageEventWhileAlive(context_, alive_, "SetVisibilityOfButton", params);
}

bool CCrowdDistriCtrl::OnPlayerStatus(int node, int player, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                                      Partsdeck::IPlayerMgrSet::PlayingSubState) {
    if (!MayShowCrowdData()) {
        return false;
    }
    if (status == Partsdeck::IPlayerMgrSet::PlayerPlaying) {
        {
            std::lock_guard<std::mutex> lock(tablesMutex_);
            // Forgetting the player lets a new playback be detected again.
            detected_.erase(player);
        }
        // A repeated playing status must not attach the handler twice, and insert reports true
        // only for a new player. The lock is already released here, because the handler being
        // attached takes the same mutex.
        if (players_ && !players_->ConnectDecodedFrame.empty() && watching_.insert(player).second) {
            players_->ConnectDecodedFrame(player, detection_);
        }
        return true;
    }
    if (status != Partsdeck::IPlayerMgrSet::PlayerClosed) {
        return true;
    }
    if (watching_.erase(player) != 0 && players_ && !players_->DisconnectDecodedFrame.empty()) {
        players_->DisconnectDecodedFrame(player, detection_);
    }
    Button record{};
    if (!FindButton(node, record)) {
        return false;
    }
    // A visible toolbar button is reset and hidden, and the map goes off with it. Otherwise the
    // page may be showing its own button, so it is asked to hide that. The player is named
    // explicitly, so closing does not depend on which player is active.
    if (record.button->IsVisible()) {
        record.button->SetState(Off);
        if (!display_->SetButtonVisible.empty()) {
            display_->SetButtonVisible(record.button, false);
        }
        EnableOverlay(FindNode(record.viewIndex, 0), false, player);
    } else {
        SendButtonVisibility(node, false);
    }
    return true;
}

bool CCrowdDistriCtrl::OnDetectionData(int player, char* data, long type, long length, long, void*) {
    // Two bytes are enough here, as only the marker is read; the rest of the record is not
    // checked. It is copied with memcpy because the buffer need not be aligned for a 16-bit read.
    if (type != kCrowdType || data == nullptr || length < 2) {
        return false;
    }
    std::uint16_t marker = 0;
    std::memcpy(&marker, data, sizeof marker);
    if (marker != kCrowdMarker) {
        return false;
    }
    int node = players_ && !players_->GetNodeOfPlayer.empty() ? players_->GetNodeOfPlayer(player) : 0;
    if (node < 0) {
        return false;
    }
    {
        // Frames that follow before the handler is gone find the player done.
        std::lock_guard<std::mutex> lock(tablesMutex_);
        if (!detected_.insert(player).second) {
            return false;
        }
    }
    // Only the first crowd record of a playback gets this far. The follow-up changes watching_ and
    // the display, which tablesMutex_ does not guard, so it is left to the component thread.
    RunOrPostWhileAlive(&context_, alive_, [this, player, node] { OnCrowdStreamFound(player, node); });
    return true;
}

// On the component thread: the button is shown (or the page asked to show its own), and the
// detection leaves the player.
void CCrowdDistriCtrl::OnCrowdStreamFound(int player, int node) {
    // Later data of this player no longer needs inspecting. The erase also lets the next playing
    // status attach the handler again.
    if (watching_.erase(player) != 0 && players_ && !players_->DisconnectDecodedFrame.empty()) {
        players_->DisconnectDecodedFrame(player, detection_);
    }
    Button record{};
    if (!FindButton(node, record)) {
        return;
    }
    // When the display cannot show the button, the page is asked to show its own. A relayout is
    // posted only when the toolbar button has appeared.
    if (!display_->SetButtonVisible.empty() && display_->SetButtonVisible(record.button, true)) {
        if (!display_->PostRelayout.empty()) {
            display_->PostRelayout(0);
        }
    } else {
        SendButtonVisibility(node, true);
    }
    // Connected once, at the first detected stream with a button. The flag keeps later streams
    // from connecting it again.
    if (!funcStatusConnected_) {
        funcStatusConnected_ = bindings_.Connect(
            "FuncStatusChangedSignal",
            fastdelegate::FastDelegate3<char*, int, bool>(this, &CCrowdDistriCtrl::OnFuncStatusChanged));
    }
}

// Local enlargement being switched on turns the map of the window's active player off and resets
// the button. Other functions, and enlargement being switched off, change nothing.
void CCrowdDistriCtrl::OnFuncStatusChanged(char* name, int node, bool on) {
    if (name == nullptr || std::strcmp(name, "localEnlarge") != 0 || !on) {
        return;
    }
    Button record{};
    if (!FindButton(node, record) || !record.button->IsVisible()) {
        return;
    }
    EnableOverlay(node, false, 0);
    record.button->SetState(Off);
}

// The return value is the button's new state. Off becomes On only if the overlay could be enabled,
// On becomes Off in any case, and an unknown button keeps its state.
int CCrowdDistriCtrl::OnButtonClicked(int buttonId, int, int state) {
    Button record{};
    {
        // The record is copied and the lock released before EnableOverlay runs, so overlay work is
        // not done under the table lock.
        std::lock_guard<std::mutex> lock(tablesMutex_);
        auto found = buttons_.find(buttonId);
        if (found == buttons_.end()) {
            return state;
        }
        record = found->second;
    }
    const int node = FindNode(record.viewIndex, 0);
    if (state == Off) {
        return EnableOverlay(node, true, 0) ? On : Off;
    }
    if (state == On) {
        EnableOverlay(node, false, 0);
        return Off;
    }
    return state;
}

void CCrowdDistriCtrl::OnWindowRegionChange(int node, const wpRect& rect) {
    // The new rectangle goes to the active player's overlay alone, and a window without one is
    // ignored.
    const int player = players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(node) : 0;
    if (player <= 0) {
        return;
    }
    if (CCrowdDistriOp* overlay = OverlayOf(player)) {
        overlay->OnWindowRegionChanged(node, rect);
    }
}

void CCrowdDistriCtrl::OnPluginViewResize(float, float, float, float) {
    for (auto& [player, overlay] : overlays_) {
        overlay->OnPluginResize();
    }
}

void CCrowdDistriCtrl::OnIvsDrawOpen(int player, bool open) {
    int node = players_ && !players_->GetNodeOfPlayer.empty() ? players_->GetNodeOfPlayer(player) : 0;
    if (player <= 0 || node < 0) {
        return;
    }
    // Rule drawing can need an overlay before the map was ever switched on, so opening creates one
    // without calling Enable. Closing without an overlay removes the entry this lookup inserted.
    std::unique_ptr<CCrowdDistriOp>& overlay = overlays_[player];
    if (!overlay) {
        if (!open) {
            overlays_.erase(player);
            return;
        }
        overlay = std::make_unique<CCrowdDistriOp>(&context_, node, player);
    }
    overlay->SetRuleDrawing(open);
}

}  // namespace Avcore
