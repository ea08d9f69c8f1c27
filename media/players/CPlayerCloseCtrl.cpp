/*
 * Puts a close button on the tool bars of video windows and turns a click into closing the player
 * active in that window. The page switches the feature on, the display's signal then leads to a
 * button for a node, and the button's ID is kept with that node. A click follows the chain back
 * from button to node, window and active player, and the page hears of it when the player really
 * closed. The interface sets are fetched once the components have loaded, so buttons are made only
 * after that.
 */
#include "media/players/CPlayerCloseCtrl.h"

#include <json/json.h>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "media/core/AddToolbarButton.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

namespace {

constexpr int kClick = 2;
constexpr int kClosePlace = 7;

}  // namespace

CPlayerCloseCtrl::CPlayerCloseCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    // One delegate serves all the buttons; the button ID passed to it tells them apart.
    click_.bind(this, &CPlayerCloseCtrl::OnButtonEvent);
    bindings_.Connect("ImplComLoaded",
                      fastdelegate::FastDelegate0<>(this, &CPlayerCloseCtrl::OnImplComLoaded));
    // Page method "SetCloseBtnEnble": whether the windows' close buttons close their video (state); true.
    bindings_.RegisterMethod("SetCloseBtnEnble", 0,
                             Foundation::MakeComMethod(this, &CPlayerCloseCtrl::SetCloseBtnEnble, "state"));
}

// The connected delegates hold a bare pointer to this object, so the bindings are released before
// the members go.
CPlayerCloseCtrl::~CPlayerCloseCtrl() {
    bindings_.Release();
}

void CPlayerCloseCtrl::OnImplComLoaded() {
    bindings_.Connect("UserCreatingButtonSignal",
                      fastdelegate::FastDelegate2<int, int>(this, &CPlayerCloseCtrl::OnCreatingButton));
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    playerMgr_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    texts_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITranslationTableSet>(&context_, "");
}

// Only later creations look at the flag. Buttons already made stay and keep working after it is
// turned off.
bool CPlayerCloseCtrl::SetCloseBtnEnble(bool state) {
    enabled_ = state;
    return true;
}

void CPlayerCloseCtrl::OnCreatingButton(int nodeIndex, int secondValue) {
    CreateButton(nodeIndex, secondValue);
}

const char* CPlayerCloseCtrl::TipKey() const {
    const bool hasOwn = texts_ && !texts_->HasTranslation.empty() && texts_->HasTranslation("com.Close");
    return hasOwn ? "w_VideoClose" : "com.Close";
}

// Gives an empty text, never null, when the table, its delegate or the translation is missing.
const char* CPlayerCloseCtrl::GetTipText() {
    if (!texts_ || texts_->Translate.empty()) {
        return "";
    }
    const char* text = texts_->Translate(TipKey());
    return text == nullptr ? "" : text;
}

bool CPlayerCloseCtrl::CreateButton(int nodeIndex, int secondValue) {
    if (!enabled_) {
        return false;
    }
    Panekit::IButton* button = AddToolbarButton(
        display_.get(), nodeIndex, secondValue, "CloseVideo", click_, kClosePlace,
        Partsdeck::IMultiNodeDisplayMgrSet::TipProvider(this, &CPlayerCloseCtrl::GetTipText));
    if (button == nullptr) {
        return false;
    }
    const int buttonId = button->GetId();
    // OnButtonEvent finds the node through this entry; a click on an unrecorded button would do
    // nothing.
    buttons_[buttonId] = Button{nodeIndex, 0, button};
    const int windowId = display_->GetWindowId.empty() ? -1 : display_->GetWindowId(nodeIndex, secondValue);
    windowButtons_[windowId] = buttonId;
    return true;
}

// The event comes back unchanged on every path, as the state for the button to show. For a button
// on node 3 whose window 3 has active player 5, a click calls ClosePlayer(5) and the page receives
// nodeIndex 5.
int CPlayerCloseCtrl::OnButtonEvent(int buttonId, int /*value*/, int event) {
    auto found = buttons_.find(buttonId);
    if (found == buttons_.end()) {
        return event;
    }
    const int windowId =
        display_ && !display_->GetWindowId.empty() ? display_->GetWindowId(found->second.nodeIndex, 0) : -1;
    // Looked up at click time, since the window may have changed players since the button was
    // made. Without an active player this is 0, an ID the manager does not allocate, as its
    // numbers start at 1.
    const int playerId =
        playerMgr_ && !playerMgr_->GetActivePlayer.empty() ? playerMgr_->GetActivePlayer(windowId) : 0;
    // The page is told only when ClosePlayer answers true; a player without a close handler, or
    // one that refuses, raises no page event.
    if (event == kClick && playerMgr_ && !playerMgr_->ClosePlayer.empty() &&
        playerMgr_->ClosePlayer(playerId)) {
        Json::Value params;
        params["nodeIndex"] = playerId;
        // Page event "CloseWindow" {nodeIndex}: a window's close button closed its video; nodeIndex holds the closed player's ID.
        Foundation::FirePageEvent(&context_, "CloseWindow", params);
    }
    return event;
}

}  // namespace Avcore
