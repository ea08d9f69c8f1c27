/*
 * Holds a button's pictures, state and colour and draws them into the pane's window. A left press
 * arrives either from the window's own messages through OnMouse or from a caller through
 * OfferInput; both end in Click, which takes the next state from the handler and paints at once.
 * SetState, SetPictures and SetBackground only ask for a later paint.
 */
#include "sdkshelf/panekit/PaneButton.h"

#include <algorithm>

#include "sdkshelf/panekit/PictureFiles.h"

namespace Panekit {

void PaneButton::SetClickHandler(const ButtonClickHandler* handler) {
    clickHandler_ = handler == nullptr ? ButtonClickHandler() : *handler;
}

void PaneButton::SetBackground(float red, float green, float blue, float /*opacity*/) {
    // Clamped first, because converting a float outside the byte's range is undefined: 300 gives
    // 255 and -5 gives 0.
    auto channel = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f)); };
    background_ = platform::rgb(channel(red), channel(green), channel(blue));
    Invalidate();
}

bool PaneButton::SetPictures(int state, const char* picture, const char* hoverPicture, const char* mask) {
    if (state < 1 || state >= kStates || picture == nullptr) {
        return false;
    }
    auto loaded = PictureFiles::Load(picture);
    auto hover = PictureFiles::Load(hoverPicture == nullptr ? "" : hoverPicture);
    // Returning before the assignment keeps the state's earlier pictures. A hover picture is
    // required only when one was named.
    if (!loaded || (hoverPicture != nullptr && !hover)) {
        return false;
    }
    pictures_[state] = Pictures{loaded, hover, PictureFiles::Load(mask == nullptr ? "" : mask)};
    Invalidate();
    return true;
}

void PaneButton::SetState(int state) {
    // Stored unchecked; PaintContent shows just the background for a state without a picture.
    state_ = state;
    Invalidate();
}

void PaneButton::Show(bool show) {
    visible_ = show;
    if (window() != nullptr) {
        platform::Windows::show(window(), show ? platform::SW_SHOWNA : platform::SW_HIDE);
    }
}

bool PaneButton::HasPicture(int state) const {
    return state >= 1 && state < kStates && pictures_[state].picture != nullptr;
}

const char* PaneButton::TipText() const {
    if (tipProvider_.empty()) {
        return "";
    }
    const char* text = tipProvider_();
    return text == nullptr ? "" : text;
}

bool PaneButton::OfferInput(WinEventArgs* event, wpRect* /*rect*/) {
    if (event == nullptr || !visible_ || window() == nullptr) {
        return false;
    }
    // The record's point is in the coordinates the button is placed in.
    const wpRect& r = rect();
    const float x = static_cast<float>(event->x);
    const float y = static_cast<float>(event->y);
    // Right and bottom edges are outside, so of two buttons meeting at x 60 only the right one
    // takes that point.
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) {
        return false;
    }
    if (event->kind == 5) {
        Click();
    }
    return true;
}

void PaneButton::Click() {
    if (!clickHandler_.empty()) {
        SetState(clickHandler_(GetId(), 0, state_));
    }
    Paint();
}

void PaneButton::PaintContent(platform::DrawingContext& dc) {
    if (!visible_) {
        return;
    }
    platform::Brush brush{false, background_};
    dc.fillRect(platform::Rect{0, 0, Width(), Height()}, brush);
    if (HasPicture(state_)) {
        DrawPicture(dc, *pictures_[state_].picture, 0, 0, Width(), Height());
    }
}

bool PaneButton::OnMouse(WinEventArgs& event) {
    if (event.kind == 5) {
        Click();
        return true;
    }
    return false;
}

}  // namespace Panekit
