/*
 * Draws and edits a vertical two-point line with a cap at each end. The x comes from the anchor or
 * the stored point, and the pointer supplies just the y while drawing or dragging an end.
 * TrackPointer moves the preview, OnLButtonUp stores the end, and both first ask
 * ReachableInsideLimit, as does dragging an end. Draw works on the copy returned by TakeFrame.
 */
#include "rules/engine/CShapeILine.h"

#include <cstdlib>

#include "interfaces/Ruledraw/CDrawContext.h"
#include "rules/engine/CEngineMutexLock.h"
#include "rules/engine/IntegerGeometry.h"

namespace Ruledraw {

CShapeILine::CShapeILine(int32_t kind, int32_t ownerValue, CRuledraw* textSource) : CShapeBase(kind, 2, 0) {
    ownerValue_ = ownerValue;
    textSource_ = textSource;
    AddHint("LineDrawStart", "Please draw line");
    AddHint("DrawEnd", "Drawing is completed!");
    AddHint("DrawUnable", "Rule isn't enable!");
}

// The reach is wider across than down so that the whole cap can be grabbed: a cap width of 10
// gives 9 pixels sideways and 4 vertically.
bool CShapeILine::IsNearPoint(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return std::abs(x1 - x2) <= capWidth_ / 2 + 4 && std::abs(y1 - y2) <= 4;
}

int32_t CShapeILine::HitTest(int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    return HitVerticesOrSegments(x, y);
}

// Without a limit shape each position is accepted. Containment is tested for the target alone, so
// the start should already be inside.
bool CShapeILine::ReachableInsideLimit(Point from, Point to) {
    if (limitShape_ == nullptr) {
        return true;
    }
    return limitShape_->ContainsPoint(static_cast<float>(to.x), static_cast<float>(to.y)) &&
           !limitShape_->CrossesPolyline({from, to});
}

void CShapeILine::TrackPointer(int32_t, int32_t, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    if (state_ != kFirstPoint && state_ != kDrawing) {
        return;
    }
    const Point candidate{anchor_.x, y};
    // A refused position keeps the last accepted pointer, so the preview stops there until the
    // pointer comes back.
    if (!ReachableInsideLimit(anchor_, candidate)) {
        return;
    }
    pointer_ = candidate;
    state_ = kDrawing;
}

void CShapeILine::OnLButtonUp(int32_t, int32_t, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    // A vertical travel of 3 pixels or less adds no point and the drawing continues.
    if (state_ == kDrawing && std::abs(y - anchor_.y) > 3) {
        const Point candidate{anchor_.x, y};
        if (ReachableInsideLimit(anchor_, candidate)) {
            points_.push_back(candidate);
            anchor_ = candidate;
            // The constructor sets the limit to 2, so the second point completes the line.
            if (static_cast<int32_t>(points_.size()) >= pointLimit_) {
                state_ = kComplete;
            }
        }
    }
    hitHandle_ = -1;
}

void CShapeILine::OnMouseMove(int32_t flags, int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    TrackPointer(flags, x, y);
    if (state_ != kSelected) {
        return;
    }
    if (hitHandle_ >= 0 && static_cast<size_t>(hitHandle_) < points_.size() && points_.size() == 2) {
        const size_t i = static_cast<size_t>(hitHandle_);
        const Point moved{points_[i].x, y};
        // With two points, 1 - i is the end that stays in place.
        if (ReachableInsideLimit(points_[1 - i], moved)) {
            points_[i].y = y;  // the line stays vertical
        }
        return;
    }
    // The drag anchor advances just on an accepted move. After a refusal the full offset is kept,
    // so the line catches up once the pointer returns.
    if (hitHandle_ == -1 && MoveInsideLimit(x - dragAnchor_.x, y - dragAnchor_.y)) {
        dragAnchor_ = Point{x, y};
    }
}

// Tests the line against each consecutive pair of the other polyline. Fewer than two points on
// either side means no crossing.
bool CShapeILine::CrossesPolyline(const std::vector<Point>& other) {
    CEngineMutexLock hold(&lock_, true);
    if (points_.size() < 2) {
        return false;
    }
    for (size_t j = 0; j + 1 < other.size(); ++j) {
        if (SegmentsIntersect(points_[0].x, points_[0].y, points_[1].x, points_[1].y, other[j].x, other[j].y,
                              other[j + 1].x, other[j + 1].y)) {
            return true;
        }
    }
    return false;
}

// With the width of 10 the cap reaches 5 pixels to each side.
void CShapeILine::DrawCap(CDrawContext* context, Point at, const DrawColour& colour) {
    DrawSegment(context, Point{at.x - capWidth_ / 2, at.y}, Point{at.x + capWidth_ / 2, at.y}, 2.0f, colour,
                0);
}

void CShapeILine::Draw(CDrawContext* context) {
    const Frame frame = TakeFrame();
    if (context == nullptr || !frame.visible) {
        return;
    }
    const FloatPoint centre = HintAnchor(frame.window);
    if (frame.state == kArmed) {
        DrawHint(context, "LineDrawStart", centre, frame.font);
    } else if (frame.state == kComplete) {
        DrawHint(context, "DrawEnd", centre, frame.font);
    } else if (frame.state == kRefused) {
        DrawHint(context, "DrawUnable", centre, frame.font);
    }
    if (frame.state == kDrawing) {
        DrawSegment(context, frame.anchor, frame.pointer, 2.0f, frame.font.colour, 0);
        DrawCap(context, frame.anchor, frame.font.colour);
        DrawCap(context, frame.pointer, frame.font.colour);
        // Returns here so that the preview is not followed by the stored line and its label.
        return;
    }
    if (frame.points.size() == 2) {
        DrawSegment(context, frame.points[0], frame.points[1], 2.0f, frame.font.colour, 0);
        DrawLabel(context, frame.points, 2, frame.font.colour, 32);
        DrawCap(context, frame.points[0], frame.font.colour);
        DrawCap(context, frame.points[1], frame.font.colour);
    }
}

}  // namespace Ruledraw
