/*
 * Drives a line that stays vertical while it is drawn and edited. Tracking keeps the anchor's x
 * and follows just the pointer's y, and a button release stores the tracked position as a point
 * until the point limit completes the shape. Once the shape is selected, mouse moves change one
 * end or shift the whole line. The input handlers change the shared state under the lock, while
 * drawing works from a frame taken at its start.
 */
#include "rules/engine/CShapeVLine.h"

#include <cstdlib>

#include "interfaces/Ruledraw/CDrawContext.h"
#include "rules/engine/CEngineMutexLock.h"

namespace Ruledraw {

CShapeVLine::CShapeVLine(int32_t kind, int32_t ownerValue, CRuledraw* textSource) : CShapeBase(kind, 2, 0) {
    ownerValue_ = ownerValue;
    textSource_ = textSource;
    AddHint("LineDrawStart", "Please draw line");
    AddHint("DrawEnd", "Drawing is completed!");
    AddHint("DrawUnable", "Rule isn't enable!");
}

int32_t CShapeVLine::HitTest(int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    return HitVerticesOrSegments(x, y);
}

void CShapeVLine::TrackPointer(int32_t, int32_t, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    if (state_ == kFirstPoint || state_ == kDrawing) {
        pointer_ = Point{anchor_.x, y};
        state_ = kDrawing;
    }
}

void CShapeVLine::OnLButtonUp(int32_t, int32_t, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    // A release within 3 pixels of the anchor stores nothing and leaves the drawing open: from y
    // 100, 103 is ignored and 104 is stored.
    if (state_ == kDrawing && std::abs(y - anchor_.y) > 3) {
        points_.push_back(Point{anchor_.x, y});
        anchor_ = Point{anchor_.x, y};
        if (static_cast<int32_t>(points_.size()) >= pointLimit_) {
            state_ = kComplete;
        }
    }
    hitHandle_ = -1;
}

void CShapeVLine::OnMouseMove(int32_t flags, int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    // TrackPointer takes the same lock again, so the lock must let its holder re-enter.
    TrackPointer(flags, x, y);
    if (state_ != kSelected) {
        return;
    }
    if (hitHandle_ >= 0 && static_cast<size_t>(hitHandle_) < points_.size()) {
        // Leaving x alone keeps the line vertical.
        points_[static_cast<size_t>(hitHandle_)].y = y;
        return;
    }
    // The drag anchor advances on accepted moves only, so the next delta still includes a refused
    // one.
    if (hitHandle_ == -1 && MoveInsideLimit(x - dragAnchor_.x, y - dragAnchor_.y)) {
        dragAnchor_ = Point{x, y};
    }
}

void CShapeVLine::Draw(CDrawContext* context) {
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
        return;
    }
    if (frame.points.size() == 2) {
        DrawSegment(context, frame.points[0], frame.points[1], 2.0f, frame.font.colour, 0);
        DrawLabel(context, frame.points, 2, frame.font.colour, 32);
    }
}

}  // namespace Ruledraw
