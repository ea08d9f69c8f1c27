/*
 * Keeps one button per video window and routes its clicks to the derived class. The constructor
 * listens for the end of component loading; OnImplComLoaded then starts listening for windows
 * creating their buttons and fetches the interfaces. Each button made is stored in buttons_ under
 * its ID, and OnClick uses that map to get from the ID back to the window.
 */
#include "media/analytics/CTrafficToolbarButton.h"

#include "framework/ComponentHelpers.h"
#include "media/core/AddToolbarButton.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

CTrafficToolbarButton::CTrafficToolbarButton(const ComponentContext* context, const char* name, int position,
                                             const char* tipKey)
    : name_(name), position_(position), tipKey_(tipKey) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    // The handler and the connections below hold a plain pointer to this object, so it must stay
    // at its address; copying is deleted for that.
    click_.bind(this, &CTrafficToolbarButton::OnClick);
    using C = CTrafficToolbarButton;
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
    bindings_.Connect("InterfaceInstantiationSignal",
                      fastdelegate::FastDelegate0<>(this, &C::OnInterfaceInstantiation));
}

CTrafficToolbarButton::~CTrafficToolbarButton() {
    // Ends the signal connections before the members their handlers use are destroyed.
    bindings_.Release();
}

void CTrafficToolbarButton::OnImplComLoaded() {
    bindings_.Connect("UserCreatingButtonSignal",
                      fastdelegate::FastDelegate2<int, int>(this, &CTrafficToolbarButton::CreatingButton));
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    devices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    texts_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITranslationTableSet>(&context_, "");
    // Runs last, so a derived class finds the shared interfaces already fetched.
    OnLoaded();
}

const char* CTrafficToolbarButton::GetTipText() {
    if (!texts_ || texts_->Translate.empty()) {
        return "";
    }
    const char* text = texts_->Translate(tipKey_);
    return text == nullptr ? "" : text;
}

bool CTrafficToolbarButton::OnCreatingButton(int nodeIndex, int owner) {
    Panekit::IButton* button = AddToolbarButton(
        display_.get(), nodeIndex, owner, name_, click_, position_,
        Partsdeck::IMultiNodeDisplayMgrSet::TipProvider(this, &CTrafficToolbarButton::GetTipText));
    if (button == nullptr) {
        return false;
    }
    // A click brings just the button's ID, so the node index is kept here for it.
    buttons_[button->GetId()] = Entry{nodeIndex, 0};
    if (!display_->SetButtonVisible.empty()) {
        display_->SetButtonVisible(button, false);
    }
    return true;
}

int CTrafficToolbarButton::ActivePlayer(int nodeIndex) const {
    // Without a display the window ID falls back to 0, and the player of window 0 is asked for.
    const int windowId = display_ && !display_->GetWindowId.empty() ? display_->GetWindowId(nodeIndex, 0) : 0;
    return players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(windowId) : 0;
}

int CTrafficToolbarButton::OnClick(int buttonId, int /*value*/, int state) {
    auto found = buttons_.find(buttonId);
    if (found == buttons_.end()) {
        // The derived class chooses the answer; the snapshot button returns kClicked, which is 2,
        // whatever the state.
        return UnknownButton(state);
    }
    return Clicked(found->second.nodeIndex, state);
}

}  // namespace Avcore
