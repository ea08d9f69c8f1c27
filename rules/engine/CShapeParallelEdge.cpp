/*
 * Draws and edits an area held as four corners, in the order top left, top right, bottom right,
 * bottom left when first drawn. A press puts all four on the anchor, TrackPointer spreads them
 * into a box, and OnLButtonUp enforces a minimum size or re-arms the shape. After selection,
 * HitTest picks a handle and OnMouseMove uses it to shift one vertical edge, or moves the whole
 * shape when the handle is -1. The edges can then sit at different heights, so the area need not
 * stay a rectangle.
 */
#include "rules/engine/CShapeParallelEdge.h"

#include <algorithm>
#include <cstdlib>

#include "interfaces/Ruledraw/CDrawContext.h"
#include "rules/engine/CEngineMutexLock.h"
#include "rules/engine/IntegerGeometry.h"

namespace Ruledraw {
namespace {

// The point index of each handle: the handles run p0, p1, p3, p2.
constexpr int32_t kPointOfHandle[4] = {0, 1, 3, 2};

}  // namespace

CShapeParallelEdge::CShapeParallelEdge(int32_t kind, int32_t pointLimit, int32_t ownerValue,
                                       CRuledraw* textSource)
    : CShapeBase(kind, pointLimit, 0) {
    ownerValue_ = ownerValue;
    textSource_ = textSource;
    font_.colour = DrawColour{1.0f, 6.0f, 200.0f, 249.0f};
    AddHint("RectDrawStart", "Please draw rect");
    AddHint("DrawEnd", "Drawing is completed!");
}

int32_t CShapeParallelEdge::HitTest(int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    if (points_.size() < 4) {
        return -1;
    }
    // Corners are tried before edges because each corner also lies on two edges, and an edge match
    // would hide its handle.
    for (int32_t handle = 0; handle < 4; ++handle) {
        const Point& corner = points_[kPointOfHandle[handle]];
        if (IsNearPoint(corner.x, corner.y, x, y)) {
            hitHandle_ = handle;
            return 1;
        }
    }
    for (size_t i = 0; i < 4; ++i) {
        const Point& a = points_[i];
        const Point& b = points_[(i + 1) % 4];
        if (IsNearSegment(a.x, a.y, b.x, b.y, x, y)) {
            // An edge hit does not touch hitHandle_. At -1, the value a release leaves behind,
            // OnMouseMove reads it as a drag of the whole shape.
            return 1;
        }
    }
    return -1;
}

void CShapeParallelEdge::OnLButtonDown(int32_t, int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    if (state_ == kComplete) {
        state_ = kInactive;
    }
    if (state_ == kArmed) {
        // All four corners must exist from the press on, since TrackPointer ignores any other
        // count. Until they spread, Draw skips them because top and bottom coincide.
        points_.assign(4, Point{x, y});
        anchor_ = Point{x, y};
        state_ = kFirstPoint;
    } else if (state_ == kSelected) {
        dragAnchor_ = Point{x, y};
    }
}

void CShapeParallelEdge::TrackPointer(int32_t, int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    if ((state_ != kFirstPoint && state_ != kDrawing) || points_.size() != 4) {
        return;
    }
    // Sorting the coordinates keeps point 0 at the top left whichever way the user drags, and the
    // minimum size check in OnLButtonUp depends on that: from anchor (200,200) to (120,150), point
    // 0 becomes (120,150) and point 2 (200,200).
    const int32_t left = std::min(anchor_.x, x);
    const int32_t right = std::max(anchor_.x, x);
    const int32_t top = std::min(anchor_.y, y);
    const int32_t bottom = std::max(anchor_.y, y);
    points_.assign({Point{left, top}, Point{right, top}, Point{right, bottom}, Point{left, bottom}});
    pointer_ = Point{x, y};
    state_ = kDrawing;
}

void CShapeParallelEdge::OnLButtonUp(int32_t, int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    if (points_.empty()) {
        return;
    }
    if (state_ == kDrawing) {
        // The release position only tells a click from a drag; the corners are those of the last
        // TrackPointer call. A release near the anchor drops them and waits for a new press.
        if (IsNearPoint(anchor_.x, anchor_.y, x, y)) {
            points_.clear();
            state_ = kArmed;
        } else {
            if (points_.size() == 4) {
                // A side that is too short grows to 20 away from point 0, which stays put: a box
                // 10 wide and 80 high becomes 20 by 80. Both corners of the moved side change
                // together so that it stays straight.
                if (points_[1].x - points_[0].x < minEdgeWidth_) {
                    points_[1].x = points_[0].x + 20;
                    points_[2].x = points_[0].x + 20;
                }
                if (points_[3].y - points_[0].y < minEdgeHeight_) {
                    points_[2].y = points_[0].y + 20;
                    points_[3].y = points_[0].y + 20;
                }
            }
            pointer_ = Point{x, y};
            FinishDrawing();
        }
    }
    hitHandle_ = -1;
}

void CShapeParallelEdge::DragEdge(int32_t handle, int32_t x, int32_t y) {
    const int32_t dragged = kPointOfHandle[handle];
    // The other end of the same vertical edge, and the corner across the top or bottom edge.
    const int32_t otherEnd = 3 - dragged;
    // Flipping the lowest bit pairs 0 with 1 and 2 with 3, while 3 - dragged pairs 0 with 3 and 1
    // with 2. Handle 2, for example, is point 3, whose edge partner is 0 and whose neighbour
    // across is 2.
    const int32_t across = dragged ^ 1;
    if (IsNearPoint(points_[otherEnd].x, points_[otherEnd].y, x, y) ||
        IsNearPoint(points_[across].x, points_[across].y, x, y)) {
        return;
    }
    // The partner takes the same x and keeps its vertical distance, so the edge stays upright and
    // its length does not change: with ends (100,50) and (100,150), dragging the first to (120,60)
    // puts the other at (120,160). If that falls outside the window, neither end moves.
    const Point end{x, y + (points_[otherEnd].y - points_[dragged].y)};
    if (!IsInWindow(end.x, end.y)) {
        return;
    }
    points_[dragged] = Point{x, y};
    points_[otherEnd] = end;
}

void CShapeParallelEdge::OnMouseMove(int32_t flags, int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    TrackPointer(flags, x, y);
    if (state_ != kSelected || points_.size() != 4) {
        return;
    }
    if (hitHandle_ == -1) {
        DragWhole(x, y);
    } else if (editable_ && hitHandle_ >= 0 && hitHandle_ < 4) {
        DragEdge(hitHandle_, x, y);
    }
}

void CShapeParallelEdge::Draw(CDrawContext* context) {
    const Frame frame = TakeFrame();
    if (context == nullptr || !frame.visible || !frame.hasTextSource) {
        return;
    }
    FontRecord font = frame.font;
    font.colour = frame.ownColour;
    font.size = 2.0f;
    FontRecord textFont = font;
    textFont.size = 0.0f;
    const FloatPoint centre = HintAnchor(frame.window);
    if (frame.state == kArmed) {
        DrawHint(context, "RectDrawStart", centre, textFont);
    } else if (frame.state == kComplete) {
        DrawHint(context, "DrawEnd", centre, textFont);
    }
    const std::vector<Point>& p = frame.points;
    if (p.size() != 4 || p[3].y == p[0].y) {
        return;
    }
    for (size_t i = 0; i < 4; ++i) {
        DrawSegment(context, p[i], p[(i + 1) % 4], 2.0f, font.colour, 0);
    }
    DrawLabel(context, p, 4, font.colour, 32);
    if (frame.state == kDrawing || frame.state == kSelected) {
        Point markers[2] = {{0, 0}, {0, 0}};
        DrawPerpendicularMark(p[0].x, p[0].y, p[1].x, p[1].y, context, &markers[0], &markers[1],
                              &font.colour);
        SetDirectionPoints(markers, 2);
        // The markers start at zero, and a y of 0 in either one suppresses both the line and its
        // arrowhead.
        if (markers[0].y != 0 && markers[1].y != 0) {
            DrawSegment(context, markers[0], markers[1], 2.0f, font.colour, 0);
            // Direction 0 and 1 pass the ends in opposite order, which turns the arrow round; any
            // other value leaves a plain line without a head.
            if (frame.direction == 0) {
                DrawArrowHead(markers[0].x, markers[0].y, markers[1].x, markers[1].y, context, &font.colour);
            } else if (frame.direction == 1) {
                DrawArrowHead(markers[1].x, markers[1].y, markers[0].x, markers[0].y, context, &font.colour);
            }
        }
    }
    if (frame.state == kSelected) {
        DrawHandles(context, font.colour);
    }
}

}  // namespace Ruledraw
