/*
 * Turns mouse drags over one window into polylines and draws them onto the player's picture. The
 * mouse handlers run a small state machine, Idle to Pressed to Drawing, and edit strokes_; Publish
 * then puts an immutable copy into ring_, from which OnPlayerDraw takes it on the player's thread.
 * That callback must not touch strokes_ itself, which has no lock. Start and Stop connect and
 * disconnect both the draw callback and the mouse handler.
 */
#include "media/overlays/CInforLabelingOP.h"

#include <algorithm>
#include <cmath>

#include "framework/ComponentHelpers.h"
#include "interfaces/WindowViewRects.h"
#include "media/core/RectHelpers.h"
#include "media/core/WinEventKey.h"

namespace Avcore {

namespace {

constexpr float kSlopeTolerance = 0.001f;

bool StrictlyBetween(float a, float b, float c) {
    return (a < b && b < c) || (a > b && b > c);
}

// b lies on the line from a to c, strictly between them.
bool IsInnerPointOfLine(const wpPoint& a, const wpPoint& b, const wpPoint& c) {
    // Points on one vertical are compared by y; this check and the next keep a zero divisor out of
    // the slopes below.
    if (a.x == b.x && b.x == c.x) {
        return StrictlyBetween(a.y, b.y, c.y);
    }
    if (a.x == b.x || c.x == b.x) {
        return false;
    }
    const float first = (b.y - a.y) / (b.x - a.x);
    const float second = (c.y - b.y) / (c.x - b.x);
    // For (0,0), (5,5), (10,10) both slopes are 1 and 5 lies between 0 and 10, so the middle point
    // is redundant. For (0,0), (10,10), (5,5) the slopes agree too, but the drag turned back, so
    // the point has to stay.
    return std::fabs(first - second) <= kSlopeTolerance && StrictlyBetween(a.x, b.x, c.x);
}

wpPoint PointOf(const WinEventArgs& event) {
    return wpPoint{static_cast<float>(event.x), static_cast<float>(event.y)};
}

void Bid(int* primary, int* secondary) {
    if (primary != nullptr) {
        *primary = 4;
    }
    if (secondary != nullptr) {
        *secondary = 6;
    }
}

}  // namespace

CInforLabelingOP::CInforLabelingOP(const ComponentContext* context, int nodeIndex, int playerId)
    : playerId_(playerId), nodeIndex_(nodeIndex) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
}

CInforLabelingOP::~CInforLabelingOP() {
    Stop();
}

Partsdeck::IPlayerMgrSet::DrawHandler CInforLabelingOP::DrawHandler() {
    return Partsdeck::IPlayerMgrSet::DrawHandler(this, &CInforLabelingOP::OnPlayerDraw);
}

void CInforLabelingOP::SetEnable(bool on) {
    if (enabled_.load()) {
        Stop();
    }
    if (on) {
        Start();
    }
}

void CInforLabelingOP::Start() {
    current_ = -1;
    // Set before the callback is connected, so that a first draw already finds the operator
    // enabled.
    enabled_.store(true);
    if (players_ && !players_->ConnectDraw.empty()) {
        players_->ConnectDraw(playerId_, DrawHandler(), nullptr);
    }
    if (display_ && !display_->RegisterWinEventHandler.empty()) {
        display_->RegisterWinEventHandler(WinEventKeyOf(display_.get(), nodeIndex_), this);
    }
    state_ = Idle;
}

void CInforLabelingOP::Stop() {
    if (!enabled_.load()) {
        return;
    }
    // Cleared first, so that a draw callback arriving during the disconnect skips the strokes.
    enabled_.store(false);
    if (players_ && !players_->DisconnectDraw.empty()) {
        players_->DisconnectDraw(playerId_, DrawHandler());
    }
    if (display_ && !display_->UnregisterWinEventHandler.empty()) {
        display_->UnregisterWinEventHandler(WinEventKeyOf(display_.get(), nodeIndex_), this);
    }
    state_ = Idle;
    ClearStrokes();
}

void CInforLabelingOP::SetPen(float red, float green, float blue, int thickness) {
    penColor_ = Panekit::wpColor{red, green, blue, 1.0f};
    // A page may ask for any thickness; a stroke is drawn 1 to 64 pixels wide.
    penThickness_ = std::clamp(thickness, 1, kMostPenThickness);
}

void CInforLabelingOP::ClearStrokes() {
    strokes_.clear();
}

// Copies the whole deque, so the draw thread never sees a stroke being changed. Edits to strokes_
// reach the screen only through this call.
void CInforLabelingOP::Publish() {
    ring_.Put(std::make_shared<const std::deque<LabelStroke>>(strokes_));
}

void CInforLabelingOP::SetDrawingFlag(bool on) {
    if (display_ && !display_->SetWindowViewState.empty()) {
        display_->SetWindowViewState(nodeIndex_, on ? 1 : 0);
    }
}

bool CInforLabelingOP::AcceptLButtonDown(int, WinEventArgs*, int* primary, int* secondary) {
    Bid(primary, secondary);
    return enabled_.load();
}

bool CInforLabelingOP::AcceptMouseMove(int, WinEventArgs*, int* primary, int* secondary) {
    Bid(primary, secondary);
    return enabled_.load() && (state_ == Pressed || state_ == Drawing);
}

bool CInforLabelingOP::AcceptLButtonUp(int, WinEventArgs*, int* primary, int* secondary) {
    Bid(primary, secondary);
    return enabled_.load() && (state_ == Pressed || state_ == Drawing);
}

bool CInforLabelingOP::AcceptRButtonDown(int, WinEventArgs*, int* primary, int* secondary) {
    Bid(primary, secondary);
    return enabled_.load() && !strokes_.empty();
}

// Only remembers the position; the stroke begins with the first move, so a plain click leaves
// nothing behind. A second press without a move in between falls back to Idle.
int CInforLabelingOP::OnLButtonDown(WinEventArgs* event, int) {
    if (state_ == Idle) {
        press_ = PointOf(*event);
        state_ = Pressed;
    } else if (state_ == Pressed) {
        state_ = Idle;
    }
    return 1;
}

int CInforLabelingOP::OnMouseMove(WinEventArgs* event, int) {
    const wpPoint point = PointOf(*event);
    // Moves outside the window add no point but keep the state, so a drag that comes back in goes
    // on with a straight line from its last inside point.
    if (!PointInRect(event->windowRect, point)) {
        return 1;
    }
    if (state_ == Pressed) {
        state_ = Drawing;
        // current_ is the index of the newest stroke. With 32 strokes kept it goes from 31 to 32,
        // the oldest stroke is dropped, it returns to 31, and the new stroke lands at that index.
        ++current_;
        if (current_ >= kMaxStrokes && !strokes_.empty()) {
            strokes_.pop_front();
            --current_;
        }
        strokes_.push_back(LabelStroke{penColor_, penThickness_, {}});
        // Begins the line where the button went down, not where the first move was reported.
        strokes_.back().points.push_back(press_);
        AddPoint(point, strokes_.back());
        Publish();
        SetDrawingFlag(true);
    } else if (state_ == Drawing && current_ >= 0 && current_ < static_cast<int>(strokes_.size())) {
        AddPoint(point, strokes_[static_cast<size_t>(current_)]);
        Publish();
    }
    return 1;
}

int CInforLabelingOP::OnLButtonUp(WinEventArgs*, int) {
    SetDrawingFlag(false);
    if (state_ == Pressed || state_ == Drawing) {
        state_ = Idle;
    }
    return 1;
}

int CInforLabelingOP::OnRButtonDown(WinEventArgs*, int) {
    ClearStrokes();
    current_ = -1;
    state_ = Idle;
    // Clearing strokes_ leaves the published copy as it was; an empty one has to follow for the
    // strokes to vanish from the picture.
    Publish();
    return 1;
}

void CInforLabelingOP::AddPoint(const wpPoint& point, LabelStroke& stroke) {
    std::deque<wpPoint>& points = stroke.points;
    if (points.size() >= 2 && IsInnerPointOfLine(points[points.size() - 2], points.back(), point)) {
        points.pop_back();
    }
    // Checked before the append, so a stroke can reach 300 points; the next point cuts it to 280
    // and makes it 281. The line then loses its beginning, not its newest part.
    if (points.size() > kMaxPoints) {
        points.erase(points.begin(), points.begin() + kDroppedPoints);
    }
    points.push_back(point);
}

bool CInforLabelingOP::OnPlayerDraw(int, long, HDC dc) {
    Panekit::IWindowRender* render =
        display_ && !display_->GetWindowRenderer.empty() ? display_->GetWindowRenderer(nodeIndex_, dc) : nullptr;
    if (render == nullptr) {
        return false;
    }
    StrokesCopy copy;
    // The shared pointer keeps this copy alive for the whole loop, even when the mouse side
    // publishes a newer one meanwhile.
    if (!ring_.Take(copy) || !copy) {
        return false;
    }
    const wpRect client = Partsdeck::WindowViewRects::DrawRect(display_.get(), nodeIndex_);
    if (!copy->empty() && enabled_.load()) {
        for (const LabelStroke& stroke : *copy) {
            // Joins each point to the one before it, so a stroke with a single point draws
            // nothing.
            for (size_t i = 1; i < stroke.points.size(); ++i) {
                const wpPoint& p = stroke.points[i - 1];
                const wpPoint& q = stroke.points[i];
                render->DrawLine(dc, &client, Panekit::wpPoint{p.x, p.y}, Panekit::wpPoint{q.x, q.y}, 0,
                                 static_cast<float>(stroke.thickness), stroke.color);
            }
        }
    }
    return true;
}

}  // namespace Avcore
