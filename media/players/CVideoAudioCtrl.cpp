/*
 * Puts a sound button on each window's tool bar and ties it to the window's active player. The
 * ImplComLoaded signal must come first: it fetches the interface sets and connects the button,
 * device and player handlers. OnCreatingButton then files each button by its id for clicks, and
 * its window for player status and focus changes. Clicks, focus switches and the page's close call
 * reach the player through SwitchSound. The button's own Pressed or Released state is the record
 * of whether sound is wanted.
 */
#include "media/players/CVideoAudioCtrl.h"

#include <json/json.h>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "media/core/AddToolbarButton.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

namespace {

constexpr int kAudioPlace = 6;

}  // namespace

CVideoAudioCtrl::CVideoAudioCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CVideoAudioCtrl;
    click_.bind(this, &C::OnButtonClick);
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
    using Foundation::MakeComMethod;
    // Page method "SetAudioFuncPro": the sound buttons' behaviour from a JSON text ({"ChannelMutex": true}: the sound follows a window switched into another place); false when it is not JSON.
    bindings_.RegisterMethod("SetAudioFuncPro", 0, MakeComMethod(this, &C::SetAudioFuncPro, "funcPro"));
    // Page method "QueryVideoAudioStatus": the state of every window's sound button, as a JSON list of 1 (on) and 0.
    bindings_.RegisterMethod("QueryVideoAudioStatus", 0, MakeComMethod(this, &C::QueryVideoAudioStatus));
    // Page method "CloseAllVideoAudio": every window's sound off and its button released; true.
    bindings_.RegisterMethod("CloseAllVideoAudio", 0, MakeComMethod(this, &C::CloseAllVideoAudio));
}

CVideoAudioCtrl::~CVideoAudioCtrl() {
    bindings_.Release();
}

void CVideoAudioCtrl::OnImplComLoaded() {
    using C = CVideoAudioCtrl;
    bindings_.Connect("UserCreatingButtonSignal",
                      fastdelegate::FastDelegate2<int, int>(this, &C::OnCreatingButton));
    bindings_.Connect("DeviceInfoChangedSignal",
                      fastdelegate::FastDelegate0<>(this, &C::OnDeviceInfoChanged));
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    playerMgr_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    if (playerMgr_ && !playerMgr_->ConnectAllPlayerStatus.empty()) {
        playerMgr_->ConnectAllPlayerStatus(Partsdeck::IPlayerMgrSet::StatusHandler(this, &C::OnPlayerStatus));
    }
    texts_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITranslationTableSet>(&context_, "");
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    shownDisplay_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
}

// Without the customer set or its function the answer is false, so the buttons are hidden.
bool CVideoAudioCtrl::SingleChannel() {
    return customer_ && !customer_->GetAudioChannelCount.empty() && customer_->GetAudioChannelCount() == 1;
}

int CVideoAudioCtrl::WindowOf(int nodeIndex) {
    return display_ && !display_->GetWindowId.empty() ? display_->GetWindowId(nodeIndex, 0) : -1;
}

int CVideoAudioCtrl::ActivePlayerOf(int windowId) {
    return playerMgr_ && !playerMgr_->GetActivePlayer.empty() ? playerMgr_->GetActivePlayer(windowId) : 0;
}

// Looks up the player at each call, so the switch reaches the one active now, not the one at
// button creation.
bool CVideoAudioCtrl::SwitchSound(int windowId, bool enable) {
    const int player = ActivePlayerOf(windowId);
    return playerMgr_ && !playerMgr_->ControlPlayerAudio.empty() &&
           playerMgr_->ControlPlayerAudio(player, enable);
}

// Goes from window id to button id to the entry, and answers null when either step finds nothing.
// The pointer aims into buttons_, so callers use it at once and do not keep it.
CVideoAudioCtrl::Button* CVideoAudioCtrl::ButtonOfWindow(int windowId) {
    auto window = windows_.find(windowId);
    if (window == windows_.end()) {
        return nullptr;
    }
    auto button = buttons_.find(window->second);
    return button == buttons_.end() ? nullptr : &button->second;
}

void CVideoAudioCtrl::OnCreatingButton(int nodeIndex, int secondValue) {
    Panekit::IButton* button =
        AddToolbarButton(display_.get(), nodeIndex, secondValue, "Audio", click_, kAudioPlace,
                         Partsdeck::IMultiNodeDisplayMgrSet::TipProvider(this, &CVideoAudioCtrl::GetTipText));
    if (button == nullptr) {
        return;
    }
    const int key = button->GetId();
    buttons_[key] = Button{nodeIndex, 0, button};
    const int windowId =
        display_ && !display_->GetWindowId.empty() ? display_->GetWindowId(nodeIndex, secondValue) : -1;
    windows_[windowId] = key;
    // A new button is hidden here unless the channel count is 1; OnDeviceInfoChanged shows it once
    // the count becomes 1.
    if (!SingleChannel() && shownDisplay_ && !shownDisplay_->SetButtonVisible.empty()) {
        shownDisplay_->SetButtonVisible(button, false);
    }
}

const char* CVideoAudioCtrl::GetTipText() {
    if (!texts_ || texts_->Translate.empty()) {
        return "";
    }
    // A table with dz.SoundOutput overrides the general med.Audio text. Since Translate answers
    // the key itself when it finds no text, a table with neither gives the tip "med.Audio".
    const bool own = !texts_->HasTranslation.empty() && texts_->HasTranslation("dz.SoundOutput");
    const char* text = texts_->Translate(own ? "dz.SoundOutput" : "med.Audio");
    return text == nullptr ? "" : text;
}

// The state passed in is the one before the click, and the result is the one to show. Released (2)
// becomes Pressed (3) only if the player accepts; a refusal keeps 2 and sends no event. Turning
// off gives Released whatever the player answers, without a page event. An unknown button gets its
// state back unchanged.
int CVideoAudioCtrl::OnButtonClick(int buttonKey, int /*value*/, int state) {
    auto found = buttons_.find(buttonKey);
    if (found == buttons_.end()) {
        return state;
    }
    const int windowId = WindowOf(found->second.nodeIndex);
    if (state == Released) {
        if (!SwitchSound(windowId, true)) {
            return Released;
        }
        Json::Value params;
        params["winID"] = windowId;
        params["state"] = 1;
        // Page event "VideoAudioStatus" {winID, state}: a window's sound turned on by its button (state 1).
        Foundation::FirePageEvent(&context_, "VideoAudioStatus", params);
        return Pressed;
    }
    if (state == Pressed) {
        SwitchSound(windowId, false);
        return Released;
    }
    return state;
}

bool CVideoAudioCtrl::OnPlayerStatus(int windowId, int /*playerId*/,
                                     Partsdeck::IPlayerMgrSet::PlayerStatus status,
                                     Partsdeck::IPlayerMgrSet::PlayingSubState /*subState*/) {
    if (status == Partsdeck::IPlayerMgrSet::PlayerClosed) {
        // Only the button is reset, with no call to the player, which is already closed. Otherwise
        // a later focus switch would still take this window for one whose sound is wanted.
        if (Button* button = ButtonOfWindow(windowId)) {
            button->button->SetState(Released);
        }
    }
    return true;
}

void CVideoAudioCtrl::OnDeviceInfoChanged() {
    const bool single = SingleChannel();
    for (auto& [key, button] : buttons_) {
        if (shownDisplay_ && !shownDisplay_->SetButtonVisible.empty()) {
            shownDisplay_->SetButtonVisible(button.button, single);
        }
        if (shownDisplay_ && !shownDisplay_->PostRelayout.empty()) {
            shownDisplay_->PostRelayout(key);
        }
    }
}

// The losing window goes silent first, but its button stays Pressed, so its sound returns when it
// gains the focus again. With windows 1 and 2 both Pressed, moving from 1 to 2 turns 1 off and 2
// on and reports winID 2; if 2 is Released, it stays silent.
void CVideoAudioCtrl::OnPlayWinSwitch(int, int, int losing, int, int, int gaining) {
    Button* lost = ButtonOfWindow(losing);
    if (lost != nullptr && lost->button->GetState() == Pressed) {
        SwitchSound(losing, false);
    }
    Button* gained = ButtonOfWindow(gaining);
    if (gained != nullptr && gained->button->GetState() == Pressed && SwitchSound(gaining, true)) {
        Json::Value params;
        params["winID"] = gaining;
        params["state"] = 1;
        Foundation::FirePageEvent(&context_, "VideoAudioStatus", params);
    }
}

bool CVideoAudioCtrl::SetAudioFuncPro(const char* funcPro) {
    Json::Value value;
    if (funcPro == nullptr || !Foundation::ParseJson(funcPro, value)) {
        return false;
    }
    const Json::Value* mutex = value.isObject() ? value.find("ChannelMutex", "ChannelMutex" + 12) : nullptr;
    // Only a boolean true connects the handler. A missing key, false or another type changes
    // nothing, yet the answer is true because the text was valid JSON.
    if (mutex != nullptr && mutex->isBool() && mutex->asBool()) {
        bindings_.Connect("playWinSwitchSignal", fastdelegate::FastDelegate6<int, int, int, int, int, int>(
                                                     this, &CVideoAudioCtrl::OnPlayWinSwitch));
    }
    return true;
}

const char* CVideoAudioCtrl::QueryVideoAudioStatus() {
    Json::Value states;
    // The list follows ascending button ids, as the map does, not window ids.
    for (auto& [key, button] : buttons_) {
        states.append(button.button->GetState() == Pressed ? 1 : 0);
    }
    // Kept in a member so that the returned pointer holds until the next call.
    status_ = states.toStyledString();
    return status_.c_str();
}

bool CVideoAudioCtrl::CloseAllVideoAudio() {
    for (auto& [key, button] : buttons_) {
        // The button is released even when the player refuses the switch, and no page event goes
        // out.
        if (button.button->GetState() == Pressed) {
            SwitchSound(WindowOf(button.nodeIndex), false);
            button.button->SetState(Released);
        }
    }
    return true;
}

}  // namespace Avcore
