/*
 * Carries window events and video frames to the engine's handlers, and answers the engine's
 * questions from the display and player sets. An event becomes a layer event fired through
 * mouseEvent_; a frame is wrapped in a drawing context and fired through drawEvent_. Two windows
 * can be in play at once: the size queries use the stored windowId_, while GetWindowId and the
 * view state use the display's current selection. The sets' operations may be unset, so each is
 * tested with empty() before it is called.
 */
#include "rules/setup/CViewWindow.h"

#include <cmath>

#include "framework/ComponentHelpers.h"
#include "rules/setup/CDrawContextImpl.h"

namespace Rulesetup {

CViewWindow::CViewWindow(const ComponentContext* context) : context_(context) {}

bool CViewWindow::Init() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(context_, "");
    return true;
}

bool CViewWindow::SetWindowId(int id) {
    windowId_.store(id);
    return true;
}

int CViewWindow::LayerEventType(int kind) {
    switch (kind) {
        case 5: return 1;   // left press
        case 6: return 2;   // left release
        case 7: return 3;   // double click
        case 8: return 4;   // right press
        case 9: return 5;   // right release
        case 10: return 9;  // move
        case 11: return 6;  // pointer tracking
        default: return 0;
    }
}

void CViewWindow::OnWinEvent(const WinEventArgs& event, int) {
    _VIDEOLAYER_EVENT_PARAM layerEvent{};
    layerEvent.type = LayerEventType(event.kind);
    layerEvent.value = 0;  // the press notice echoes it: events of this window carry 0
    layerEvent.x = static_cast<float>(event.x);
    layerEvent.y = static_cast<float>(event.y);
    mouseEvent_.Fire(0, layerEvent);
}

void CViewWindow::OnDraw(int windowId, long port, HDC dc, Panekit::IWindowRender* render) {
    // Stays a zero rectangle when the display set or its operation is missing; the frame is still
    // passed on.
    wpRect videoRect{};
    if (display_ && !display_->GetWindowCellRect.empty()) {
        videoRect = display_->GetWindowCellRect(windowId);
    }
    // The context lives on this stack frame, so the pointer the handlers receive is valid only
    // until Fire returns.
    CDrawContextImpl context(windowId, videoRect, dc, port, render);
    drawEvent_.Fire(windowId, &context);
}

void CViewWindow::DropHandlers() {
    // Takes the first handler again and again until none is left, so no index goes stale while the
    // list shrinks.
    while (mouseEvent_.Count() > 0) {
        mouseEvent_.Remove(mouseEvent_.At(0));
    }
    while (drawEvent_.Count() > 0) {
        drawEvent_.Remove(drawEvent_.At(0));
    }
}

int CViewWindow::SelectedWindow() const {
    return display_ && !display_->GetSelectedWindowId.empty() ? display_->GetSelectedWindowId() : 0;
}

int CViewWindow::GetWindowId() {
    return SelectedWindow();
}

int CViewWindow::ViewState(int value) const {
    const int id = SelectedWindow();
    if (!display_ || display_->SetWindowViewState.empty()) {
        return id;
    }
    return display_->SetWindowViewState(id, value) ? 1 : 0;
}

int CViewWindow::GetWindowValueA(int) {
    return ViewState(1);
}

int CViewWindow::GetWindowValueB() {
    return ViewState(0);
}

void CViewWindow::AddMouseHandler(CEventHandler<int, const _VIDEOLAYER_EVENT_PARAM&>* handler) {
    if (handler != nullptr) {
        mouseEvent_.Add(*handler);
    }
}

void CViewWindow::AddDrawHandler(CEventHandler<int, CDrawContext*>* handler) {
    if (handler != nullptr) {
        drawEvent_.Add(*handler);
    }
}

// Without a player set the answer is 0, and without an active player it is that player value
// itself, for example -1. In these early returns width and height keep what the caller put there,
// so set them beforehand.
int CViewWindow::GetPictureSize(int, int* width, int* height) {
    if (!players_ || players_->GetActivePlayer.empty()) {
        return 0;
    }
    const int player = players_->GetActivePlayer(windowId_.load());
    if (player <= 0 || players_->GetPictureSize.empty()) {
        return player;
    }
    return players_->GetPictureSize(player, width, height);
}

void CViewWindow::GetVideoSize(int, float* width, float* height, int) {
    // A zero rectangle gives size 0 by 0 when the display cannot answer. Swapped edges still give
    // a positive size: left 100 and right 20 make a width of 80.
    wpRect rect{};
    if (display_ && !display_->GetWindowDisplayRect.empty()) {
        rect = display_->GetWindowDisplayRect(windowId_.load());
    }
    if (width != nullptr) {
        *width = std::fabs(rect.right - rect.left);
    }
    if (height != nullptr) {
        *height = std::fabs(rect.bottom - rect.top);
    }
}

void CViewWindow::SetFullScreen(bool on) {
    if (!display_) {
        return;
    }
    if (on && !display_->EnterFullScreen.empty()) {
        display_->EnterFullScreen();
    } else if (!on && !display_->ExitFullScreen.empty()) {
        display_->ExitFullScreen();
    }
}

}  // namespace Rulesetup
