// The tool bar of the multi-window display: the strip along the top of each window, its texts and
// the image buttons other parts of the component put there, and the module mode.
#include <string>

#include "media/players/CMultiVideoDisplay.h"
#include "media/players/PanekitLibrary.h"

namespace Avcore {

void CMultiVideoDisplay::SetText(Panekit::IElement* element, const char* text, int placement, int flag) {
    if (element != nullptr) {
        element->SetText(text, placement, flag);
    }
}

void CMultiVideoDisplay::Redraw(Panekit::IView* view) {
    if (view != nullptr) {
        view->Redraw(true);
    }
}

// The flags change directly and the posted layout then follows them; insets get the new value as
// well.
bool CMultiVideoDisplay::ShowToolbar(bool visible) {
    for (DisplayWindow& window : windows_) {
        window.titleStripShown = visible;
    }
    PostTask(&CMultiVideoDisplay::RelayoutTask, static_cast<int>(kExplicitRelayout));
    return true;
}

// Just a gate for later requests: buttons that are visible now stay so until something hides them.
bool CMultiVideoDisplay::SetShowButton(bool show) {
    buttonsAllowed_ = show;
    return true;
}

bool CMultiVideoDisplay::SetVisibilityOfAllButtons(bool visible) {
    // Set before the loop, because SetButtonVisible refuses to show a button while this flag is
    // false.
    buttonsAllowed_ = visible;
    for (DisplayWindow& window : windows_) {
        for (Panekit::IButton* button : window.buttons) {
            if (button != nullptr) {
                SetButtonVisible(button, visible);
            }
        }
        Redraw(window.toolbarView);
        // ShowStreamInfoNow reads this flag to decide whether the right end of the strip is free
        // for the resolution.
        window.buttonsShown = visible;
    }
    return true;
}

// The index is checked here because ShowButtonTask uses it unchecked. Hiding one button leaves
// buttonsShown as it is, since others may still be visible.
bool CMultiVideoDisplay::ShowOneButton(int nodeIndex, int buttonIndex, bool show) {
    DisplayWindow* window = WindowOfNode(nodeIndex);
    if (window == nullptr || buttonIndex < 0 || buttonIndex >= DisplayWindow::kButtonPlaces) {
        return false;
    }
    if (show) {
        window->buttonsShown = true;
    }
    PostTask(&CMultiVideoDisplay::ShowButtonTask, nodeIndex, buttonIndex, show);
    return true;
}

// Looks up window and button anew, so if the button was replaced since the request, the new one is
// changed.
void CMultiVideoDisplay::ShowButtonTask(int nodeIndex, int buttonIndex, bool show) {
    DisplayWindow* window = WindowOfNode(nodeIndex);
    if (window == nullptr) {
        return;
    }
    Panekit::IButton* button = window->buttons[static_cast<size_t>(buttonIndex)];
    if (button != nullptr) {
        button->Show(show);
    }
}

// A repeated mode clears nothing and sends no signal. On a change the texts are emptied before
// listeners hear of it.
bool CMultiVideoDisplay::SetModuleMode(int mode) {
    if (mode == moduleMode_) {
        return true;
    }
    moduleMode_ = mode;
    for (DisplayWindow& window : windows_) {
        SetText(window.centreText, "", 0, 1);
        window.centreTextIsPrompt = false;
        SetText(window.leftText, "", 0, 1);
        SetText(window.rightText, "", 0, 1);
        Redraw(window.videoView);
        Redraw(window.toolbarView);
    }
    modeSignal_.Emit(mode);
    return true;
}

// Makes a button, hangs it under the main view's root and loads pictures for three states. Null
// means an unknown node, a place out of range, no main view or a failed creation.
Panekit::IButton* CMultiVideoDisplay::CreateImageButton(
    int nodeIndex, int /*ignored*/, const char* name, Partsdeck::IMultiNodeDisplayMgrSet::TipProvider tip,
    const Partsdeck::IMultiNodeDisplayMgrSet::ButtonClickHandler* click, int place) {
    DisplayWindow* window = WindowOfNode(nodeIndex);
    if (window == nullptr || place < 0 || place >= DisplayWindow::kButtonPlaces || mainView_ == nullptr) {
        return nullptr;
    }
    ++idCounter_;
    Panekit::IButton* button = PanekitLibrary::CreateImageButton(context_);
    // A reference, so the assignment below changes the window's own list and not a copy.
    Panekit::IButton*& slot = window->buttons[static_cast<size_t>(place)];
    if (slot != nullptr) {
        // A second button for the same place takes it; the first leaves the strip but lives on
        // until the display goes, since its owner may still hold it.
        slot->Place(0, 0, 0, 0);
        retiredButtons_.push_back(slot);
    }
    // Assigned before the null check: if creation fails, the place is left empty rather than still
    // holding the retired button.
    slot = button;
    if (button == nullptr) {
        return nullptr;
    }
    button->SetBackground(65, 65, 65, 1);
    Panekit::ILayoutItem* root = mainView_->GetRootView()->GetLayoutItem();
    button->GetLayoutItem()->Attach(root, 4, idCounter_);
    root->AddChild(button->GetLayoutItem());
    const std::string prefix = name == nullptr ? "" : name;
    const std::string active = prefix + "_Active.png";
    const std::string inactive = prefix + "_InActive.png";
    const std::string disabled = prefix + "_Disable.png";
    const std::string hover = prefix + "_Hover.png";
    const std::string mask = prefix + "_Mask.png";
    // The name Snap asks for Snap_InActive.png, Snap_Hover.png and Snap_Mask.png. If that call
    // fails, the active picture stands in for the hover one.
    if (!button->SetPictures(2, inactive.c_str(), hover.c_str(), mask.c_str())) {
        button->SetPictures(2, inactive.c_str(), active.c_str(), mask.c_str());
    }
    button->SetPictures(3, active.c_str(), active.c_str(), mask.c_str());
    button->SetPictures(1, disabled.c_str(), disabled.c_str(), mask.c_str());
    button->SetTipProvider(tip);
    button->SetClickHandler(click);
    // No rectangle has been set up to this point; PlaceButtons gives the button its spot in a
    // later layout.
    return button;
}

// The gate applies to showing; a request to hide is let through even when buttons are not allowed.
bool CMultiVideoDisplay::SetButtonVisible(Panekit::IButton* button, bool visible) {
    if (!buttonsAllowed_ && visible) {
        return false;
    }
    PostTask(&CMultiVideoDisplay::SetButtonVisibleTask, button, visible);
    return true;
}

void CMultiVideoDisplay::SetButtonVisibleTask(Panekit::IButton* button, bool visible) {
    // Only buttons the display still holds: a task may run after its button was replaced.
    for (const DisplayWindow& window : windows_) {
        for (Panekit::IButton* held : window.buttons) {
            if (held != nullptr && held == button) {
                button->Show(visible);
                return;
            }
        }
    }
}

void CMultiVideoDisplay::SetNodeFlag(int nodeIndex, uint8_t flag) {
    DisplayWindow* window = WindowOfNode(nodeIndex);
    if (window != nullptr) {
        window->nodeFlag = flag;
    }
}

// An unknown node counts as having no title bar.
bool CMultiVideoDisplay::IsTitleBarShown(int nodeIndex) {
    DisplayWindow* window = WindowOfNode(nodeIndex);
    return window != nullptr && window->titleStripShown;
}

}  // namespace Avcore
