/*
 * Places the ends of lane lines on boundary segments and checks how two boundaries lie to each
 * other. PositionOnBoundary turns a point into a fraction of its segment, and PointAtPosition
 * turns such a fraction back into a point. Both order the segment's ends with UpperFirst, so a
 * fraction read by one means the same place to the other.
 */
#include "rules/shapes/XLaneGeometry.h"

#include <algorithm>

namespace Rulepen {

namespace {

bool OnEdge(const PointList& edge, const wpPoint& point) {
    return edge.size() >= 2 && IsNearSegment(point, edge[0], edge[1]);
}

// Measures along x and falls back to y only for a vertical segment, which avoids a division by
// zero. On (100, 0) to (300, 400) a point with x 150 gives 50 / 200 = 0.25.
float PositionOnSegment(const wpPoint& a, const wpPoint& b, const wpPoint& point) {
    wpPoint upper{};
    wpPoint lower{};
    UpperFirst(a, b, upper, lower);
    if (upper.x != lower.x) {
        return (point.x - upper.x) / (lower.x - upper.x);
    }
    if (upper.y != lower.y) {
        return (point.y - upper.y) / (lower.y - upper.y);
    }
    return 0.0f;  // a segment of one point: its only place
}

bool InBox(const wpPoint& a, const wpPoint& b, const wpPoint& point) {
    const wpRect box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    return PointInRect(box, point);
}

}  // namespace

LaneDelta ClampLaneDelta(int width, int height, const PointList& points, const wpPoint& from, const wpPoint& to) {
    LaneDelta delta{static_cast<int>(to.x - from.x), static_cast<int>(to.y - from.y)};
    wpPoint leftmost{};
    wpPoint rightmost{};
    wpPoint topmost{};
    wpPoint bottommost{};
    if (!FindExtremeX(points, leftmost, rightmost) || !FindExtremeY(points, topmost, bottommost)) {
        return delta;
    }
    // Touching the edge already counts: with width 960 and the rightmost point at 950, a step of
    // 10 becomes 0 while 9 is kept. Each axis is judged alone, so a blocked dx still lets dy
    // through.
    if (leftmost.x + static_cast<float>(delta.dx) <= 0 || rightmost.x + static_cast<float>(delta.dx) >= width) {
        delta.dx = 0;
    }
    if (topmost.y + static_cast<float>(delta.dy) <= 0 || bottommost.y + static_cast<float>(delta.dy) >= height) {
        delta.dy = 0;
    }
    return delta;
}

void UpperFirst(const wpPoint& a, const wpPoint& b, wpPoint& upper, wpPoint& lower) {
    if (b.y < a.y) {
        upper = b;
        lower = a;
    } else {
        upper = a;
        lower = b;
    }
}

float PositionOnBoundary(const PointList& boundary, const wpPoint& point, const PointList& leftEdge,
                         const PointList& rightEdge) {
    if (boundary.size() < 2) {
        return kOffBoundary;
    }
    // Tested before the boundary's own segments, so a point lying on both reports the window edge.
    if (OnEdge(leftEdge, point) || OnEdge(rightEdge, point)) {
        return kOnWindowEdge;
    }
    for (size_t i = 1; i < boundary.size(); ++i) {
        if (IsNearSegment(point, boundary[i - 1], boundary[i])) {
            return PositionOnSegment(boundary[i - 1], boundary[i], point);
        }
    }
    return kOffBoundary;
}

wpPoint PointAtPosition(const PointList& boundary, const wpPoint& reference, float position) {
    if (boundary.size() < 2 || position == kOffBoundary) {
        return wpPoint{0, 0};
    }
    // A two-point boundary uses its single segment whatever the reference is; segment 0 below
    // means that no box has held the reference yet.
    size_t segment = 1;
    if (boundary.size() > 2) {
        segment = 0;
        for (size_t i = 1; i < boundary.size() && segment == 0; ++i) {
            if (InBox(boundary[i - 1], boundary[i], reference)) {
                segment = i;
            }
        }
        if (segment == 0) {
            return wpPoint{0, 0};
        }
    }
    wpPoint upper{};
    wpPoint lower{};
    UpperFirst(boundary[segment - 1], boundary[segment], upper, lower);
    return wpPoint{upper.x + position * (lower.x - upper.x), upper.y + position * (lower.y - upper.y)};
}

bool IsRightOfLeft(const PointList& left, const PointList& right) {
    if (left.empty() || right.size() < 2) {
        return false;
    }
    const wpPoint& first = left[0];
    const wpPoint& b0 = right[0];
    const wpPoint& b1 = right[1];
    if (b0.x == b1.x) {
        return b0.x >= first.x;
    }
    if (b0.y == b1.y) {
        return std::min(b0.x, b1.x) >= first.x;
    }
    // The x of the line through b0 and b1 at the height of the left point, also beyond the
    // segment's ends. From (400, 0) to (600, 200) at y 100 it is 500. The equal-y case above keeps
    // the divisor from being 0.
    const float xr = b0.x + (b0.x - b1.x) / (b0.y - b1.y) * (first.y - b0.y);
    return xr >= first.x;
}

bool IsLaneConvex(const PointList& left, const PointList& right) {
    if (left.size() < 2 || right.size() < 2) {
        return false;
    }
    wpPoint leftUpper{};
    wpPoint leftLower{};
    wpPoint rightUpper{};
    wpPoint rightLower{};
    UpperFirst(left[0], left[1], leftUpper, leftLower);
    UpperFirst(right[0], right[1], rightUpper, rightLower);
    // The corners go round the outline, down the left side and up the right; listing both sides
    // downwards would make the outline cross itself.
    return IsConvex(PointList{leftUpper, leftLower, rightLower, rightUpper});
}

}  // namespace Rulepen
