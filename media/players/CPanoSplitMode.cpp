/*
 * Turns a panorama by dragging. Apply() switches the play library to the mode and then registers
 * this object for the window's mouse events; a button press stores the pointer's place, and each
 * move adds to a running offset from which the record for the library is rebuilt. The destructor
 * ends the registration.
 */
#include "media/players/CPanoSplitMode.h"

#include "framework/ComponentHelpers.h"
#include "interfaces/types/WinEventArgs.h"
#include "media/core/WinEventKey.h"
#include "media/players/PlayLibrary.h"

namespace Avcore {

CPanoSplitMode::CPanoSplitMode(const ComponentContext* context, int windowId, int playerId)
    : ISplitMode(context, windowId, playerId) {
    winEvents_ = Foundation::QueryInterfaceSetOf<Partsdeck::IWinEventManagerSet>(&context_, "");
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    int width = 0;
    int height = 0;
    PictureSize(width, height);
    // At offset 0 the first part is the whole picture and the second has no width.
    const int record[8] = {0, 0, width, height, 0, 0, 0, height};
    std::copy(std::begin(record), std::end(record), record_);
}

CPanoSplitMode::~CPanoSplitMode() {
    // The key is worked out again from the display, so display_ must still be held here.
    if (registered_ && winEvents_ && !winEvents_->UnregisterWinEventHandler.empty()) {
        winEvents_->UnregisterWinEventHandler(WinEventKeyOf(display_.get(), windowId_), this);
    }
}

bool CPanoSplitMode::Apply() {
    if (Reel::SplitProc(&context_, Port(), 6) == 0) {
        return false;
    }
    if (winEvents_ && !winEvents_->RegisterWinEventHandler.empty()) {
        // Events are wanted only once the library has accepted the mode; the result is kept so
        // that the destructor unregisters only what was registered.
        registered_ = winEvents_->RegisterWinEventHandler(WinEventKeyOf(display_.get(), windowId_), this);
    }
    return true;
}

bool CPanoSplitMode::ApplyParam(const Json::Value& /*param*/) {
    return Apply();
}

void CPanoSplitMode::Release() {
    delete this;
}

bool CPanoSplitMode::AcceptLButtonDown(int, WinEventArgs*, int* primary, int* secondary) {
    if (primary != nullptr) {
        *primary = 4;
    }
    if (secondary != nullptr) {
        *secondary = 1;
    }
    return true;
}

bool CPanoSplitMode::AcceptMouseMove(int unused, WinEventArgs* event, int* primary, int* secondary) {
    return AcceptLButtonDown(unused, event, primary, secondary);
}

int CPanoSplitMode::OnLButtonDown(WinEventArgs* event, int) {
    if (event != nullptr) {
        lastX_ = static_cast<float>(event->x);
        lastY_ = static_cast<float>(event->y);
    }
    return 1;
}

// Turns the panorama by the pointer's move, in picture pixels, kept to whole multiples of 4.
int CPanoSplitMode::OnMouseMove(WinEventArgs* event, int) {
    if (event == nullptr) {
        return 0;
    }
    int w = 0;
    int h = 0;
    const float windowWidth = event->windowRect.right - event->windowRect.left;
    // The window width divides the move below, so an empty window must stop here. The last pointer
    // place is left as it was, and the next move counts from there.
    if (!PictureSize(w, h) || windowWidth <= 0) {
        return 0;  // nothing to turn yet
    }
    const int dx = static_cast<int>(static_cast<float>(event->x) - lastX_);
    // Scales the move from window to picture: 50 pixels in a window 500 wide turn a picture 4000
    // wide by 400.
    offset_ += static_cast<int>((static_cast<float>(dx) / windowWidth) * static_cast<float>(w));
    int left = 0;
    if (offset_ > 0) {
        // The remainder wraps full turns, and dividing and multiplying by 4 rounds down: with a
        // width of 4000, an offset of 4102 becomes 100 and left 3900.
        offset_ = offset_ % w / 4 * 4;
        left = w - offset_;
    } else {
        // The sign is taken off first so that both directions round towards zero: -402 becomes
        // -400, and left is 400.
        offset_ = -((-offset_) % w / 4 * 4);
        left = -offset_;
    }
    const int record[8] = {left, 0, w, h, 0, 0, left + 4, h};
    std::copy(std::begin(record), std::end(record), record_);
    Reel::SplitProcUpdate(&context_, Port(), record_);
    lastX_ = static_cast<float>(event->x);
    lastY_ = static_cast<float>(event->y);
    return 1;
}

}  // namespace Avcore
