/*
 * Turns a click on a toolbar button into switching one audio channel of the window's active
 * player. Construction only binds delegates and waits for ImplComLoaded; the interface sets and
 * the button creation signal are obtained there. OnCreatingButton records the pair in buttons_,
 * and a click then leads from button id to node, window ID and player. Player status and device
 * changes come back through the same map to reset, show or hide the buttons.
 */
#include "media/players/CMultiTrackAudioCtrl.h"

#include "framework/ComponentHelpers.h"
#include "media/core/AddToolbarButton.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

namespace {

// Consecutive place arguments for AddToolbarButton, the lower one for Sounds1.
constexpr int kFirstPlace = 8;
constexpr int kSecondPlace = 9;

}  // namespace

CMultiTrackAudioCtrl::CMultiTrackAudioCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CMultiTrackAudioCtrl;
    click_.bind(this, &C::OnButtonClick);
    status_.bind(this, &C::OnPlayerStatus);
    creating_.bind(this, &C::OnCreatingButton);
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
    bindings_.Connect("ImplComPreRelease", fastdelegate::FastDelegate0<>(this, &C::OnImplComPreRelease));
}

CMultiTrackAudioCtrl::~CMultiTrackAudioCtrl() {
    // Runs before the members are destroyed, because the connected delegates hold a plain pointer
    // to this object.
    bindings_.Release();
}

void CMultiTrackAudioCtrl::OnImplComLoaded() {
    bindings_.Connect("UserCreatingButtonSignal", creating_);
    bindings_.Connect("DeviceInfoChangedSignal",
                      fastdelegate::FastDelegate0<>(this, &CMultiTrackAudioCtrl::OnDeviceInfoChanged));
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    texts_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITranslationTableSet>(&context_, "");
    playerMgr_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    displayAgain_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    devices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
}

void CMultiTrackAudioCtrl::OnImplComPreRelease() {
    if (!context_.DisconnectSignal.empty()) {
        // Wraps the same creating_ delegate that OnImplComLoaded connected, so the handler named
        // here is the one registered.
        Foundation::Any handler(creating_);
        context_.DisconnectSignal("UserCreatingButtonSignal", &handler);
    }
}

bool CMultiTrackAudioCtrl::TwoChannels() {
    // Exactly 2 counts: 1 or 4 channels, or a missing customer set, answer false and keep the
    // buttons hidden.
    return customer_ && !customer_->GetAudioChannelCount.empty() && customer_->GetAudioChannelCount() == 2;
}

int CMultiTrackAudioCtrl::WindowOf(int nodeIndex) {
    // View index 0 is the node's main video window, not its inset. Without a display the answer is
    // -1.
    return display_ && !display_->GetWindowId.empty() ? display_->GetWindowId(nodeIndex, 0) : -1;
}

const char* CMultiTrackAudioCtrl::Translate(const char* key) {
    // Callers get an empty string rather than null when the table or the text is missing.
    if (!texts_ || texts_->Translate.empty()) {
        return "";
    }
    const char* text = texts_->Translate(key);
    return text == nullptr ? "" : text;
}

const char* CMultiTrackAudioCtrl::GetFirstTip() {
    return Translate("med.Sounds1");
}

const char* CMultiTrackAudioCtrl::GetSecondTip() {
    return Translate("med.Sounds2");
}

void CMultiTrackAudioCtrl::OnCreatingButton(int nodeIndex, int secondValue) {
    using Tip = Partsdeck::IMultiNodeDisplayMgrSet::TipProvider;
    Panekit::IButton* first = AddToolbarButton(display_.get(), nodeIndex, secondValue, "Sounds1", click_,
                                               kFirstPlace, Tip(this, &CMultiTrackAudioCtrl::GetFirstTip));
    Panekit::IButton* second = AddToolbarButton(display_.get(), nodeIndex, secondValue, "Sounds2", click_,
                                                kSecondPlace, Tip(this, &CMultiTrackAudioCtrl::GetSecondTip));
    // The pair is recorded only if both buttons exist, so buttons_ never holds a null button.
    if (first == nullptr || second == nullptr) {
        return;
    }
    buttons_[first->GetId()] = Button{nodeIndex, 0, 0, first};
    buttons_[second->GetId()] = Button{nodeIndex, 0, 1, second};
    // Hidden buttons stay in buttons_, which lets OnDeviceInfoChanged show them once the device
    // reports two channels.
    if (!TwoChannels() && display_ && !display_->SetButtonVisible.empty()) {
        display_->SetButtonVisible(first, false);
        display_->SetButtonVisible(second, false);
    }
}

bool CMultiTrackAudioCtrl::SwitchTrack(int windowId, int track, bool enable) {
    const int player =
        playerMgr_ && !playerMgr_->GetActivePlayer.empty() ? playerMgr_->GetActivePlayer(windowId) : 0;
    if (player <= 0) {
        return false;
    }
    // A player above 0 can only have come from playerMgr_, so the pointer needs no second check.
    // The status handler is connected before the channel is switched on, so that a later close can
    // release the button.
    if (enable && !playerMgr_->ConnectPlayerStatus.empty()) {
        playerMgr_->ConnectPlayerStatus(player, status_);
    }
    return !playerMgr_->ControlPlayerAudioChannel.empty() &&
           playerMgr_->ControlPlayerAudioChannel(track, enable, player);
}

// Returns the state the button should take. For example, Sounds2 arriving as Released (2) enables
// track 1 and gives Pressed (3) if the player accepts, otherwise stays at 2. An unknown key
// returns the state unchanged.
int CMultiTrackAudioCtrl::OnButtonClick(int buttonKey, int /*value*/, int state) {
    auto found = buttons_.find(buttonKey);
    if (found == buttons_.end()) {
        return state;
    }
    const int windowId = WindowOf(found->second.nodeIndex);
    if (state == Released) {
        return SwitchTrack(windowId, found->second.track, true) ? Pressed : Released;
    }
    if (state == Pressed) {
        // The result is ignored: the button goes back to Released even when no player is left to
        // switch.
        SwitchTrack(windowId, found->second.track, false);
        return Released;
    }
    return state;
}

bool CMultiTrackAudioCtrl::OnPlayerStatus(int windowId, int playerId,
                                          Partsdeck::IPlayerMgrSet::PlayerStatus status,
                                          Partsdeck::IPlayerMgrSet::PlayingSubState /*subState*/) {
    if (status == Partsdeck::IPlayerMgrSet::PlayerClosed) {
        // Both tracks end with the player, so the scan releases every button whose node currently
        // maps to this window.
        for (auto& [key, button] : buttons_) {
            if (WindowOf(button.nodeIndex) == windowId) {
                button.button->SetState(Released);
            }
        }
    }
    if (playerMgr_ && !playerMgr_->DisconnectPlayerStatus.empty()) {
        playerMgr_->DisconnectPlayerStatus(playerId, status_);
    }
    return true;
}

void CMultiTrackAudioCtrl::OnDeviceInfoChanged() {
    // Read once, so all buttons get the same visibility in this pass.
    const bool two = TwoChannels();
    for (auto& [key, button] : buttons_) {
        if (display_ && !display_->SetButtonVisible.empty()) {
            display_->SetButtonVisible(button.button, two);
        }
        if (display_ && !display_->PostRelayout.empty()) {
            display_->PostRelayout(key);
        }
    }
}

}  // namespace Avcore
