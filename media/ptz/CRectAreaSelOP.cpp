/*
 * Follows a left-button drag on one window through the states Idle, Pressed and Dragging and back
 * to Idle, where the done handler gets both end points. Enable ties the object to the player's
 * drawing, the window's mouse events and the event group, and undoes all three when switched off.
 * Moves during a drag update rect_ and put a copy into the ring, from which OnDraw takes it on the
 * other thread. Owners set the done handler before enabling, or a finished drag is reported to
 * nobody.
 */
#include "media/ptz/CRectAreaSelOP.h"

#include "framework/ComponentHelpers.h"
#include "interfaces/WindowViewRects.h"
#include "media/core/WinEventKey.h"
#include "media/overlays/ClampPointToRect.h"
#include "media/overlays/RepaintOverlay.h"

namespace Avcore {

namespace {

constexpr int kPrimaryBid = 4;
constexpr int kRightPressBid = 3;
constexpr int kSecondaryBid = 6;
constexpr int kPointerDragging = 2;
constexpr int kPointerReleased = 1;

wpPoint PointerOf(const WinEventArgs& event) {
    return wpPoint{static_cast<float>(event.x), static_cast<float>(event.y)};
}

// The corner of the rectangle that lies opposite the drag's start.
wpPoint OppositeCorner(const wpRect& rect, DragCorner corner) {
    // For a start at (10, 10) and a drag right and down to (50, 40), the corner is RightDown and
    // the result (50, 40). RightUp leaves the switch and shares the final return, so every path
    // gives a point.
    switch (corner) {
        case RightDown:
            return wpPoint{rect.right, rect.bottom};
        case LeftDown:
            return wpPoint{rect.left, rect.bottom};
        case LeftUp:
            return wpPoint{rect.left, rect.top};
        case RightUp:
            break;
    }
    return wpPoint{rect.right, rect.top};
}

}  // namespace

// The interfaces are queried once, here, so they must be available when the selector is made. Join
// and Leave skip what is missing.
CRectAreaSelOP::CRectAreaSelOP(const ComponentContext* context, int windowId, int playerId)
    : windowId_(windowId), playerId_(playerId) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    concurrency_ = Foundation::QueryInterfaceSetOf<Partsdeck::IEventConcurrencyMgrSet>(&context_, "");
}

CRectAreaSelOP::~CRectAreaSelOP() {
    // However its owner frees it, no window, draw signal or group keeps a pointer to it.
    if (enabled_) {
        enabled_ = false;
        Leave();
    }
}

bool CRectAreaSelOP::Enable(bool enable) {
    // Join and Leave must alternate, so a repeated setting returns before either is reached.
    if (enable == enabled_) {
        return true;
    }
    enabled_ = enable;
    if (enable) {
        Join();
    } else {
        Leave();
    }
    return true;
}

void CRectAreaSelOP::Join() {
    if (players_ && !players_->ConnectDraw.empty()) {
        players_->ConnectDraw(playerId_, Partsdeck::IPlayerMgrSet::DrawHandler(this, &CRectAreaSelOP::OnDraw),
                              nullptr);
    }
    if (display_ && !display_->RegisterWinEventHandler.empty()) {
        display_->RegisterWinEventHandler(WinEventKeyOf(display_.get(), windowId_), this);
    }
    if (concurrency_ && !concurrency_->Attach.empty()) {
        concurrency_->Attach(windowId_, kGroup, this);
    }
}

void CRectAreaSelOP::Leave() {
    // The hidden record goes out while drawing is still connected, so that a last pass can clear
    // the band.
    PublishRect(false);
    if (players_ && !players_->DisconnectDraw.empty()) {
        // The handler is built from the same object and method as in Join, to name the connection
        // made there.
        players_->DisconnectDraw(playerId_, Partsdeck::IPlayerMgrSet::DrawHandler(this, &CRectAreaSelOP::OnDraw));
    }
    if (display_ && !display_->UnregisterWinEventHandler.empty()) {
        display_->UnregisterWinEventHandler(WinEventKeyOf(display_.get(), windowId_), this);
    }
    if (concurrency_ && !concurrency_->Detach.empty()) {
        concurrency_->Detach(windowId_, kGroup, this);
    }
}

// Hiding leaves rect_ as it is, so a later call with true shows the same rectangle again.
bool CRectAreaSelOP::PublishRect(bool visible) {
    Publish(ShownRect{rect_, visible ? 1 : 0});
    return true;
}

void CRectAreaSelOP::Publish(const ShownRect& shown) {
    // The record must be in the ring before the repaint is requested, or the pass could still draw
    // the previous one.
    ring_.Put(shown);
    RepaintOverlay(display_.get(), windowId_);
}

// The bids are written even while disabled; the return value alone says whether the event is
// wanted.
bool CRectAreaSelOP::Bid(int* primary, int* secondary, int first) const {
    if (primary != nullptr) {
        *primary = first;
    }
    if (secondary != nullptr) {
        *secondary = kSecondaryBid;
    }
    return enabled_;
}

bool CRectAreaSelOP::AcceptLButtonDown(int, WinEventArgs*, int* primary, int* secondary) {
    return Bid(primary, secondary, kPrimaryBid);
}

bool CRectAreaSelOP::AcceptLButtonUp(int, WinEventArgs*, int* primary, int* secondary) {
    return Bid(primary, secondary, kPrimaryBid);
}

bool CRectAreaSelOP::AcceptMouseMove(int, WinEventArgs*, int* primary, int* secondary) {
    return Bid(primary, secondary, kPrimaryBid);
}

bool CRectAreaSelOP::AcceptRButtonDown(int, WinEventArgs*, int* primary, int* secondary) {
    return Bid(primary, secondary, kRightPressBid);
}

void CRectAreaSelOP::SetPointerState(int state) {
    Panekit::IMainView* mainView = display_ && !display_->GetMainView.empty() ? display_->GetMainView() : nullptr;
    if (mainView != nullptr) {
        mainView->SetPointerState(state);
    }
}

// Set to 1 at the first move of a drag and back to 0 at the release; a plain click never touches
// it.
void CRectAreaSelOP::SetDragging(bool dragging) {
    if (display_ && !display_->SetWindowViewState.empty()) {
        display_->SetWindowViewState(windowId_, dragging ? 1 : 0);
    }
}

int CRectAreaSelOP::OnLButtonDown(WinEventArgs* event, int) {
    // A press during a running drag is ignored, so start_ keeps the point where that drag began.
    if (event == nullptr || state_ != Idle) {
        return 1;
    }
    start_ = PointerOf(*event);
    state_ = Pressed;
    SetPointerState(kPointerDragging);
    return 1;
}

int CRectAreaSelOP::OnMouseMove(WinEventArgs* event, int) {
    if (event == nullptr) {
        return 1;
    }
    // The pointer is clamped to the window, so a band pulled past the edge stops there.
    const wpPoint pointer = ClampPointToRect(PointerOf(*event), event->windowRect);
    if (state_ == Pressed) {
        // The first move only starts the drag; the band follows from the next one.
        state_ = Dragging;
        SetDragging(true);
        return 1;
    }
    if (state_ == Dragging) {
        // With a press at (100, 100), a move to (110, 105) only changes the state, and the next
        // one to (150, 130) gives the first band, built from (100, 100) and (150, 130).
        RectFromCorners(start_, pointer, event->windowRect, rect_);
        Publish(ShownRect{rect_, 1});
        SetPointerState(kPointerDragging);
    }
    return 1;
}

int CRectAreaSelOP::OnLButtonUp(WinEventArgs* event, int) {
    if (event == nullptr) {
        return 1;
    }
    if (state_ == Pressed) {
        // A release without any move is a click: the rectangle shrinks to the start point, and the
        // handler gets that point as both start and end.
        rect_ = wpRect{start_.x, start_.y, start_.x, start_.y};
        Finish(start_, event);
        return 1;
    }
    if (state_ == Dragging) {
        SetDragging(false);
        // The end point is read back from the finished rectangle, not from the raw pointer, so
        // what is reported agrees with rect_.
        const DragCorner corner = RectFromCorners(start_, PointerOf(*event), event->windowRect, rect_);
        Finish(OppositeCorner(rect_, corner), event);
    }
    return 1;
}

void CRectAreaSelOP::Finish(const wpPoint& end, WinEventArgs* event) {
    // The last band stays drawn until the owner hides it.
    state_ = Idle;
    // Both arrays live only for the duration of the handler call, so a handler must copy what it
    // wants to keep. It must not destroy this selector either, since members are still used after
    // it returns.
    const float start[2] = {start_.x, start_.y};
    const float finish[2] = {end.x, end.y};
    if (!done_.empty()) {
        done_(this, start, finish, event);
    }
    SetPointerState(kPointerReleased);
}

// Passes an event taken by one selector on to the window's group, under the same window id and
// group name that Join attached with.
bool CRectAreaSelOP::OnEventTaken(Foundation::IWinEventHandler* taker, WinEventArgs* event, int primary,
                                  int secondary) {
    if (concurrency_ && !concurrency_->Dispatch.empty()) {
        concurrency_->Dispatch(windowId_, kGroup, taker, event, primary, secondary);
    }
    return true;
}

bool CRectAreaSelOP::OnDraw(int, long, HDC dc) {
    // Works on a copy taken from the ring and never reads rect_, which the component thread may be
    // changing at that moment. An empty ring or a hidden record draws nothing, and the result is
    // true in either case.
    ShownRect shown{};
    if (!ring_.Take(shown) || shown.show == 0) {
        return true;
    }
    const wpRect clip = Partsdeck::WindowViewRects::DrawRect(display_.get(), windowId_);
    Panekit::IWindowRender* render =
        display_ && !display_->GetWindowRenderer.empty() ? display_->GetWindowRenderer(windowId_, dc) : nullptr;
    if (render == nullptr) {
        return true;
    }
    render->DrawRectangle(dc, &clip, Panekit::wpPoint{shown.rect.left, shown.rect.top},
                          Panekit::wpPoint{shown.rect.right, shown.rect.bottom}, 0,
                          static_cast<float>(penWidth_), penColor_);
    return true;
}

}  // namespace Avcore
