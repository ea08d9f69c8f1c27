/*
 * Collects a polygon one vertex per release and rejects input that would make its border cross
 * itself. Drawing ends on a release near the first vertex, on a right click, or when pointLimit_
 * is reached; a right click whose closing edge crosses goes to kCrossing instead, and the next
 * Draw or right click clears the points and arms the shape again. Once selected, a vertex drag is
 * tried on a copy of the outline against limitShape_, the region's own edges and children_ before
 * points_ changes. Methods that take lock_ call each other, so the lock must be re-entrant.
 */
#include "rules/engine/CShapeRegion.h"

#include <algorithm>
#include <cstdlib>

#include "interfaces/Ruledraw/CDrawContext.h"
#include "rules/engine/CEngineMutexLock.h"
#include "rules/engine/IntegerGeometry.h"

namespace Ruledraw {
namespace {

// The tolerance, on both axes, of a release that closes the region on its first vertex.
constexpr int32_t kCloseTolerance = 2;

bool Crosses(const Point& a, const Point& b, const Point& c, const Point& d) {
    return SegmentsCross(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y);
}

}  // namespace

CShapeRegion::CShapeRegion(int32_t kind, int32_t pointLimit, CRuledraw* textSource)
    : CShapeBase(kind, pointLimit, 0) {
    textSource_ = textSource;
    AddHint("RegionDrawStart", "Please draw region");
    AddHint("DrawEnd", "Drawing is completed!");
    AddHint("RegionCross", "Region borders can't be crossing! R-click then Redraw!");
    AddHint("DrawUnable", "Rule isn't enable!");
}

bool CShapeRegion::IsClosingEdgeCrossing() {
    CEngineMutexLock hold(&lock_, true);
    if (points_.empty()) {
        return false;
    }
    const Point& first = points_.front();
    const Point& last = points_.back();
    // The stored edges at both ends share a vertex with the closing edge and are tested too, so
    // this relies on SegmentsCross not reporting a merely shared end.
    for (size_t i = 1; i < points_.size(); ++i) {
        if (Crosses(points_[i - 1], points_[i], first, last)) {
            return true;
        }
    }
    return false;
}

bool CShapeRegion::NewEdgeCrosses(int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    if (points_.empty()) {
        return false;
    }
    const Point candidate{x, y};
    const Point& last = points_.back();
    for (size_t i = 1; i < points_.size(); ++i) {
        if (Crosses(points_[i - 1], points_[i], candidate, last)) {
            return true;
        }
    }
    return false;
}

// Tests the two edges that would meet at the moved vertex against the edges not attached to it.
// points_ must still hold the old position, but only the neighbours and the other edges are read
// from it.
bool CShapeRegion::MovedVertexCrosses(int32_t k, int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    const int32_t n = static_cast<int32_t>(points_.size());
    if (k < 0 || k >= n || n < 2) {
        return false;
    }
    const Point moved{x, y};
    const int32_t prev = k == 0 ? n - 1 : k - 1;
    const int32_t next = k == n - 1 ? 0 : k + 1;
    for (int32_t i = 0; i < n; ++i) {
        // Edge i runs from vertex i to i + 1, so edges prev and k are the ones that move. With
        // five vertices and k 0, prev is 4 and next is 1; edges 4 and 0 are skipped and 1, 2 and 3
        // are tested.
        if (i == k || i == prev) {
            continue;
        }
        const Point& a = points_[i];
        const Point& b = points_[(i + 1) % n];
        if (Crosses(a, b, moved, points_[prev]) || Crosses(a, b, moved, points_[next])) {
            return true;
        }
    }
    return false;
}

// Takes no lock itself; both callers already hold it. The match is exact, with no tolerance.
bool CShapeRegion::HasVertex(int32_t x, int32_t y) const {
    return std::find(points_.begin(), points_.end(), Point{x, y}) != points_.end();
}

int32_t CShapeRegion::HitTest(int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    if (points_.size() < 3) {
        return -1;
    }
    // Vertices go before edges, since a point near a vertex is usually near an edge as well. Only
    // a vertex hit sets hitHandle_; an edge hit leaves it for OnMouseMove to read as a move of the
    // whole region when it is -1.
    for (size_t i = 0; i < points_.size(); ++i) {
        if (IsNearPoint(points_[i].x, points_[i].y, x, y)) {
            hitHandle_ = static_cast<int32_t>(i);
            return 1;
        }
    }
    for (size_t i = 0; i < points_.size(); ++i) {
        const Point& a = points_[i];
        const Point& b = points_[(i + 1) % points_.size()];
        if (IsNearSegment(a.x, a.y, b.x, b.y, x, y)) {
            return 1;
        }
    }
    return -1;
}

void CShapeRegion::OnLButtonDown(int32_t, int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    if (state_ == kArmed) {
        // A first vertex outside the limiting shape is ignored and the state stays kArmed, so the
        // user can simply press elsewhere.
        if (limitShape_ != nullptr &&
            !limitShape_->ContainsPoint(static_cast<float>(x), static_cast<float>(y))) {
            return;
        }
        if (HasVertex(x, y)) {
            return;
        }
        points_.push_back(Point{x, y});
        anchor_ = Point{x, y};
        state_ = kFirstPoint;
    } else if (state_ == kSelected) {
        dragAnchor_ = Point{x, y};
    }
}

void CShapeRegion::TrackPointer(int32_t, int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    if (state_ == kFirstPoint || state_ == kDrawing) {
        pointer_ = Point{x, y};
        state_ = kDrawing;
    }
}

// The order of the checks matters: limit and crossing first, then closing, then duplicates, then
// the vertex count. A refused release returns with the state still kDrawing, so the outline so far
// is kept and another release can follow.
void CShapeRegion::OnLButtonUp(int32_t, int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    if (state_ != kDrawing || points_.empty()) {
        hitHandle_ = -1;
        return;
    }
    if ((limitShape_ != nullptr &&
         !limitShape_->ContainsPoint(static_cast<float>(x), static_cast<float>(y))) ||
        NewEdgeCrosses(x, y)) {
        return;
    }
    const Point& first = points_.front();
    // Closing needs three stored vertices, and the release point itself is not stored. With the
    // first vertex at (100,100), a release at (102,99) closes the region, while (103,100) goes on
    // as a new vertex.
    if (points_.size() > 2 && std::abs(x - first.x) <= kCloseTolerance &&
        std::abs(y - first.y) <= kCloseTolerance) {
        FinishDrawing();
        hitHandle_ = -1;
        return;
    }
    // Runs after the closing test, because a release exactly on the first vertex is also a
    // duplicate and would otherwise never close the region.
    if (HasVertex(x, y)) {
        return;
    }
    points_.push_back(Point{x, y});
    anchor_ = Point{x, y};
    // The last permitted vertex closes the region by itself: with a limit of 4 the fourth release
    // finishes it. If the closing edge would cross, that vertex is taken back and anchor_ returns
    // to the one before, so drawing continues.
    if (static_cast<int32_t>(points_.size()) >= pointLimit_) {
        if (IsClosingEdgeCrossing()) {
            points_.pop_back();
            anchor_ = points_.back();
        } else {
            FinishDrawing();
        }
    }
    hitHandle_ = -1;
}

void CShapeRegion::OnRButtonUp(int32_t, int32_t, int32_t) {
    CEngineMutexLock hold(&lock_, true);
    if (state_ == kDrawing) {
        // The crossing test comes first so that a bad outline is reported rather than finished.
        // With fewer than three vertices and no crossing, the click changes nothing.
        if (IsClosingEdgeCrossing()) {
            state_ = kCrossing;
        } else if (points_.size() > 2) {
            FinishDrawing();
        }
    } else if (state_ == kCrossing) {
        points_.clear();
        state_ = kArmed;
    }
}

// Works on a copy, so a refusal leaves points_ as it was. k must be a valid index; OnMouseMove
// checks that before calling.
bool CShapeRegion::AcceptsVertexMove(int32_t k, int32_t x, int32_t y) {
    std::vector<Point> outline = points_;
    outline[static_cast<size_t>(k)] = Point{x, y};
    outline = Closed(outline);
    if (limitShape_ != nullptr) {
        if (!limitShape_->AcceptsChildOutline(this, outline) ||
            !limitShape_->ContainsPoint(static_cast<float>(x), static_cast<float>(y))) {
            return false;
        }
    }
    if (MovedVertexCrosses(k, x, y)) {
        return false;
    }
    // Both child tests are needed. In a concave outline the child's vertices can lie inside while
    // a notch cuts through one of its edges, which only the crossing test finds.
    for (CShapeBase* child : children_) {
        std::vector<Point> childPoints;
        child->CopyPointsTo(childPoints);
        for (const Point& point : childPoints) {
            if (!PointInPolygon(point.x, point.y, outline)) {
                return false;
            }
        }
        if (child->CrossesPolyline(outline)) {
            return false;
        }
    }
    return true;
}

void CShapeRegion::OnMouseMove(int32_t flags, int32_t x, int32_t y) {
    CEngineMutexLock hold(&lock_, true);
    TrackPointer(flags, x, y);
    if (state_ != kSelected) {
        return;
    }
    if (hitHandle_ == -1) {
        DragWhole(x, y);
        return;
    }
    if (editable_ && hitHandle_ >= 0 && static_cast<size_t>(hitHandle_) < points_.size() &&
        AcceptsVertexMove(hitHandle_, x, y)) {
        points_[static_cast<size_t>(hitHandle_)] = Point{x, y};
    }
}

// Draws a mark across the first edge and puts the head on the end that fits the direction: 0
// points into the region, 1 points out of it, 2 has a head at both ends, and -1 draws nothing.
void CShapeRegion::DrawDirectionArrow(CDrawContext* context, const std::vector<Point>& points,
                                      int32_t direction, const DrawColour& colour) {
    if (direction == -1 || points.size() < 2) {
        return;
    }
    Point m1{0, 0};
    Point m2{0, 0};
    DrawPerpendicularMark(points[0].x, points[0].y, points[1].x, points[1].y, context, &m1, &m2, &colour);
    // The arguments are the end that gets the head, then the end the arrow comes from, the reverse
    // of the order DrawArrowHead takes.
    const auto head = [&](const Point& at, const Point& from) {
        DrawArrowHead(from.x, from.y, at.x, at.y, context, &colour);
    };
    const auto inside = [&points](const Point& p) { return PointInPolygon(p.x, p.y, Closed(points)); };
    switch (direction) {
        case 2:
            head(m2, m1);
            head(m1, m2);
            break;
        case 0:
            if (inside(m1)) {
                head(m1, m2);
            } else {
                head(m2, m1);
            }
            break;
        case 1:
            // If m2 is inside, the outward end is m1; otherwise m2 is taken as the outward end.
            // Case 0 makes the opposite choice from m1.
            if (inside(m2)) {
                head(m1, m2);
            } else {
                head(m2, m1);
            }
            break;
        default:
            head(m2, m1);
            break;
    }
}

void CShapeRegion::Draw(CDrawContext* context) {
    // The rest of the method draws from this copy; the lock is taken again only where a state or
    // flag is written back.
    Frame frame = TakeFrame();
    if (context == nullptr || !frame.visible || !frame.hasTextSource) {
        return;
    }
    const FloatPoint centre = HintAnchor(frame.window);
    const FloatPoint messageAt{20.0f, centre.y};
    switch (frame.state) {
        case kComplete: {
            {
                CEngineMutexLock hold(&lock_, true);
                crossMessage_ = false;
            }
            DrawHint(context, "DrawEnd", centre, frame.font);
            break;
        }
        // Drawing this state also ends it: the outline is discarded and the shape is armed again.
        // crossMessage_ carries the message over, so later frames in kArmed show it instead of the
        // start prompt.
        case kCrossing: {
            DrawHint(context, "RegionCross", messageAt, frame.font);
            CEngineMutexLock hold(&lock_, true);
            crossMessage_ = true;
            points_.clear();
            state_ = kArmed;
            // The frame already drawn from this state shows no outline.
            frame.points.clear();
            break;
        }
        case kRefused: {
            {
                CEngineMutexLock hold(&lock_, true);
                crossMessage_ = false;
            }
            DrawHint(context, "DrawUnable", centre, frame.font);
            break;
        }
        case kArmed:
            if (frame.crossMessage) {
                DrawHint(context, "RegionCross", messageAt, frame.font);
            } else {
                DrawHint(context, "RegionDrawStart", centre, frame.font);
            }
            break;
        default:
            break;
    }
    const std::vector<Point>& p = frame.points;
    // An outline whose vertices all coincide has no extent, so its edges, label and handles are
    // skipped.
    if (p.size() >= 2 && std::all_of(p.begin(), p.end(), [&p](const Point& q) { return q == p.front(); })) {
        return;
    }
    const DrawColour& colour = frame.font.colour;
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        DrawSegment(context, p[i], p[i + 1], 2.0f, colour, 0);
    }
    if (!frame.drawing && p.size() >= 3) {
        DrawSegment(context, p.back(), p.front(), 2.0f, colour, 0);
        DrawDirectionArrow(context, p, frame.direction, colour);
        DrawLabel(context, p, static_cast<int32_t>(p.size()), colour, 32);
    }
    // An x of -1 in anchor or pointer counts as not set, so no line to the pointer is drawn then.
    if (frame.state == kDrawing && frame.anchor.x != -1 && frame.pointer.x != -1) {
        DrawSegment(context, frame.anchor, frame.pointer, 2.0f, colour, 0);
    }
    if (frame.state == kSelected) {
        DrawHandles(context, colour);
    }
}

}  // namespace Ruledraw
