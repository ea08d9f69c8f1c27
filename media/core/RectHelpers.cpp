/*
 * Does the geometry for dragging, clipping, scaling and hit-testing float rectangles, points and
 * polygons. The drag functions take the distance from origin to point and test it against the
 * limits, mostly one axis at a time, so a shape can slide along an edge that blocks its other
 * direction. The scaling functions convert between pixel sizes and grid units by ratios of widths
 * and heights. The hit tests build on cross products and small pixel tolerances. No state is kept
 * between calls; results go to the return value or the reference arguments.
 */
#include "media/core/RectHelpers.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Avcore {

namespace {

constexpr float kGridScale = 8191.0f;

float Truncated(float value) {
    return std::trunc(value);
}

// value as an int, truncated; beyond the int range it saturates (a plain conversion is undefined
// there), and a NaN gives fallback.
int SaturatedInt(float value, int fallback) {
    if (std::isnan(value)) {
        return fallback;
    }
    // The limit is 2 to the power 31, which a float holds exactly; INT_MAX itself would be rounded
    // up to it. The lower limit below is compared with a plain less-than because -2147483648 still
    // fits an int.
    if (value >= 2147483648.0f) {
        return INT_MAX;
    }
    if (value < -2147483648.0f) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

}  // namespace

// The absolute value makes the size independent of the order of the edges, so a rectangle with
// swapped edges still has a positive width.
float RectWidth(const wpRect& rect) {
    return std::fabs(rect.right - rect.left);
}
float RectHeight(const wpRect& rect) {
    return std::fabs(rect.bottom - rect.top);
}

// An axis that would leave the window is not written to out, so the caller must have filled out
// beforehand. For edges 10 and 30 in a width of 100, a drag of 75.9 is cut to 75; the right edge
// would reach 105, and the x edges of out keep their earlier values.
bool MoveRectWithinSize(const wpPoint& point, const wpRect& rect, wpRect& out, const wpPoint& origin,
                        float width, float height) {
    if (!IsValidRect(rect)) {
        return false;
    }
    bool moved = false;
    const float dx = Truncated(point.x - origin.x);
    if (rect.left + dx >= 0 && rect.right + dx <= width) {
        out.left = rect.left + dx;
        out.right = rect.right + dx;
        moved = true;
    }
    const float dy = Truncated(point.y - origin.y);
    if (rect.top + dy >= 0 && rect.bottom + dy <= height) {
        out.top = rect.top + dy;
        out.bottom = rect.bottom + dy;
        moved = true;
    }
    return moved;
}

// Works like MoveRectWithinSize, but the lower limits are the left and top of bounds instead of 0.
// A refused axis leaves its two edges of out unwritten.
bool MoveRectWithinRect(const wpPoint& point, const wpRect& rect, wpRect& out, const wpPoint& origin,
                        const wpRect& bounds) {
    if (!IsValidRect(rect)) {
        return false;
    }
    bool moved = false;
    const float dx = Truncated(point.x - origin.x);
    if (rect.left + dx >= bounds.left && rect.right + dx <= bounds.right) {
        out.left = rect.left + dx;
        out.right = rect.right + dx;
        moved = true;
    }
    const float dy = Truncated(point.y - origin.y);
    if (rect.top + dy >= bounds.top && rect.bottom + dy <= bounds.bottom) {
        out.top = rect.top + dy;
        out.bottom = rect.bottom + dy;
        moved = true;
    }
    return moved;
}

namespace {

// One axis of MoveRectClamped: the moved edges, or the rectangle pushed back against an edge.
void ClampAxis(float low, float high, float delta, float limit, float& outLow, float& outHigh) {
    const float size = high - low;
    if (high + delta <= limit) {
        if (low + delta >= 0) {
            outLow = low + delta;
            outHigh = high + delta;
            return;
        }
        outLow = 0;
        outHigh = size;
        return;
    }
    if (low + delta >= 0) {
        outLow = limit - size;
        outHigh = limit;
        return;
    }
    // Both ends stick out, so the range is larger than the limit; it is put at 0 and runs past the
    // limit.
    outLow = 0;
    outHigh = size;
}

}  // namespace

bool MoveRectClamped(const wpRect& rect, const wpPoint& point, const wpPoint& origin, wpRect& out,
                     float width, float height) {
    if (!IsValidRect(rect)) {
        return false;
    }
    // The edges are passed by value, so out may be the same object as rect. Unlike the other
    // moves, the drag distance is not cut to whole pixels.
    ClampAxis(rect.left, rect.right, point.x - origin.x, width, out.left, out.right);
    ClampAxis(rect.top, rect.bottom, point.y - origin.y, height, out.top, out.bottom);
    return true;
}

bool MovePolygonWithinSize(std::vector<wpPoint>& points, const wpPoint& origin, const wpPoint& point,
                           const wpPoint& size) {
    if (points.empty()) {
        return false;
    }
    // The extremes of the points stand for the whole polygon: if they stay inside after the move,
    // so do the points between them. The start values need a first point, hence the check for an
    // empty list.
    float minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (const wpPoint& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    bool movedX = false;
    const float dx = Truncated(point.x - origin.x);
    if (minX + dx >= 0 && maxX + dx <= size.x) {
        // One shared offset is added to the points, so the shape is preserved.
        for (wpPoint& p : points) {
            p.x += dx;
        }
        movedX = true;
    }
    const float dy = Truncated(point.y - origin.y);
    if (minY + dy >= 0 && maxY + dy <= size.y) {
        for (wpPoint& p : points) {
            p.y += dy;
        }
        return true;
    }
    return movedX;
}

// Clips the box between anchor and point, then moves point to the corner on its own side of the
// anchor. With anchor (50, 50), point (120, -5) and bounds ending at (100, 80), the result is
// (100, 0). The lower limits are 0, not the left and top of bounds.
bool SnapPointToRectCorner(wpPoint& point, const wpRect& bounds, const wpPoint& anchor) {
    float left = std::max(0.0f, std::min(anchor.x, point.x));
    float right = std::min(bounds.right, std::max(anchor.x, point.x));
    float top = std::max(0.0f, std::min(anchor.y, point.y));
    float bottom = std::min(bounds.bottom, std::max(anchor.y, point.y));
    const bool below = point.y >= anchor.y;
    const bool rightOf = point.x >= anchor.x;
    point.x = rightOf ? right : left;
    point.y = below ? bottom : top;
    return true;
}

// Finds the two points 10 units from the middle of the segment on its perpendicular. For (0, 0) to
// (6, 8) the middle is (3, 4), and the results are first (11, -2) and second (-5, 10).
bool SegmentNormalPoints(wpPoint& second, const wpPoint& p1, const wpPoint& p2, wpPoint& first) {
    const wpPoint m{(p1.x + p2.x) / 2.0f, (p1.y + p2.y) / 2.0f};
    // A vertical segment has no finite slope, so it must be handled before the division. Two equal
    // points also end here.
    if (p1.x == p2.x) {
        first = {p1.x - 10.0f, m.y};
        second = {p1.x + 10.0f, m.y};
        return true;
    }
    const float k = (p1.y - p2.y) / (p1.x - p2.x);
    if (k == 0.0f) {
        first = {m.x, m.y - 10.0f};
        second = {m.x, m.y + 10.0f};
        return true;
    }
    // The angle comes from the size of the slope, so s and c are not negative, and the sign of the
    // slope then decides on which side x is added. In both branches first gets the smaller y.
    const float t = std::atan(std::fabs(k));
    const float s = 10.0f * std::sin(t);
    const float c = 10.0f * std::cos(t);
    if (k > 0) {
        first = {m.x + s, m.y - c};
        second = {m.x - s, m.y + c};
    } else {
        first = {m.x - s, m.y - c};
        second = {m.x + s, m.y + c};
    }
    return true;
}

bool ScalePointsToRange(wpPoint* points, int count, const wpRect& rect, int range) {
    const float width = RectWidth(rect);
    const float height = RectHeight(rect);
    if (range == 0 || width == 0 || height == 0 || points == nullptr) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        // The half is added but nothing is cut, so the result rounds to nearest once the caller
        // truncates it. With range 8191 and width 100, x = 50 becomes 4096. The left and top of
        // rect are not subtracted.
        points[i].x = static_cast<float>(range) * points[i].x / width + 0.5f;
        points[i].y = static_cast<float>(range) * points[i].y / height + 0.5f;
    }
    return true;
}

bool ScaleSizeBetweenRects(int& width, int& height, const wpRect& fromRect, const wpRect& toRect,
                           int minWidth, int minHeight) {
    const float fromWidth = RectWidth(fromRect);
    const float fromHeight = RectHeight(fromRect);
    // An axis whose source size is 0 has no ratio and keeps its value. Otherwise a width of 50
    // going from a 200-wide to a 300-wide rectangle becomes 75.
    if (fromWidth != 0) {
        width = SaturatedInt(static_cast<float>(width) * (RectWidth(toRect) / fromWidth), width);
    }
    if (fromHeight != 0) {
        height = SaturatedInt(static_cast<float>(height) * (RectHeight(toRect) / fromHeight), height);
    }
    // The minimums come last, so they also apply to an axis that was not scaled.
    width = std::max(width, minWidth);
    height = std::max(height, minHeight);
    return true;
}

bool GridRectToPixels(wpRect& rect, const wpRect& target) {
    const float width = RectWidth(rect);
    const float height = RectHeight(rect);
    const float targetWidth = RectWidth(target);
    const float targetHeight = RectHeight(target);
    if (width < 1 || height < 1 || targetWidth < width || targetHeight < height) {
        return false;
    }
    const float fx = targetWidth / kGridScale;
    const float fy = targetHeight / kGridScale;
    // Adding a half before the cut rounds to the nearest pixel. The results count from the
    // target's own corner, as its left and top are not added.
    rect.left = Truncated(rect.left * fx + 0.5f);
    rect.top = Truncated(rect.top * fy + 0.5f);
    rect.right = Truncated(rect.right * fx + 0.5f);
    rect.bottom = Truncated(rect.bottom * fy + 0.5f);
    // The last pixel is one less than the size: grid position 8191 on a 1920-wide target gives
    // 1920 and is lowered to 1919.
    rect.left = std::min(rect.left, targetWidth - 1);
    rect.right = std::min(rect.right, targetWidth - 1);
    rect.top = std::min(rect.top, targetHeight - 1);
    rect.bottom = std::min(rect.bottom, targetHeight - 1);
    return true;
}

// Builds a bit mask, so several sides can be reported together: a rectangle past the left and the
// bottom gives 8 + 1 = 9. Left and top are compared with 0, not with the edges of bounds.
int RectOutCode(const wpRect& rect, const wpRect& bounds) {
    int code = 0;
    if (rect.left < 0) {
        code |= 8;
    }
    if (rect.top < 0) {
        code |= 4;
    }
    if (rect.right > bounds.right) {
        code |= 2;
    }
    if (rect.bottom > bounds.bottom) {
        code |= 1;
    }
    return code;
}

bool ClampRectInside(wpRect& rect, const wpRect& bounds) {
    if (RectOutCode(rect, bounds) == 0) {
        return true;
    }
    // The size is taken before an edge changes, because the opposite edge is rebuilt from it
    // below. Edges 90 and 110 against a right bound of 100 become 79 and 99.
    const float width = Truncated(RectWidth(rect));
    const float height = Truncated(RectHeight(rect));
    if (RectWidth(rect) > RectWidth(bounds) || RectHeight(rect) > RectHeight(bounds)) {
        return false;
    }
    if (rect.top < 0) {
        rect.top = 0;
        rect.bottom = height;
    }
    if (rect.left < 0) {
        rect.left = 0;
        rect.right = width;
    }
    if (rect.right > bounds.right) {
        rect.right = bounds.right - 1;
        rect.left = rect.right - width;
    }
    if (rect.bottom > bounds.bottom) {
        rect.bottom = bounds.bottom - 1;
        rect.top = rect.bottom - height;
    }
    return true;
}

bool PointInRect(const wpRect& rect, const wpPoint& point) {
    return rect.left <= point.x && point.x <= rect.right && rect.top <= point.y && point.y <= rect.bottom;
}

DragCorner RectFromCorners(const wpPoint& start, const wpPoint& current, const wpRect& bounds, wpRect& out) {
    // The direction comes from the unclipped points, so the bounds do not influence the corner
    // code.
    const bool down = current.y >= start.y;
    const bool right = current.x >= start.x;
    out.left = std::max(0.0f, std::min(start.x, current.x));
    out.top = std::max(0.0f, std::min(start.y, current.y));
    out.right = std::min(bounds.right, std::max(start.x, current.x));
    out.bottom = std::min(bounds.bottom, std::max(start.y, current.y));
    if (down) {
        return right ? RightDown : LeftDown;
    }
    return right ? RightUp : LeftUp;
}

GridPoint PointToGrid(const wpPoint& point, int width, int height) {
    // A substitute of 8191 makes the scale 1 and avoids a division by zero.
    const double w = width > 0 ? width : kGridScale;
    const double h = height > 0 ? height : kGridScale;
    return GridPoint{std::min<double>(kGridScale, point.x * static_cast<double>(kGridScale) / w),
                     std::min<double>(kGridScale, point.y * static_cast<double>(kGridScale) / h)};
}

wpPoint MapPointBetweenRects(const wpPoint& point, const wpRect& from, const wpRect& to) {
    const float fromWidth = RectWidth(from);
    const float fromHeight = RectHeight(from);
    // Without a source size there is no ratio, so the point falls on the top left corner of the
    // target.
    if (fromWidth == 0 || fromHeight == 0) {
        return wpPoint{to.left, to.top};
    }
    return wpPoint{point.x * RectWidth(to) / fromWidth + to.left, point.y * RectHeight(to) / fromHeight + to.top};
}

wpPoint ScalePointRounded(const wpPoint& point, int width, int height, int gridWidth, int gridHeight) {
    if (gridWidth == 0 || gridHeight == 0) {
        return wpPoint{0, 0};
    }
    // The cut goes toward zero, so adding a half rounds to nearest for positive values: 4096 on an
    // 8191 grid over 1920 pixels gives 960.
    const double x = std::trunc(static_cast<double>(point.x) * width / gridWidth + 0.5);
    const double y = std::trunc(static_cast<double>(point.y) * height / gridHeight + 0.5);
    return wpPoint{static_cast<float>(std::min<double>(x, width)), static_cast<float>(std::min<double>(y, height))};
}

int FindVertexNear(const wpPoint& point, const std::vector<wpPoint>& points) {
    constexpr float kReach = 4.0f;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Because the difference is cut first, 4.9 still counts as 4 and matches, while 5 does
        // not.
        if (std::fabs(Truncated(points[i].x - point.x)) <= kReach &&
            std::fabs(Truncated(points[i].y - point.y)) <= kReach) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

namespace {

bool PointNearEdge(const wpPoint& point, const wpPoint& a, const wpPoint& b) {
    constexpr float kWiden = 3.0f;
    constexpr float kReach = 4.0f;
    if (a.x == b.x) {
        return std::fabs(point.x - a.x) <= kWiden && point.y >= std::min(a.y, b.y) - kWiden &&
               point.y <= std::max(a.y, b.y) + kWiden;
    }
    if (point.x < std::min(a.x, b.x) - kWiden || point.x > std::max(a.x, b.x) + kWiden) {
        return false;
    }
    const float slope = (b.y - a.y) / (b.x - a.x);
    // Measuring along the flatter direction keeps the band usable: beside an edge of slope 10, a
    // point 1 pixel off in x is already 10 off in y.
    if (std::fabs(slope) <= 1.0f) {
        const float lineY = a.y + slope * (point.x - a.x);
        return std::fabs(point.y - lineY) <= kReach;
    }
    const float lineX = a.x + (point.y - a.y) / slope;
    return std::fabs(point.x - lineX) <= kReach;
}

}  // namespace

bool PointNearPolygon(const wpPoint& point, const std::vector<wpPoint>& points) {
    if (FindVertexNear(point, points) >= 1) {
        return true;
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        // The remainder joins the last point to the first. A list with one point pairs it with
        // itself and takes the vertical case of PointNearEdge.
        const wpPoint& next = points[(i + 1) % points.size()];
        if (PointNearEdge(point, points[i], next)) {
            return true;
        }
    }
    return false;
}

bool PointInPolygon(const std::vector<wpPoint>& points, const wpPoint& point) {
    int winding = 0;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const wpPoint& s = points[i];
        const wpPoint& e = points[i + 1];
        const float cross = (e.x - s.x) * (point.y - s.y) - (e.y - s.y) * (point.x - s.x);
        // The lower end counts and the upper end does not, so a corner shared by two edges is not
        // counted twice, and horizontal edges drop out. For the square from (0, 0) to (10, 10) in
        // that corner order and point (5, 5), the edge at x = 10 has cross 50 and adds 1; the edge
        // at x = 0 adds nothing.
        if (s.y <= point.y && point.y < e.y) {
            if (Truncated(cross) > 0) {
                ++winding;
            }
        } else if (e.y <= point.y && point.y < s.y) {
            if (Truncated(cross) < 0) {
                --winding;
            }
        }
    }
    return winding != 0;
}

// The result depends on the direction of the segment. From (0, 0) to (10, 10), point (5, 0) has
// cross -50 and gives true; with the ends swapped it gives false. A point exactly on the line
// gives false in the first group and true in the other.
bool PointSideOfSegment(const wpPoint& start, const wpPoint& end, const wpPoint& point) {
    const float cross = (end.x - start.x) * (point.y - start.y) - (end.y - start.y) * (point.x - start.x);
    const bool rightDownOrLeftUp = (start.x <= end.x && start.y <= end.y) || (start.x > end.x && start.y > end.y);
    if (rightDownOrLeftUp) {
        return Truncated(-cross) > 0;
    }
    return Truncated(cross) <= 0;
}

}  // namespace Avcore
