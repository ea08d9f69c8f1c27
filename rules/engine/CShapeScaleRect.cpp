/*
 * Draws and edits an upright rectangle whose height is tied to its width by ratio_. Two corners
 * are stored and the other two are derived from them; the pointer's x sets the width, while its y
 * only decides whether the rectangle extends up or down. Pressing stores the start in anchor_,
 * movement and release rebuild both corners from it through SetProportional, and a selected
 * rectangle is resized by DragCorner. Corner order may flip during a drag and is restored on
 * release.
 */
#include "rules/engine/CShapeScaleRect.h"

#include <algorithm>
#include <cstdlib>

#include "interfaces/Ruledraw/CDrawContext.h"
#include "rules/engine/CEngineMutexLock.h"
#include "rules/engine/IntegerGeometry.h"

namespace Ruledraw {

CShapeScaleRect::CShapeScaleRect(int32_t kind, int32_t pointLimit, int32_t ownerValue, CRuledraw* textSource)
    : CShapeBase(kind, pointLimit, 0) {
    ownerValue_ = ownerValue;
    textSource_ = textSource;
    font_.colour = DrawColour{1.0f, 6.0f, 200.0f, 249.0f};
    minSide_ = 12;
    AddHint("RectDrawStart", "Please draw rect");
    AddHint("DrawEnd", "Drawing is completed!");
}

// Rounds to the nearest pixel: with ratio_ 0.5625 a width of 100 gives 56.25 and so 56, and a
// width of 30 gives 16.875 and so 17.
int32_t CShapeScaleRect::HeightOf(int32_t width) const {
    return static_cast<int32_t>(ratio_ * static_cast<float>(width) + 0.5f);
}

int32_t CShapeScaleRect::HitTest(int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    if (points_.size() < 2) {
        return -1;
    }
    const Point& p0 = points_[0];
    const Point& p1 = points_[1];
    // These handle numbers are the ones DragCorner switches on, so the order here must match its
    // cases.
    const Point corners[] = {p0, {p1.x, p0.y}, p1, {p0.x, p1.y}};  // handles 0, 1, 2, 3
    for (int32_t i = 0; i < 4; ++i) {
        if (IsNearPoint(corners[i].x, corners[i].y, x, y)) {
            hitHandle_ = i;
            return 1;
        }
    }
    for (int i = 0; i < 4; ++i) {
        const Point& a = corners[i];
        const Point& b = corners[(i + 1) % 4];
        if (IsNearSegment(a.x, a.y, b.x, b.y, x, y)) {
            return 1;
        }
    }
    return -1;
}

void CShapeScaleRect::OnLButtonDown(int32_t, int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    if (state_ == kComplete) {
        state_ = kInactive;
    }
    if (state_ == kArmed) {
        // Both corners start at the press point, because SetProportional refuses to work with
        // fewer than two stored points.
        points_.assign(2, Point{x, y});
        anchor_ = Point{x, y};
        state_ = kFirstPoint;
    } else if (state_ == kSelected) {
        dragAnchor_ = Point{x, y};
    }
}

// Stores the corners as top left and bottom right, or returns false and changes nothing if they
// leave the window. With ratio_ 0.5, a at (100,100) and the pointer at (180,90), width 80 gives
// height 40, and the rectangle goes up to (100,60)-(180,100).
bool CShapeScaleRect::SetProportional(Point a, int32_t x, int32_t y) {
    const int32_t width = std::abs(x - a.x);
    const int32_t height = HeightOf(width);
    const int32_t left = std::min(a.x, x);
    const int32_t right = std::max(a.x, x);
    const int32_t top = y < a.y ? a.y - height : a.y;
    const int32_t bottom = y < a.y ? a.y : a.y + height;
    if (!IsInWindow(left, top) || !IsInWindow(right, bottom) || points_.size() < 2) {
        return false;
    }
    points_[0] = Point{left, top};
    points_[1] = Point{right, bottom};
    return true;
}

void CShapeScaleRect::TrackPointer(int32_t, int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    if (state_ != kFirstPoint && state_ != kDrawing) {
        return;
    }
    // The result is ignored on purpose of tracking: when the pointer leads out of the window, the
    // last rectangle that fitted stays, but the state still moves to kDrawing.
    SetProportional(anchor_, x, y);
    pointer_ = Point{x, y};
    state_ = kDrawing;
}

void CShapeScaleRect::OnLButtonUp(int32_t, int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    if (points_.empty()) {
        return;
    }
    if (state_ == kDrawing) {
        // A release near the start cancels the drawing and arms the shape again. If the rectangle
        // does not fit, the state stays kDrawing and a later release can finish it.
        if (IsNearPoint(anchor_.x, anchor_.y, x, y)) {
            points_.clear();
            state_ = kArmed;
        } else if (points_.size() == 2 && SetProportional(anchor_, x, y)) {
            FinishDrawing();
        }
    } else if (state_ == kSelected && points_.size() == 2) {
        const Point a = points_[0];
        const Point b = points_[1];
        // A corner pulled past its opposite leaves the pair out of order: (50,20), (10,40) becomes
        // (10,20), (50,40). This waits for the release because swapping during the drag would make
        // hitHandle_ name a different corner.
        points_[0] = Point{std::min(a.x, b.x), std::min(a.y, b.y)};
        points_[1] = Point{std::max(a.x, b.x), std::max(a.y, b.y)};
    }
    hitHandle_ = -1;
}

void CShapeScaleRect::DragCorner(int32_t handle, int32_t x, int32_t y) {
    Point p0 = points_[0];
    Point p1 = points_[1];
    // The corner across from the dragged one stays.
    const Point opposite = handle == 0   ? p1
                           : handle == 1 ? Point{p0.x, p1.y}
                           : handle == 2 ? p0
                                         : Point{p1.x, p0.y};
    // With corners (10,10), (110,60), ratio_ 0.5 and handle 1 dragged to (90,0), the fixed corner
    // is (10,60). Width 80 gives height 40 and cornerY 20, so the result is (10,20)-(90,60).
    const int32_t width = std::abs(x - opposite.x);
    const int32_t height = HeightOf(width);
    const int32_t cornerY = y < opposite.y ? opposite.y - height : opposite.y + height;
    // A width or height of 6 is refused and 7 is accepted. A refused step keeps the previous
    // rectangle.
    if (width <= 6 || height <= 6 || !IsInWindow(x, cornerY) || !IsInWindow(opposite.x, opposite.y)) {
        return;
    }
    switch (handle) {
        case 0:
            p0 = Point{x, cornerY};
            break;
        // Handles 1 and 3 are derived corners, so moving one changes a single coordinate in each
        // stored point.
        case 1:
            p1.x = x;
            p0.y = cornerY;
            break;
        case 2:
            p1 = Point{x, cornerY};
            break;
        default:
            p0.x = x;
            p1.y = cornerY;
            break;
    }
    points_[0] = p0;
    points_[1] = p1;
}

void CShapeScaleRect::OnMouseMove(int32_t flags, int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    TrackPointer(flags, x, y);
    if (state_ != kSelected || points_.size() != 2) {
        return;
    }
    if (hitHandle_ == -1) {
        DragWhole(x, y);
    } else if (editable_ && hitHandle_ >= 0 && hitHandle_ < 4) {
        DragCorner(hitHandle_, x, y);
    }
}

void CShapeScaleRect::Draw(CDrawContext* context) {
    const Frame frame = TakeFrame();
    if (context == nullptr || !frame.visible || !frame.hasTextSource) {
        return;
    }
    FontRecord font = frame.font;
    font.colour = frame.ownColour;
    // The outline's line width is read from font.size further down, so this zero applies to it
    // too.
    font.size = 0.0f;
    const FloatPoint centre = HintAnchor(frame.window);
    if (frame.state == kArmed) {
        DrawHint(context, "RectDrawStart", centre, font);
    } else if (frame.state == kComplete) {
        DrawHint(context, "DrawEnd", centre, font);
    }
    const auto drawRect = [&](Point a, Point b, float width) {
        const FloatPoint c1{static_cast<float>(a.x), static_cast<float>(a.y)};
        const FloatPoint c2{static_cast<float>(b.x), static_cast<float>(b.y)};
        context->DrawRect(&c1, &c2, width, &font.colour, frame.lineStyle);
    };
    // Takes the points in pairs, so an odd last point is not drawn.
    for (size_t i = 0; i + 1 < frame.points.size(); i += 2) {
        drawRect(frame.points[i], frame.points[i + 1], font.size);
    }
    if (frame.state == kSelected && frame.points.size() == 2) {
        const Point& p0 = frame.points[0];
        const Point& p1 = frame.points[1];
        for (const Point& corner : {p0, Point{p1.x, p0.y}, p1, Point{p0.x, p1.y}}) {
            const FloatPoint c1{static_cast<float>(corner.x - 4), static_cast<float>(corner.y - 4)};
            const FloatPoint c2{static_cast<float>(corner.x + 4), static_cast<float>(corner.y + 4)};
            context->DrawRect(&c1, &c2, 2.0f, &font.colour, 0);
        }
    }
}

}  // namespace Ruledraw
