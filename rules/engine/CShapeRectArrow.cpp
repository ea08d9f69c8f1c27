/*
 * Turns three clicks into a four-corner rectangle at the slope of its base, then lets it be moved,
 * reshaped, rescaled and drawn. The press stores p0, pointer movement switches to kDrawing, and
 * the following releases add p1 and then a point that merely picks a side, which FarCorners
 * replaces with two computed corners. From there points_ runs p0, p1, the corner next to p1, the
 * corner next to p0; the corner tables, dragging and markers depend on that order. Points and
 * state change under lock_, while the drawing calls work from a copied frame.
 */
#include "rules/engine/CShapeRectArrow.h"

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "interfaces/Ruledraw/CDrawContext.h"
#include "rules/engine/CEngineMutexLock.h"
#include "rules/engine/IntegerGeometry.h"

namespace Ruledraw {
namespace {

// Adds one half and truncates, so values from zero up go to the nearest integer: 22.4 gives 22 and
// 22.5 gives 23.
int32_t Rounded(float value) {
    return static_cast<int32_t>(value + 0.5f);
}

// The two neighbours and the opposite corner of each corner.
constexpr int32_t kNeighbours[4][2] = {{1, 3}, {0, 2}, {1, 3}, {0, 2}};
constexpr int32_t kOpposite[4] = {2, 3, 0, 1};

// Edges p1-p2 and p3-p0 are the sides; p0-p1 and p2-p3 run along the base.
bool IsSide(int32_t a, int32_t b) {
    return (a == 1 && b == 2) || (a == 2 && b == 1) || (a == 0 && b == 3) || (a == 3 && b == 0);
}

}  // namespace

CShapeRectArrow::CShapeRectArrow(int32_t kind, int32_t pointLimit, int32_t ownerValue, CRuledraw* textSource)
    : CShapeBase(kind, pointLimit, 0) {
    ownerValue_ = ownerValue;
    textSource_ = textSource;
    font_.colour = DrawColour{1.0f, 6.0f, 200.0f, 249.0f};
    minSide_ = 12;
    AddHint("RectDrawStart", "Please draw rect");
    AddHint("DrawEnd", "Drawing is completed!");
}

int32_t CShapeRectArrow::HitTest(int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    if (points_.size() < 4) {
        return -1;
    }
    for (int32_t i = 0; i < 4; ++i) {
        if (IsNearPoint(points_[i].x, points_[i].y, x, y)) {
            hitHandle_ = i;
            return 1;
        }
    }
    // Corners were tried first because a corner also lies on two edges. An edge hit leaves
    // hitHandle_ alone, and while that is -1, OnMouseMove moves the whole shape.
    for (size_t i = 0; i < 4; ++i) {
        const Point& a = points_[i];
        const Point& b = points_[(i + 1) % 4];
        if (IsNearSegment(a.x, a.y, b.x, b.y, x, y)) {
            return 1;
        }
    }
    return -1;
}

void CShapeRectArrow::OnLButtonDown(int32_t, int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    // A press on a completed shape just deactivates it: the state is then kInactive, so neither
    // branch below runs.
    if (state_ == kComplete) {
        state_ = kInactive;
    }
    if (state_ == kArmed) {
        points_.push_back(Point{x, y});
        anchor_ = Point{x, y};
        state_ = kFirstPoint;
        directionMarkers_[0] = Point{0, 0};
        directionMarkers_[1] = Point{0, 0};
    } else if (state_ == kSelected) {
        dragAnchor_ = Point{x, y};
    }
}

// OnLButtonUp adds points only in kDrawing, so movement must come between press and release.
// Without it the shape stays in kFirstPoint with its single point.
void CShapeRectArrow::TrackPointer(int32_t, int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    if (state_ != kFirstPoint && state_ != kDrawing) {
        return;
    }
    pointer_ = Point{x, y};
    state_ = kDrawing;
}

// Finds one offset perpendicular to the base and adds it to both ends, so the far edge stays
// parallel to a-b. Of t only the side matters, not its distance. Either output pointer may be
// null.
void CShapeRectArrow::FarCorners(Point a, Point b, int32_t depth, Point t, Point* nextToA, Point* nextToB) {
    Point offset{0, 0};
    if (a.x == b.x) {
        offset.x = IsLeftOfUpwardLine(a.x, a.y, b.x, b.y, t.x, t.y) ? -depth : depth;
    } else if (a.y == b.y) {
        offset.y = t.y < a.y ? -depth : depth;
    } else {
        // Vertical bases were handled above, so the division is defined. For a (0,0), b (40,30)
        // and depth 10, k is 0.75 and s is 0.8, which gives ox 6, oy 8 and the offset (-6, 8).
        const float k = static_cast<float>(b.y - a.y) / static_cast<float>(b.x - a.x);
        const float s = 1.0f / std::sqrt(k * k + 1.0f);
        const int32_t ox = static_cast<int32_t>(std::fabs(k) * depth * s + 0.5f);
        const int32_t oy = static_cast<int32_t>(depth * s + 0.5f);
        // Perpendicular to the base direction (1, k): (-k, 1) or (k, -1), whichever points towards t.
        offset = Point{k > 0 ? -ox : ox, oy};
        // A negative dot product means the offset points away from t. In the same example t (0,50)
        // gives 400 and keeps (-6, 8), while t (40,0) gives -240 and flips it to (6, -8).
        const int64_t towards =
            static_cast<int64_t>(offset.x) * (t.x - a.x) + static_cast<int64_t>(offset.y) * (t.y - a.y);
        if (towards < 0) {
            offset = Point{-offset.x, -offset.y};
        }
    }
    if (nextToA != nullptr) {
        *nextToA = Point{a.x + offset.x, a.y + offset.y};
    }
    if (nextToB != nullptr) {
        *nextToB = Point{b.x + offset.x, b.y + offset.y};
    }
}

// Places the arrow's two ends from the base p0-p1 and the side on which p2 lies. The order of the
// stored pair is the arrow's direction, because Draw passes the first marker and then the second
// to DrawArrowHead.
void CShapeRectArrow::ComputeMarkers(int32_t depth) {
    if (points_.size() < 3) {
        return;
    }
    const Point& p0 = points_[0];
    const Point& p1 = points_[1];
    const Point& p2 = points_[2];
    const int32_t m = minSide_;
    const bool horizontal = p0.y == p1.y;
    // Decides which of the two length arguments gets the extra depth. With minSide_ 12 and depth
    // 48 they are 12 and 60, or 60 and 12.
    const bool nearFirst = horizontal ? p0.y < p2.y : !IsLeftOfUpwardLine(p0.x, p0.y, p1.x, p1.y, p2.x, p2.y);
    Point markers[2];
    if (nearFirst) {
        PerpendicularPoints(p0.x, p0.y, p1.x, p1.y, &markers[0], &markers[1], m, m + depth);
    } else {
        PerpendicularPoints(p0.x, p0.y, p1.x, p1.y, &markers[0], &markers[1], m + depth, m);
    }
    const bool left = IsLeftOfDirectedLine(p0.x, p0.y, p1.x, p1.y, markers[0].x, markers[0].y);
    // Direction 0 wants the first marker left of p0-p1, direction 1 wants it on the other side;
    // other values keep the order as computed.
    if ((direction_ == 0 && !left) || (direction_ == 1 && left)) {
        std::swap(markers[0], markers[1]);
    }
    directionMarkers_[0] = markers[0];
    directionMarkers_[1] = markers[1];
}

void CShapeRectArrow::OnLButtonUp(int32_t, int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    if (state_ == kDrawing && !points_.empty()) {
        const Point p0 = points_[0];
        // A third click on the base itself would not tell which side to build on, so it is ignored
        // and drawing goes on.
        if (points_.size() == 2 && IsNearSegment(p0.x, p0.y, points_[1].x, points_[1].y, x, y)) {
            hitHandle_ = -1;
            return;
        }
        // The second base point is refused only when it is close on both axes: with minSide_ 12,
        // an offset of (11, 5) is ignored and (12, 0) is accepted.
        if (points_.size() == 1 && std::abs(x - p0.x) < minSide_ && std::abs(y - p0.y) < minSide_) {
            hitHandle_ = -1;
            return;
        }
        points_.push_back(Point{x, y});
        anchor_ = Point{x, y};
        if (points_.size() == 3) {
            // The depth comes from the window, not from the click: height 1080 with y 0 gives 72.
            const int32_t depth = (window_.height - window_.y) / 15;
            Point nextToP0;
            Point nextToP1;
            FarCorners(points_[0], points_[1], depth, points_[2], &nextToP0, &nextToP1);
            // Unless both computed corners fit in the window, the base is dropped too and the user
            // starts again from kArmed.
            if (IsInWindow(nextToP0.x, nextToP0.y) && IsInWindow(nextToP1.x, nextToP1.y)) {
                points_[2] = nextToP1;
                points_.push_back(nextToP0);
                ComputeMarkers(depth);
                FinishDrawing();
            } else {
                points_.clear();
                state_ = kArmed;
            }
        }
    }
    hitHandle_ = -1;
}

// Moves one corner to the pointer and slides its two neighbours so that the opposite corner stays
// put. New positions are collected in moved and written at the end, so an early return leaves the
// rectangle unchanged.
void CShapeRectArrow::DragCorner(int32_t corner, int32_t x, int32_t y) {
    if (points_.size() != 4) {
        return;
    }
    const Point pointer{x, y};
    const int32_t opposite = kOpposite[corner];
    Point moved[2] = {points_[kNeighbours[corner][0]], points_[kNeighbours[corner][1]]};
    const Point& p0 = points_[0];
    const Point& p1 = points_[1];
    if (p0.x == p1.x || p0.y == p1.y) {
        if (p0.y == p1.y) {
            for (const Point& neighbour : moved) {
                if (PointDistance(x, y, neighbour.x, neighbour.y) < minSide_ ||
                    !IsInWindow(neighbour.x, neighbour.y)) {
                    return;
                }
            }
        }
        // Along an edge that runs vertically the neighbour takes the pointer's x, along a
        // horizontal one its y.
        for (int n = 0; n < 2; ++n) {
            // With corners (0,0), (100,0), (100,50), (0,50), dragging corner 0 to (10,5) moves
            // corner 1 to (100,5) and corner 3 to (10,50).
            const Point& neighbour = points_[kNeighbours[corner][n]];
            const Point& here = points_[corner];
            if (neighbour.x == here.x) {
                moved[n].x = x;
            } else {
                moved[n].y = y;
            }
        }
    } else {
        const float k = static_cast<float>(p1.y - p0.y) / static_cast<float>(p1.x - p0.x);
        for (int n = 0; n < 2; ++n) {
            const int32_t index = kNeighbours[corner][n];
            const Point& neighbour = points_[index];
            const Point& across = points_[opposite];
            // The edge from the neighbour to the opposite corner runs either along the base, with
            // slope k, or across it, with slope -1/k. k is not zero here, since level bases took
            // the other branch.
            const float slope = IsSide(index, opposite) ? -1.0f / k : k;
            PerpendicularFoot(neighbour.x, neighbour.y, across.x, across.y, x, y, &moved[n], slope);
            if (PointDistance(x, y, moved[n].x, moved[n].y) < minSide_ ||
                !IsInWindow(moved[n].x, moved[n].y)) {
                return;
            }
        }
    }
    points_[corner] = pointer;
    points_[kNeighbours[corner][0]] = moved[0];
    points_[kNeighbours[corner][1]] = moved[1];
}

void CShapeRectArrow::OnMouseMove(int32_t flags, int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    // TrackPointer takes lock_ again while it is held here, so the lock has to be re-entrant.
    TrackPointer(flags, x, y);
    if (state_ != kSelected) {
        return;
    }
    if (hitHandle_ == -1) {
        DragWhole(x, y);
    } else if (editable_ && hitHandle_ >= 0 && hitHandle_ < 4) {
        DragCorner(hitHandle_, x, y);
    }
}

bool CShapeRectArrow::Rescale() {
    CEngineMutexLock hold(&lock_, true);
    if (points_.size() != 4) {
        return false;
    }
    // Without a usable earlier size there is no scale factor, so the points stay and the call
    // still reports success.
    if (previousWindow_.width <= 0 || previousWindow_.height <= 0) {
        return true;
    }
    const float fx = static_cast<float>(window_.width) / static_cast<float>(previousWindow_.width);
    const float fy = static_cast<float>(window_.height) / static_cast<float>(previousWindow_.height);
    // Measured before the loop overwrites the corners. Scaling four corners by unequal factors
    // would skew a sloped rectangle, so only the base is scaled and the far corners are rebuilt;
    // the scaled p2 merely tells the side.
    const int32_t depth = PointDistance(points_[1].x, points_[1].y, points_[2].x, points_[2].y);
    for (size_t i = 0; i < 3; ++i) {
        points_[i] = Point{Rounded(points_[i].x * fx), Rounded(points_[i].y * fy)};
    }
    // Going from 400x300 to 800x450 gives fx 2 and fy 1.5, so a depth of 40 becomes 60 and
    // minSide_ 12 becomes 18.
    const int32_t scaledDepth = Rounded(depth * fy);
    Point nextToP0;
    Point nextToP1;
    FarCorners(points_[0], points_[1], scaledDepth, points_[2], &nextToP0, &nextToP1);
    points_[2] = nextToP1;
    points_[3] = nextToP0;
    minSide_ = Rounded(minSide_ * fy);
    ComputeMarkers(scaledDepth);
    return true;
}

void CShapeRectArrow::Draw(CDrawContext* context) {
    {
        CEngineMutexLock hold(&lock_, true);
        // Dragging moves the corners without touching the markers, so they are recomputed here
        // before being copied.
        if (state_ == kSelected && points_.size() == 4) {
            ComputeMarkers(PointDistance(points_[1].x, points_[1].y, points_[2].x, points_[2].y));
        }
    }
    const Frame frame = TakeFrame();
    Point markers[2] = {{0, 0}, {0, 0}};
    {
        CEngineMutexLock hold(&lock_, true);
        markers[0] = directionMarkers_[0];
        markers[1] = directionMarkers_[1];
    }
    if (context == nullptr || !frame.visible || !frame.hasTextSource) {
        return;
    }
    FontRecord font = frame.font;
    font.colour = frame.ownColour;
    font.size = 0.0f;
    const DrawColour& colour = font.colour;
    const FloatPoint centre = HintAnchor(frame.window);
    if (frame.state == kArmed) {
        DrawHint(context, "RectDrawStart", centre, font);
    } else if (frame.state == kComplete) {
        DrawHint(context, "DrawEnd", centre, font);
    }
    const std::vector<Point>& p = frame.points;
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        DrawSegment(context, p[i], p[i + 1], 2.0f, colour, 0);
    }
    if (!frame.drawing && p.size() >= 3) {
        DrawSegment(context, p.back(), p.front(), 2.0f, colour, 0);
        DrawLabel(context, p, static_cast<int32_t>(p.size()), colour, 32);
    }
    // OnLButtonDown zeroes the markers, and a zero sum is read as no arrow to draw.
    if (p.size() == 4 && markers[0].x + markers[0].y + markers[1].x + markers[1].y != 0) {
        DrawSegment(context, markers[0], markers[1], 2.0f, colour, 0);
        // "A" goes to the marker left of p0-p1 whichever way the arrow runs, so a change of
        // direction_ turns the arrow but keeps the letters in place.
        const bool firstLeft =
            IsLeftOfDirectedLine(p[0].x, p[0].y, p[1].x, p[1].y, markers[0].x, markers[0].y);
        const Point& a = firstLeft ? markers[0] : markers[1];
        const Point& b = firstLeft ? markers[1] : markers[0];
        const FloatPoint atA{static_cast<float>(a.x), static_cast<float>(a.y)};
        const FloatPoint atB{static_cast<float>(b.x), static_cast<float>(b.y)};
        context->DrawText(&atA, &font, "A", 0, 1);
        context->DrawText(&atB, &font, "B", 0, 1);
        DrawArrowHead(markers[0].x, markers[0].y, markers[1].x, markers[1].y, context, &colour);
    }
    if (frame.state == kDrawing && frame.anchor.x != -1 && frame.pointer.x != -1) {
        DrawSegment(context, frame.anchor, frame.pointer, 2.0f, colour, 0);
    }
    if (frame.state == kSelected) {
        DrawHandles(context, colour);
    }
}

}  // namespace Ruledraw
