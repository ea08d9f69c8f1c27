/*
 * Turns mouse work in one window into a zoomed part of a player's picture, driven by state_.
 * Enabling arms the operator and connects its draw and window event handlers; press, move and
 * release then carry it from Armed through BandPressed and BandDragging to Zoomed, and from there
 * through PanPressed and Panning back to Zoomed. rect_ holds the band or the shown part in window
 * pixels, and ApplyRegion translates it to picture pixels for the play library and to the 0..8191
 * grid for the region handler. The stored window size says which size rect_ belongs to, so it is
 * set before rectangles are moved against it. The band reaches Draw only through ring_.
 */
#include "media/overlays/CLocalEnlargeOP.h"

#include <json/json.h>

#include <cmath>

#include "framework/ComponentHelpers.h"
#include "interfaces/WindowViewRects.h"
#include "media/core/WinEventKey.h"
#include "media/overlays/ClampPointToRect.h"
#include "media/overlays/PlayLibraryOps.h"
#include "media/overlays/RepaintOverlay.h"

namespace Avcore {

namespace {

// Largest coordinate of region_: the whole picture runs from 0 to 8191 on both axes, whatever its
// pixel size.
constexpr float kGrid = 8191.0f;
// Share of the window size that half a wheel step adds or removes; the step methods apply it
// twice, so one wheel event changes the share by up to 0.1.
constexpr float kZoomStep = 0.05f;
constexpr int kPrimaryBid = 4;
constexpr int kRightPressBid = 3;
constexpr int kSecondaryBid = 4;

// Cuts toward zero: 3.9 gives 3, and a side shorter than one pixel gives 0, which the empty tests
// below then catch.
float Whole(float value) {
    return std::trunc(value);
}

wpPoint PointerOf(const WinEventArgs& event) {
    return wpPoint{static_cast<float>(event.x), static_cast<float>(event.y)};
}

// Writes each bid only where the caller gave room for it. The result is true in every case, so an
// Accept method can chain its state test with && and still have the bids filled in when it refuses
// the event.
bool Bid(int* primary, int* secondary, int first, int second) {
    if (primary != nullptr) {
        *primary = first;
    }
    if (secondary != nullptr) {
        *secondary = second;
    }
    return true;
}

}  // namespace

CLocalEnlargeOP::CLocalEnlargeOP(const ComponentContext* context, int windowId, int playerId,
                                 const CancelHandler& cancel)
    : windowId_(windowId), playerId_(playerId), cancel_(cancel) {
    // The copy comes first because both interface lookups below work on context_, not on the
    // caller's pointer.
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    // Without a display that can answer, viewIndex_ keeps its -1 and page events carry that value.
    if (display_ && !display_->GetNodeIndexOfWindow.empty()) {
        viewIndex_ = display_->GetNodeIndexOfWindow(windowId_);
    }
}

CLocalEnlargeOP::~CLocalEnlargeOP() {
    if (enabled_) {
        // The live steps: a derived operator is already gone here.
        CLocalEnlargeOP::Disable();
    }
}

bool CLocalEnlargeOP::SetEnabled(bool on) {
    if (on == enabled_) {
        return true;
    }
    // The flag changes before the work because Enable takes it back when it refuses. Disable is
    // virtual, so a derived operator runs its own steps from here.
    enabled_ = on;
    return on ? Enable() : Disable();
}

bool CLocalEnlargeOP::Enable() {
    // With no player manager the active player counts as 0, so only an operator made for player 0
    // gets past the test.
    const int active = players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(windowId_) : 0;
    if (active != playerId_) {
        // Another player shows in the window now: nothing is attached, so the zoom is not on.
        enabled_ = false;
        return false;
    }
    // Only a Detached operator connects, so the handlers are not registered a second time while it
    // is attached. The state becomes Armed first, since the Accept methods refuse button and wheel
    // events in Detached.
    if (state_ == Detached) {
        state_ = Armed;
        if (players_ && !players_->ConnectDraw.empty()) {
            players_->ConnectDraw(playerId_, Partsdeck::IPlayerMgrSet::DrawHandler(this, &CLocalEnlargeOP::Draw),
                                  nullptr);
        }
        if (display_ && !display_->RegisterWinEventHandler.empty()) {
            display_->RegisterWinEventHandler(WinEventKeyOf(display_.get(), windowId_), this);
        }
    }
    return true;
}

bool CLocalEnlargeOP::Disable() {
    // This test has to come before Reset, which puts the state back to Detached. The empty
    // rectangle with enable false leaves the source region at zero in ApplyRegion, which stands
    // for the whole picture.
    if (state_ > Detached) {
        const wpRect whole{0, 0, 0, 0};
        ApplyRegion(&whole, 0, 0, false);
    }
    if (players_ && !players_->DisconnectDraw.empty()) {
        // The delegate is built from the same object and method as the one Enable connected, so
        // that it names the same handler.
        players_->DisconnectDraw(playerId_, Partsdeck::IPlayerMgrSet::DrawHandler(this, &CLocalEnlargeOP::Draw));
    }
    if (display_ && !display_->UnregisterWinEventHandler.empty()) {
        display_->UnregisterWinEventHandler(WinEventKeyOf(display_.get(), windowId_), this);
    }
    enabled_ = false;
    Reset();
    return true;
}

bool CLocalEnlargeOP::ResetArea() {
    // Only Zoomed, PanPressed and Panning have a region to give up; a band still being drawn is
    // left as it is.
    if (state_ > BandDragging) {
        const wpRect whole{0, 0, 0, 0};
        ApplyRegion(&whole, 0, 0, false);
        Reset();
        // Reset ends in Detached, but the handlers are still connected here. Armed keeps the
        // Accept methods answering and keeps a later Enable from connecting them again.
        state_ = Armed;
    }
    return true;
}

// Forgets the rectangle, the points and the window size and detaches the state, but disconnects
// nothing: the caller either removes the handlers itself or sets the state to Armed afterwards.
// region_, ratios_ and the wheel direction are kept.
void CLocalEnlargeOP::Reset() {
    windowWidth_ = -1;
    windowHeight_ = -1;
    state_ = Detached;
    lastWheel_ = wpPoint{0, 0};
    focus_ = wpPoint{0, 0};
    press_ = wpPoint{0, 0};
    rect_ = wpRect{0, 0, 0, 0};
    anchor_ = wpPoint{0, 0};
    // The band is hidden with a record rather than by emptying the ring, which the draw side may be
    // reading at this moment.
    PublishBand(rect_, false);
}

// Until a size is stored both fields are -1, which the wheel and the pan take to mean that rect_
// has no earlier window size to be scaled from.
void CLocalEnlargeOP::StoreWindowSize(int width, int height) {
    windowWidth_ = width;
    windowHeight_ = height;
}

void CLocalEnlargeOP::PublishBand(const wpRect& rect, bool show) {
    // The record goes into the ring before the repaint request, so the drawing pass that follows
    // can find it.
    ring_.Put(ShownRect{rect, show ? 1 : 0});
    RepaintOverlay(display_.get(), windowId_);
}

void CLocalEnlargeOP::DragFlag(bool on) {
    if (display_ && !display_->SetWindowViewState.empty()) {
        display_->SetWindowViewState(windowId_, on ? 1 : 0);
    }
}

bool CLocalEnlargeOP::AcceptLButtonDown(int, WinEventArgs*, int* primary, int* secondary) {
    // Bid stands first so that the numbers are written even when a Detached operator refuses.
    return Bid(primary, secondary, kPrimaryBid, kSecondaryBid) && state_ != Detached;
}

bool CLocalEnlargeOP::AcceptLButtonUp(int, WinEventArgs*, int* primary, int* secondary) {
    return Bid(primary, secondary, kPrimaryBid, kSecondaryBid) && state_ != Detached;
}

bool CLocalEnlargeOP::AcceptRButtonDown(int, WinEventArgs*, int* primary, int* secondary) {
    return Bid(primary, secondary, kRightPressBid, kSecondaryBid) && state_ != Detached;
}

bool CLocalEnlargeOP::AcceptMouseMove(int, WinEventArgs*, int* primary, int* secondary) {
    Bid(primary, secondary, kPrimaryBid, kSecondaryBid);
    // Moves matter only after a press. BandPressed also outlasts a click, so moves without the
    // button are taken then as well.
    return state_ == BandPressed || state_ == BandDragging || state_ == PanPressed || state_ == Panning;
}

bool CLocalEnlargeOP::AcceptMouseWheel(int, WinEventArgs*, int* primary, int* secondary) {
    return WheelBid(primary, secondary);
}

bool CLocalEnlargeOP::WheelBid(int* primary, int* secondary) const {
    Bid(primary, secondary, kPrimaryBid, 0);
    // A press, a drag or a pan in progress keeps the wheel out, because a wheel step would rewrite
    // rect_ under it.
    return state_ == Armed || state_ == Zoomed;
}

wpRect CLocalEnlargeOP::BandTo(const wpPoint& pointer, const wpRect& window) const {
    wpRect band{0, 0, 0, 0};
    // Only the moving corner is clamped; press_ goes in as it was taken at the press.
    RectFromCorners(press_, ClampPointToRect(pointer, window), window, band);
    return band;
}

int CLocalEnlargeOP::OnLButtonDown(WinEventArgs* event, int) {
    if (event == nullptr) {
        return 1;
    }
    const wpPoint p = PointerOf(*event);
    // BandPressed is accepted again because a click leaves the state there; the new press simply
    // restarts the band from an empty rectangle at the pointer.
    if (state_ == Armed || state_ == BandPressed) {
        press_ = p;
        rect_ = wpRect{p.x, p.y, p.x, p.y};
        state_ = BandPressed;
    } else if (state_ == Zoomed) {
        // rect_ stays untouched: a pan needs only its starting point, and PanOffsets measures from
        // it.
        anchor_ = p;
        state_ = PanPressed;
    }
    return 1;
}

// Converts the pointer's way since the press into a shift of the shown part, scaled by the share
// of the window that part covers. With an 800 wide window and a 200 wide rect_, 100 pixels of
// pointer travel give 100 * 200 / 800 = 25. The cast cuts toward zero, so 3 pixels (0.75) give no
// shift yet. False means the window has no whole pixel to divide by, and dx and dy are then left
// alone.
bool CLocalEnlargeOP::PanOffsets(const WinEventArgs& event, int& dx, int& dy) const {
    const float w = Whole(RectWidth(event.windowRect));
    const float h = Whole(RectHeight(event.windowRect));
    if (w == 0 || h == 0) {
        return false;
    }
    const wpPoint p = PointerOf(event);
    dx = static_cast<int>((p.x - anchor_.x) * RectWidth(rect_) / w);
    dy = static_cast<int>((p.y - anchor_.y) * RectHeight(rect_) / h);
    return true;
}

int CLocalEnlargeOP::OnMouseMove(WinEventArgs* event, int) {
    if (event == nullptr) {
        return 1;
    }
    BeforeMove();
    switch (state_) {
        case BandPressed:
            // The first move only raises the drag flag and changes the state; the band appears
            // with the second one.
            DragFlag(true);
            state_ = BandDragging;
            break;
        case BandDragging:
            rect_ = BandTo(PointerOf(*event), event->windowRect);
            PublishBand(rect_, true);
            break;
        case PanPressed:
            DragFlag(true);
            state_ = Panning;
            break;
        case Panning: {
            int dx = 0;
            int dy = 0;
            // Leaving here for a zero shift also means that dragging back to the anchor keeps the
            // last shown offset until the next move or the release.
            if (!PanOffsets(*event, dx, dy) || (dx == 0 && dy == 0)) {
                break;
            }
            const int w = static_cast<int>(RectWidth(event->windowRect));
            const int h = static_cast<int>(RectHeight(event->windowRect));
            // The window was resized since rect_ was set, so rect_ is scaled to the new size:
            // going from 800 to 400 wide turns 200..400 into 100..200. The test for positive sizes
            // keeps the initial -1 out of the division.
            if ((w != windowWidth_ || h != windowHeight_) && windowWidth_ > 0 && windowHeight_ > 0) {
                rect_.left *= static_cast<float>(w) / static_cast<float>(windowWidth_);
                rect_.right *= static_cast<float>(w) / static_cast<float>(windowWidth_);
                rect_.top *= static_cast<float>(h) / static_cast<float>(windowHeight_);
                rect_.bottom *= static_cast<float>(h) / static_cast<float>(windowHeight_);
            }
            // OffsetRectInWindow clamps against the stored size, so the new one must be in place
            // before the call.
            StoreWindowSize(w, h);
            // Every move is measured from the press: the rectangle itself stays.
            const wpRect moved = OffsetRectInWindow(rect_, dx, dy);
            ApplyRegion(&moved, w, h, true);
            break;
        }
        default:
            break;
    }
    return 1;
}

int CLocalEnlargeOP::OnLButtonUp(WinEventArgs* event, int) {
    if (event == nullptr) {
        return 1;
    }
    switch (state_) {
        case BandPressed:
            // A click: the next move without the button goes on with the band.
            DragFlag(false);
            break;
        case BandDragging: {
            DragFlag(false);
            rect_ = BandTo(PointerOf(*event), event->windowRect);
            // A refused band goes back to BandPressed, so the next move starts dragging again from
            // the same press_. This operator refuses none; a derived one may.
            if (RefusesBand(rect_)) {
                state_ = BandPressed;
                break;
            }
            PublishBand(rect_, false);
            const int w = static_cast<int>(RectWidth(event->windowRect));
            const int h = static_cast<int>(RectHeight(event->windowRect));
            StoreWindowSize(w, h);
            // False means that the band covers no picture pixel or that the picture size is not
            // known. Nothing was sent to the play library, and the operator waits for another
            // band.
            if (!ApplyRegion(&rect_, w, h, true)) {
                state_ = Armed;
                break;
            }
            state_ = Zoomed;
            // ApplyRegion has just brought region_ up to date, so the report has to follow it.
            ReportRegion(region_);
            AfterBandApplied();
            break;
        }
        case PanPressed:
            DragFlag(false);
            state_ = Zoomed;
            break;
        case Panning: {
            DragFlag(false);
            state_ = Zoomed;
            int dx = 0;
            int dy = 0;
            // The moves showed shifted copies only; the release makes the shift part of rect_, so
            // the next pan starts from there. With no usable window size rect_ stays as it was.
            if (PanOffsets(*event, dx, dy)) {
                rect_ = OffsetRectInWindow(rect_, dx, dy);
            }
            break;
        }
        default:
            break;
    }
    return 1;
}

int CLocalEnlargeOP::OnRButtonDown(WinEventArgs* event, int) {
    if (event == nullptr) {
        return 1;
    }
    // This hook runs before the owner is asked, so its effect holds whichever way the owner
    // answers.
    BeforeRightPress(*event);
    // A true answer means the owner has dealt with the cancel, and nothing of the operator is
    // touched after it. With no handler, or on false, the operator resets itself.
    if (!cancel_.empty() && cancel_(windowId_, playerId_)) {
        return 1;
    }
    AfterRefusedCancel(*event);
    return 1;
}

void CLocalEnlargeOP::AfterRefusedCancel(const WinEventArgs&) {
    // Reaches one state further down than ResetArea: a band in the middle of its drag is dropped
    // too. The handlers stay connected, hence Armed after Reset.
    if (state_ > BandPressed) {
        const wpRect whole{0, 0, 0, 0};
        ApplyRegion(&whole, 0, 0, false);
        Reset();
        state_ = Armed;
    }
}

// Takes one zoom step on a copy of rect_, then stores and shows it. The state does not change
// here, so a wheel zoom begun in Armed stays in Armed and the next press starts a band, not a pan.
int CLocalEnlargeOP::OnMouseWheel(WinEventArgs* event, int) {
    if (event == nullptr) {
        return 1;
    }
    const wpPoint p = PointerOf(*event);
    const float W = RectWidth(event->windowRect);
    const float H = RectHeight(event->windowRect);
    if (focus_.x == 0 && focus_.y == 0) {
        focus_ = p;
    }
    wpRect r = rect_;
    // A zero right or bottom edge, as Reset leaves it, means that nothing is zoomed yet, so the
    // step starts from the whole window.
    if (r.right == 0 || r.bottom == 0) {
        r.right = W;
        r.bottom = H;
    }
    const int w = static_cast<int>(W);
    const int h = static_cast<int>(H);
    if (w == 0 || h == 0) {
        return 1;
    }
    // The first wheel event only records the window size; a later one at another size scales the
    // copy to it first, as the pan does.
    if (windowWidth_ < 0 || windowHeight_ < 0) {
        StoreWindowSize(w, h);
    } else if (windowWidth_ != w || windowHeight_ != h) {
        r.left *= static_cast<float>(w) / static_cast<float>(windowWidth_);
        r.right *= static_cast<float>(w) / static_cast<float>(windowWidth_);
        r.top *= static_cast<float>(h) / static_cast<float>(windowHeight_);
        r.bottom *= static_cast<float>(h) / static_cast<float>(windowHeight_);
        StoreWindowSize(w, h);
    }
    // Share of the window the shown part covers on each axis: 1 is the whole picture, and 200 of
    // 800 pixels is 0.25. Both zoom steps start from the x share.
    ratios_ = wpPoint{RectWidth(r) / static_cast<float>(windowWidth_), RectHeight(r) / static_cast<float>(windowHeight_)};
    r.left = r.left < 0 ? 0 : rect_.left;
    r.top = r.top < 0 ? 0 : rect_.top;
    r.right = std::fmin(r.right, W);
    r.bottom = std::fmin(r.bottom, H);
    const float a = Whole(r.right - r.left);
    const float b = Whole(r.bottom - r.top);
    if (a <= 0 || b <= 0) {
        return 1;
    }
    // Maps the pointer to the picture point under it, in window pixels of the unzoomed picture:
    // with 200..600 shown in an 800 wide window, a pointer at 400 gives 400 * 400 / 800 + 200 =
    // 400. While the pointer rests, ZoomInStep keeps using the earlier point, so the cut to whole
    // pixels does not add up to a drift.
    if (p.x != lastWheel_.x || p.y != lastWheel_.y) {
        focus_ = wpPoint{Whole(a * p.x / W + r.left), Whole(b * p.y / H + r.top)};
    }
    const bool forward = event->wheelDelta >= 0;
    // Direction 0 zooms out on a forward turn and 1 zooms in on it. With another value neither
    // step runs, and the rectangle is applied without a zoom.
    if (wheelDirection_ == 0) {
        forward ? ZoomOutStep(r, p, W, H) : ZoomInStep(r, p, W, H);
    } else if (wheelDirection_ == 1) {
        forward ? ZoomInStep(r, p, W, H) : ZoomOutStep(r, p, W, H);
    }
    lastWheel_ = p;
    rect_ = r;
    ApplyRegion(&rect_, windowWidth_, windowHeight_, true);
    return 1;
}

// Enlarges the shown part by two half steps, so a share of 0.5 becomes 0.6; a share that has
// reached 1 after the first half stays 1.
void CLocalEnlargeOP::ZoomOutStep(wpRect& r, const wpPoint& p, float width, float height) {
    float k = ratios_.x;
    const float half = k < 1 ? k + kZoomStep : 1;
    k = half < 1 ? half + kZoomStep : 1;
    const float a = Whole(r.right - r.left);
    const float b = Whole(r.bottom - r.top);
    focus_ = wpPoint{Whole(a * p.x / width + r.left), Whole(b * p.y / height + r.top)};
    // The left edge is focus * (1 - k), which shrinks to 0 as k reaches 1, so zooming out ends on
    // the whole window. With focus 400, k 0.6 and width 800 the part is 160..640.
    r.left = focus_.x - k * focus_.x;
    r.top = focus_.y - k * focus_.y;
    r.right = r.left + k * width;
    r.bottom = r.top + k * height;
}

void CLocalEnlargeOP::ZoomInStep(wpRect& r, const wpPoint& p, float width, float height) {
    // At a share of 0.05 or less on either axis the part is left alone, which sets the closest
    // zoom.
    if (!(ratios_.x > kZoomStep && ratios_.y > kZoomStep)) {
        return;
    }
    float k = ratios_.x;
    // Two half steps down that stop at 0.05: 0.5 becomes 0.4, while 0.12 goes to 0.07 and then to
    // 0.05.
    const float half = k >= 2 * kZoomStep ? k - kZoomStep : kZoomStep;
    k = half < 2 * kZoomStep ? kZoomStep : half - kZoomStep;
    // Places the part so that the focus stays under the pointer. With focus 300, pointer 200 and k
    // 0.4 the left edge is 220, and the pointer then shows 220 + 0.4 * 200 = 300.
    r.left = focus_.x - k * p.x;
    r.top = focus_.y - k * p.y;
    r.right = r.left + k * width;
    r.bottom = r.top + k * height;
}

// Shifts against the pointer's movement, so the picture follows the hand: 300..500 with dx 25
// becomes 275..475. The stored window size must be current.
wpRect CLocalEnlargeOP::OffsetRectInWindow(const wpRect& rect, int dx, int dy) const {
    wpRect out{rect.left - static_cast<float>(dx), rect.top - static_cast<float>(dy),
               rect.right - static_cast<float>(dx), rect.bottom - static_cast<float>(dy)};
    const float a = Whole(RectWidth(out));
    const float b = Whole(RectHeight(out));
    const float width = static_cast<float>(windowWidth_);
    const float height = static_cast<float>(windowHeight_);
    // A part pushed over an edge slides back with its size kept, cut to whole pixels: 10..210 with
    // dx 25 would be -15..185 and becomes 0..200.
    if (out.left < 0) {
        out.left = 0;
        out.right = a;
    }
    if (out.right > width) {
        out.right = width;
        out.left = width - a;
    }
    if (out.top < 0) {
        out.top = 0;
        out.bottom = b;
    }
    if (out.bottom > height) {
        out.bottom = height;
        out.top = height - b;
    }
    return out;
}

// Keeps the longer side and derives the other from the picture's aspect, in whole pixels. Both
// picture sizes must be nonzero, since they are divisors; ApplyRegion checks that first.
wpRect CLocalEnlargeOP::AspectFitRect(const wpRect& r, int width, int height, int pictureWidth, int pictureHeight) {
    int a = static_cast<int>(std::fabs(r.right - r.left));
    int b = static_cast<int>(std::fabs(r.bottom - r.top));
    // A 320 x 100 band on a 1920 x 1080 picture gets the height 320 * 1080 / 1920 = 180. The sides
    // are compared as lengths, so swapped corners do no harm.
    if (a > b) {
        b = a * pictureHeight / pictureWidth;
    } else {
        a = b * pictureWidth / pictureHeight;
    }
    const int cx = static_cast<int>((r.left + r.right) * 0.5f);
    const int cy = static_cast<int>((r.top + r.bottom) * 0.5f);
    // Integer halves lose a pixel on odd sides: 201 becomes 100 on either side of the centre.
    wpRect out{static_cast<float>(cx - a / 2), static_cast<float>(cy - b / 2), static_cast<float>(cx + a / 2),
               static_cast<float>(cy + b / 2)};
    // The derived side may stick out of the window, so the result is slid inside at full size: a
    // height of 180 centred on 50 would start at -40 and becomes 0..180.
    if (out.left < 0) {
        out.left = 0;
        out.right = static_cast<float>(a);
    }
    if (out.right > static_cast<float>(width)) {
        out.left = static_cast<float>(width - a);
        out.right = static_cast<float>(width);
    }
    if (out.top < 0) {
        out.top = 0;
        out.bottom = static_cast<float>(b);
    }
    if (out.bottom > static_cast<float>(height)) {
        out.top = static_cast<float>(height - b);
        out.bottom = static_cast<float>(height);
    }
    return out;
}

bool CLocalEnlargeOP::ApplyRegion(const wpRect* rectangle, int width, int height, bool enable) {
    PlayLibraryOps::PictureRect source{0, 0, 0, 0};
    int pictureWidth = 0;
    int pictureHeight = 0;
    // Zero sizes count as unknown, because the size is divided by further down.
    const bool known = players_ && !players_->GetPictureSize.empty() &&
                       players_->GetPictureSize(playerId_, &pictureWidth, &pictureHeight) != 0 &&
                       pictureWidth != 0 && pictureHeight != 0;
    if (rectangle != nullptr && width != 0 && height != 0 && known) {
        wpRect r = AspectFitRect(*rectangle, width, height, pictureWidth, pictureHeight);
        if (r.left != r.right && r.top != r.bottom) {
            const float w = static_cast<float>(width);
            const float h = static_cast<float>(height);
            // An edge outside the window falls back to the window's own edge, so the source stays
            // within the picture.
            r.left = r.left < 0 || r.left > w ? 0 : r.left;
            r.top = r.top < 0 || r.top > h ? 0 : r.top;
            r.right = r.right < 0 || r.right > w ? w : r.right;
            r.bottom = r.bottom < 0 || r.bottom > h ? h : r.bottom;
            // Window pixels become picture pixels: 200 in an 800 wide window is 480 in a 1920 wide
            // picture.
            source.left = static_cast<int32_t>(r.left * static_cast<float>(pictureWidth) / w);
            source.top = static_cast<int32_t>(r.top * static_cast<float>(pictureHeight) / h);
            source.right = static_cast<int32_t>(r.right * static_cast<float>(pictureWidth) / w);
            source.bottom = static_cast<int32_t>(r.bottom * static_cast<float>(pictureHeight) / h);
        }
    }
    // An empty source stands for the whole picture, so an enabling call must stop here rather than
    // show everything. A call with enable false goes on with it on purpose.
    if (enable && (source.left == source.right || source.top == source.bottom)) {
        return false;
    }
    const int port = players_ && !players_->GetPlayPort.empty() ? players_->GetPlayPort(playerId_) : -1;
    HWND window = players_ && !players_->GetPlayWindow.empty() ? players_->GetPlayWindow(playerId_) : nullptr;
    const bool shown = PlayLibraryOps::SetDisplayRegion(&context_, port, PlayLibraryOps::kOwnWindowRegion, source,
                                                        reinterpret_cast<intptr_t>(window), true) != 0;
    // Turning the zoom off sets the full grid whatever the play library answered; a zoom changes
    // region_ only when the library took it.
    if (!enable) {
        region_ = wpRect{0, 0, kGrid, kGrid};
    } else if (shown) {
        // The picture sizes cannot be zero here: an enabling call gets this far only with a source
        // that was computed from them. 480 of 1920 gives 2047.75 on the grid.
        region_ = wpRect{static_cast<float>(source.left) * kGrid / static_cast<float>(pictureWidth),
                         static_cast<float>(source.top) * kGrid / static_cast<float>(pictureHeight),
                         static_cast<float>(source.right) * kGrid / static_cast<float>(pictureWidth),
                         static_cast<float>(source.bottom) * kGrid / static_cast<float>(pictureHeight)};
    }
    // The handler is told even when the library refused, and then receives the region held before.
    ReportTo(region_);
    return true;
}

void CLocalEnlargeOP::ReportTo(const wpRect& region) {
    if (!regionHandler_.empty()) {
        regionHandler_(windowId_, region);
    }
}

// In this class only a finished band leads here; wheel steps and pans reach the owner through the
// region handler alone.
void CLocalEnlargeOP::ReportRegion(wpRect region) {
    Json::Value params;
    params["region"]["left"] = region.left;
    params["region"]["top"] = region.top;
    params["region"]["right"] = region.right;
    params["region"]["bottom"] = region.bottom;
    params["viewIndex"] = viewIndex_;
    // Page event "LocalEnlarge" {enable, region, viewIndex}: the part of the picture local enlarging shows, {left, top, right, bottom} on the 8192 grid.
    Foundation::FirePageEvent(&context_, "LocalEnlarge", params);
}

bool CLocalEnlargeOP::Draw(int, long, HDC dc) {
    ShownRect shown{};
    // The band comes from the ring and not from rect_, which the mouse handlers change on the
    // component thread. With no record, or a hidden one, nothing is drawn, so the repaint after
    // PublishBand clears the old band.
    if (!ring_.Take(shown) || shown.show == 0) {
        return true;
    }
    const wpRect clip = Partsdeck::WindowViewRects::DrawRect(display_.get(), windowId_);
    Panekit::IWindowRender* render =
        display_ && !display_->GetWindowRenderer.empty() ? display_->GetWindowRenderer(windowId_, dc) : nullptr;
    if (render != nullptr) {
        render->DrawRectangle(dc, &clip, Panekit::wpPoint{shown.rect.left, shown.rect.top},
                              Panekit::wpPoint{shown.rect.right, shown.rect.bottom}, 0, 2.0f, bandColor_);
    }
    return true;
}

}  // namespace Avcore
