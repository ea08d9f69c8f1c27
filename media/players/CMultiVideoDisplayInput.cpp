// Selection, full screen and input of the multi-window display: clicks select windows, other mouse
// events go to the window-event manager, double clicks toggle full screen, keys leave it.
#include <json/json.h>

#include <cmath>
#include <cstring>

#include "framework/CTask.h"
#include "framework/ComponentHelpers.h"
#include "media/players/CMultiVideoDisplay.h"
#include "media/players/ProductField.h"

namespace Avcore {
namespace {

constexpr int kLeftPress = 5;
constexpr int kDoubleClick = 7;
constexpr int kRightPress = 8;
constexpr int kKey = 15;
// Windows virtual-key codes in decimal, compared with the event's keyCode: 27 is 0x1B (Escape) and
// 164 is 0xA4 (left Alt).
constexpr std::uint16_t kEscape = 27;
constexpr std::uint16_t kLeftAlt = 164;

// The event kinds that may move the selection. A double click counts too, so on an unselected
// window it can select as a press does.
bool IsSelectingClick(int kind) {
    return kind == kLeftPress || kind == kDoubleClick || kind == kRightPress;
}

}  // namespace

int CMultiVideoDisplay::GetSelectedWinID() {
    return GetWindowId(selectedNode_, selectedView_);
}

// Moves the selection without checking whether the window is already the selected one; callers
// that care test that first. Reselecting the same window works because the old frame and flag are
// cleared before the new ones are set, but the page events then fire with equal old and new
// indexes.
bool CMultiVideoDisplay::SelectWindow(DisplayWindow& window) {
    const int previousNode = selectedNode_;
    const int previousView = selectedView_;
    selectedView_ = 0;
    selectedNode_ = window.nodeIndex;
    DisplayWindow* previous = WindowOfNode(previousNode);
    // Null when no window has the old node index; there is then no old frame or flag to clear.
    if (previous != nullptr) {
        if (previous->selectionFrame != nullptr) {
            previous->selectionFrame->Place(0, 0, 0, 0);
        }
        previous->selected = false;
        Redraw(previous->bottomView);
    }
    const wpRect cell = GetWindowCellRect(window.bottomViewId);
    if (window.selectionFrame != nullptr) {
        // The frame is one unit smaller than the cell each way: a cell from left 100 to right 420
        // gives a width of 319. The absolute value keeps the size right if the edges come in
        // reverse order.
        window.selectionFrame->Place(cell.left, cell.top, std::fabs(cell.right - cell.left) - 1,
                                     std::fabs(cell.bottom - cell.top) - 1);
    }
    Redraw(window.bottomView);
    window.selected = true;
    // The flag silences only the two page events; the selection, frame and redraw above have
    // already taken effect.
    if (!noSelectionEvents_) {
        Json::Value selected;
        selected["nodeIndex"] = selectedNode_;
        selected["viewIndex"] = 0;
        selected["preNodeIndex"] = previousNode;
        selected["preViewIndex"] = previousView;
        // Page event "SelectedView" {nodeIndex, viewIndex, preNodeIndex, preViewIndex}: another window selected (by click or call), with the one selected before.
        Foundation::FirePageEvent(&context_, "SelectedView", selected);
        Json::Value changed;
        changed["preIndex"] = previousNode;
        changed["curIndex"] = selectedNode_;
        // Page event "ViewSelected" {preIndex, curIndex}: the same change of selection by node index, for older pages.
        Foundation::FirePageEvent(&context_, "ViewSelected", changed);
    }
    return true;
}

bool CMultiVideoDisplay::SelectVideoWindow(int nodeIndex) {
    DisplayWindow* window = WindowOfNode(nodeIndex);
    if (window == nullptr) {
        return false;
    }
    // One window shows the selected one alone: selecting a window the layout has no cell for would
    // leave the display empty.
    if ((displayMode_ & kOneWindow) != 0 && window->cellIndex == -1) {
        return false;
    }
    return SelectWindow(*window);
}

// Steps through the visible range and wraps at its end: with windows 0 to 3 visible and 3
// selected, next becomes 4 and falls back to 0. With a single visible window it selects that
// window again.
bool CMultiVideoDisplay::ActiveNextVideoWindow() {
    int next = selectedNode_ + 1;
    if (next > lastVisible_) {
        next = firstVisible_;
    }
    DisplayWindow* window = WindowOfNode(next);
    return window != nullptr && GetWindowId(next, 0) != -1 && SelectWindow(*window);
}

bool CMultiVideoDisplay::ActiveNextVideoWindowOf(int /*nodeIndex*/, int /*viewIndex*/) {
    return ActiveNextVideoWindow();
}

bool CMultiVideoDisplay::ProhibitPublicSelView(bool enable) {
    noSelectionEvents_ = enable;
    return true;
}

bool CMultiVideoDisplay::EnableDoubleClickFullScreen(bool enable) {
    doubleClickFullScreen_ = enable;
    return true;
}

bool CMultiVideoDisplay::RegisterWinEventHandler(int windowId, Foundation::IWinEventHandler* handler) {
    if (!winEvents_ || winEvents_->RegisterWinEventHandler.empty()) {
        return false;
    }
    return winEvents_->RegisterWinEventHandler(windowId, handler);
}

bool CMultiVideoDisplay::UnregisterWinEventHandler(int windowId, Foundation::IWinEventHandler* handler) {
    if (!winEvents_ || winEvents_->UnregisterWinEventHandler.empty()) {
        return false;
    }
    return winEvents_->UnregisterWinEventHandler(windowId, handler);
}

bool CMultiVideoDisplay::IsZoraProduct() {
    return IsProductField(customer_.get(), "ZORA");
}

// Changes no mode bits itself. Its callers write displayMode_ first, so whatever the slot runs
// already sees the new mode. An unbound slot gives false.
bool CMultiVideoDisplay::CallFullScreen(bool enter) {
    if (!display_) {
        return false;
    }
    auto& slot = enter ? display_->EnterFullScreen : display_->ExitFullScreen;
    return !slot.empty() && slot();
}

// Accepts whatever the double-click setting is; OnLButtonDblClk checks the setting when the click
// arrives, so a change needs no new registration.
bool CMultiVideoDisplay::AcceptLButtonDblClk(int, WinEventArgs*, int* primary, int*) {
    if (primary != nullptr) {
        *primary = 2;
    }
    return true;
}

// Takes the current state from the IsFullScreen slot, not from displayMode_, and returns 1 on
// every path, including when double clicks are switched off.
int CMultiVideoDisplay::OnLButtonDblClk(WinEventArgs*, int) {
    if (!doubleClickFullScreen_) {
        return 1;
    }
    const bool fullScreen = display_ && !display_->IsFullScreen.empty() && display_->IsFullScreen();
    if (fullScreen) {
        // Back to windowed mode by the number of visible windows: four give 1 | 4 = 5, one gives 1
        // | 2 = 3.
        displayMode_ = visibleCount_ > 1 ? kWindowed | kSeveralWindows : kWindowed | kOneWindow;
        CallFullScreen(false);
        return 1;
    }
    if (IsZoraProduct()) {
        // For this product, enlarging takes two steps when more than two windows are visible: the
        // first double click leaves one window, still windowed (mode 3). That clears the
        // kSeveralWindows bit, so the next one takes the other branch to full screen (2 | 8 = 10).
        if (visibleCount_ > 2 && (displayMode_ & kSeveralWindows) != 0) {
            displayMode_ = kWindowed | kOneWindow;
            PostTask(&CMultiVideoDisplay::RelayoutTask, static_cast<int>(kExplicitRelayout));
            CallFullScreen(false);
        } else {
            displayMode_ = kOneWindow | kFullScreen;
            CallFullScreen(true);
        }
        return 1;
    }
    // The paired arrangement keeps its layout bits and gains full screen, for example 5 | 8 = 13;
    // any other arrangement becomes one window in full screen, 10.
    displayMode_ =
        arrangement_ == Panekit::IMainView::Paired ? displayMode_ | kFullScreen : kOneWindow | kFullScreen;
    CallFullScreen(true);
    return 1;
}

bool CMultiVideoDisplay::SetFullscreen(bool flag) {
    const bool fullScreen = (displayMode_ & kFullScreen) != 0;
    // Compares with the mode bits, so a repeated request succeeds without calling the slot again.
    if (flag == fullScreen) {
        return true;
    }
    if (flag) {
        displayMode_ = visibleCount_ > 1 ? kSeveralWindows | kFullScreen : kOneWindow | kFullScreen;
        // Only the product tested here and the paired arrangement keep several windows in full
        // screen (4 | 8 = 12); otherwise the mode is cut to one window, 10.
        if (!IsZoraProduct() && arrangement_ != Panekit::IMainView::Paired) {
            displayMode_ = kOneWindow | kFullScreen;
        }
    } else {
        displayMode_ = visibleCount_ > 1 ? kWindowed | kSeveralWindows : kWindowed | kOneWindow;
    }
    return CallFullScreen(flag);
}

bool CMultiVideoDisplay::OnSelectionEvent(WinEventArgs* event, int /*value*/) {
    if (event == nullptr) {
        return false;
    }
    DisplayWindow* window = WindowOfIdentifier(event->viewId);
    if (window == nullptr || !IsSelectingClick(event->kind)) {
        return false;
    }
    // A click on the selected node still goes through when another of its views is selected,
    // because SelectWindow sets the view back to 0.
    if (window->nodeIndex == selectedNode_ && selectedView_ == 0) {
        return false;
    }
    return SelectWindow(*window);
}

bool CMultiVideoDisplay::OnToolbarEvent(WinEventArgs* event, int /*value*/) {
    if (event == nullptr) {
        return false;
    }
    DisplayWindow* window = WindowOfIdentifier(event->viewId);
    if (window == nullptr) {
        return false;
    }
    if (IsSelectingClick(event->kind) && window->nodeIndex != selectedNode_) {
        SelectWindow(*window);
    }
    return true;
}

bool CMultiVideoDisplay::OnMouseEvent(WinEventArgs* event, int /*value*/) {
    if (event == nullptr) {
        return false;
    }
    DisplayWindow* window = WindowOfIdentifier(event->viewId);
    if (window == nullptr) {
        return false;
    }
    // A click that moves the selection is used up here and not queued; only later events on that
    // window reach the window-event manager.
    if (IsSelectingClick(event->kind) && window->nodeIndex != selectedNode_) {
        SelectWindow(*window);
        return true;
    }
    // Works on a copy, so the caller's event keeps its own key and view index. The copy is local,
    // so the pointer handed to the slot is valid only during that call.
    WinEventArgs record = *event;
    record.windowKey = window->nodeIndex;
    record.viewIndex = selectedView_;
    if (winEvents_ && !winEvents_->QueueWinEvent.empty()) {
        winEvents_->QueueWinEvent(&record);
    }
    return true;
}

bool CMultiVideoDisplay::OnDraw(int identifier, HDC context) {
    for (const DisplayWindow& window : windows_) {
        if (window.windowId == identifier) {
            drawSignal_.Emit(identifier, context);
            return true;
        }
    }
    return false;
}

bool CMultiVideoDisplay::OnKey(WinEventArgs* event) {
    if (event == nullptr || event->kind != kKey) {
        return false;
    }
    // Either sign of full screen is enough, the mode bits or the slot's answer. When neither
    // holds, Escape and left Alt go out on the key signal like other keys.
    const bool fullScreen = (displayMode_ & kFullScreen) != 0 ||
                            (display_ && !display_->IsFullScreen.empty() && display_->IsFullScreen());
    if ((event->keyCode == kEscape || event->keyCode == kLeftAlt) && fullScreen) {
        if (IsZoraProduct()) {
            return false;
        }
        displayMode_ = visibleCount_ > 1 ? kWindowed | kSeveralWindows : kWindowed | kOneWindow;
        return CallFullScreen(false);
    }
    keySignal_.Emit(event->keyCode);
    return true;
}

void CMultiVideoDisplay::OnHostInput(WinEventArgs& event) {
    if (event.kind == kKey) {
        if (mainView_ != nullptr) {
            mainView_->HandleKeyEvent(&event);
        }
        return;
    }
    wpRect zero{0, 0, 0, 0};
    for (DisplayWindow& window : windows_) {
        // The first view that takes the event ends the search, and within a window the video view
        // is asked before its tool bar.
        if (window.videoView != nullptr && window.videoView->OfferInput(&event, &zero)) {
            return;
        }
        if (window.toolbarView == nullptr || !window.toolbarView->OfferInput(&event, &zero)) {
            continue;
        }
        // Buttons are offered the event only after their tool bar has taken it. The break leaves
        // just this loop; the event counts as handled even if no button wants it.
        for (Panekit::IButton* button : window.buttons) {
            if (button != nullptr && button->OfferInput(&event, &zero)) {
                break;
            }
        }
        return;
    }
}

}  // namespace Avcore
