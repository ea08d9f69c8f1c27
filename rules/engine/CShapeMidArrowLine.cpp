/*
 * Lets the user drag out one segment with an arrow across its middle, then reshape or move it.
 * TrackPointer stretches the line from the anchor, OnLButtonUp adds its far end, and once the
 * shape is selected OnMouseMove moves one end or the whole segment, depending on hitHandle_.
 * State, points and handle are guarded by lock_, which must admit re-entry because OnMouseMove
 * calls TrackPointer while holding it. Draw works from a Frame taken at its start.
 */
#include "rules/engine/CShapeMidArrowLine.h"

#include <cstdlib>

#include "interfaces/Ruledraw/CDrawContext.h"
#include "rules/engine/CEngineMutexLock.h"
#include "rules/engine/IntegerGeometry.h"

namespace Ruledraw {

CShapeMidArrowLine::CShapeMidArrowLine(int32_t kind, int32_t pointLimit, int32_t ownerValue,
                                       CRuledraw* textSource)
    : CShapeBase(kind, pointLimit, 0) {
    ownerValue_ = ownerValue;
    textSource_ = textSource;
    // Draw passes these same keys to DrawHint for the armed, complete and refused states, so a key
    // renamed here must be renamed there too.
    AddHint("LineDrawStart", "Please draw line");
    AddHint("DrawEnd", "Drawing is completed!");
    AddHint("DrawUnable", "Rule isn't enable!");
}

int32_t CShapeMidArrowLine::HitTest(int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    return HitVerticesOrSegments(x, y);
}

void CShapeMidArrowLine::TrackPointer(int32_t, int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    if (state_ == kFirstPoint || state_ == kDrawing) {
        pointer_ = Point{x, y};
        state_ = kDrawing;
    }
}

void CShapeMidArrowLine::OnLButtonUp(int32_t, int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    // A release within 3 units of the anchor on both axes is no end point: from (100,100), a
    // release at (103,98) adds nothing and the shape stays in kDrawing, while (104,100) is
    // accepted.
    if (state_ == kDrawing && (std::abs(x - anchor_.x) > 3 || std::abs(y - anchor_.y) > 3)) {
        points_.push_back(Point{x, y});
        pointer_ = Point{x, y};  // the anchor stays the first point
        if (static_cast<int32_t>(points_.size()) >= pointLimit_) {
            state_ = kComplete;
        }
    }
    if (state_ == kSelected || state_ == kRulerMoving || state_ == kRulerEndMoving) {
        state_ = kInactive;
    }
    hitHandle_ = -1;
}

void CShapeMidArrowLine::OnMouseMove(int32_t flags, int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    TrackPointer(flags, x, y);
    if (state_ != kSelected) {
        return;
    }
    if (hitHandle_ >= 0 && static_cast<size_t>(hitHandle_) < points_.size() && points_.size() == 2) {
        const size_t i = static_cast<size_t>(hitHandle_);
        // With a limit shape set, an end moves only if its new place lies inside that shape and
        // the segment from the fixed end, points_[1 - i], does not cross it. A refused move leaves
        // the end where it was last accepted.
        if (limitShape_ != nullptr &&
            (!limitShape_->ContainsPoint(static_cast<float>(x), static_cast<float>(y)) ||
             limitShape_->CrossesPolyline({points_[1 - i], Point{x, y}}))) {
            return;
        }
        points_[i] = Point{x, y};
        return;
    }
    if (hitHandle_ == -1) {
        DragWhole(x, y);
    }
}

void CShapeMidArrowLine::DrawMiddleArrow(CDrawContext* context, Point p1, Point p2,
                                         const DrawColour& colour) {
    Point m0{};
    Point m1{};
    DrawPerpendicularMark(p1.x, p1.y, p2.x, p2.y, context, &m0, &m1, &colour);
    {
        // The lock covers only the store of the mark's ends, not the drawing calls around it.
        CEngineMutexLock hold(&lock_, true);
        directionMarkers_[0] = m0;
        directionMarkers_[1] = m1;
    }
    // Whichever end of the mark lies left of p1-p2 is passed first, so the arrow follows the
    // direction of the line and not the order in which the mark's ends came back.
    if (IsLeftOfDirectedLine(p1.x, p1.y, p2.x, p2.y, m0.x, m0.y)) {
        DrawArrowHead(m0.x, m0.y, m1.x, m1.y, context, &colour);
    } else {
        DrawArrowHead(m1.x, m1.y, m0.x, m0.y, context, &colour);
    }
}

void CShapeMidArrowLine::Draw(CDrawContext* context) {
    const Frame frame = TakeFrame();
    if (context == nullptr || !frame.visible || !frame.hasTextSource) {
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
    if (frame.points.size() == 2) {
        DrawSegment(context, frame.points[0], frame.points[1], 2.0f, frame.font.colour, 0);
        DrawMiddleArrow(context, frame.points[0], frame.points[1], frame.font.colour);
    }
    if (frame.state == kDrawing) {
        DrawSegment(context, frame.anchor, frame.pointer, 2.0f, frame.font.colour, 0);
        DrawMiddleArrow(context, frame.anchor, frame.pointer, frame.font.colour);
    }
    if (frame.state == kSelected) {
        DrawHandles(context, frame.font.colour);
    }
}

}  // namespace Ruledraw
