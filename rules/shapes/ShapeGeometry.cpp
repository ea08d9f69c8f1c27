/*
 * Converts between window pixels and the JSON grid, and answers the hit, clamp, move and crossing
 * questions that rule shapes ask about their points. Small tests feed larger ones: a point test
 * and a segment test make up the outline tests, and Cross decides SegmentsCross, on which the
 * polyline and polygon checks rest. Nothing is stored between calls; results come back by value or
 * through reference parameters. Many comparisons first cut a float to an integer, which widens
 * tolerances by a fraction of a pixel. Polygons are passed as open point lists, except to
 * PointInPolygon, which needs the ring closed first.
 */
#include "rules/shapes/ShapeGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace Rulepen {

namespace {

// Drops the fraction toward zero, so 0.9 and -0.9 both give 0. The value must fit an int, since
// the conversion is undefined beyond that range.
int Truncate(double value) {
    return static_cast<int>(value);
}

// Both ends count as inside; a range with low above high holds nothing.
bool InRange(float value, float low, float high) {
    return value >= low && value <= high;
}

int SignOf(int value) {
    return (value > 0) - (value < 0);
}

}  // namespace

float RectWidth(const wpRect& rect) {
    return std::fabs(rect.right - rect.left);
}

float RectHeight(const wpRect& rect) {
    return std::fabs(rect.bottom - rect.top);
}

// --- conversions ---

wpPoint PixelToGrid(const wpPoint& point, int width, int height, int gridW, int gridH) {
    // Pixel 960 of 1920 on a grid of 8191 gives 4095.5: the fraction is kept here and left to the
    // caller. Only the upper side is limited, so a negative position stays negative.
    const float x = width > 0 ? point.x * static_cast<float>(gridW) / static_cast<float>(width) : 0.0f;
    const float y = height > 0 ? point.y * static_cast<float>(gridH) / static_cast<float>(height) : 0.0f;
    return wpPoint{std::min(x, static_cast<float>(gridW)), std::min(y, static_cast<float>(gridH))};
}

wpPoint GridToPixel(const wpPoint& point, int width, int height, int gridW, int gridH) {
    if (gridW <= 0 || gridH <= 0) {
        return wpPoint{0, 0};
    }
    // Adding 0.5 before cutting rounds positive values to the nearest pixel: grid 4095 of 8191 in
    // a width of 1920 is 959.88 and becomes 960. Negative values shift toward zero instead, so
    // -2.0 becomes -1.
    const int x = Truncate(point.x * static_cast<float>(width) / static_cast<float>(gridW) + 0.5);
    const int y = Truncate(point.y * static_cast<float>(height) / static_cast<float>(gridH) + 0.5);
    return wpPoint{static_cast<float>(std::min(x, width)), static_cast<float>(std::min(y, height))};
}

int ScaleRound(int a, int b, int c) {
    if (c == 0) {
        return 0;
    }
    // The product is formed in 64 bits and the quotient held to int's range, so large positions from a
    // page cannot overflow.
    const double quotient = static_cast<double>(static_cast<int64_t>(a) * b) / c + 0.5;
    // A double holds both int limits exactly, so the clamped value can be converted without
    // leaving the range.
    const double low = std::numeric_limits<int>::min();
    const double high = std::numeric_limits<int>::max();
    return Truncate(std::clamp(quotient, low, high));
}

std::string IntToText(int value) {
    return std::to_string(value);
}

bool PointsEqual(const wpPoint& a, const wpPoint& b) {
    return a.x == b.x && a.y == b.y;
}

// --- near tests ---

bool IsNearPointWithin(const wpPoint& a, const wpPoint& b, int tolerance) {
    // Cutting the differences first lets 4.9 pass a tolerance of 4 while 5.0 fails. Each axis is
    // tested alone, so the near area is a square, not a circle.
    const int dx = Truncate(a.x - b.x);
    const int dy = Truncate(a.y - b.y);
    return dx >= -tolerance && dx <= tolerance && dy >= -tolerance && dy <= tolerance;
}

bool IsNearPoint(const wpPoint& a, const wpPoint& b) {
    return IsNearPointWithin(a, b, 4);
}

// The first point in list order within the tolerance wins, even if a later one is closer; -1 means
// none.
int FindNearPointWithin(const wpPoint& point, const PointList& points, int tolerance) {
    for (size_t i = 0; i < points.size(); ++i) {
        if (IsNearPointWithin(point, points[i], tolerance)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int FindNearPoint(const wpPoint& point, const PointList& points) {
    return FindNearPointWithin(point, points, 4);
}

bool IsNearSegment(const wpPoint& p, const wpPoint& a, const wpPoint& b) {
    // A vertical segment has no slope and is handled first. A segment of zero length also lands
    // here and becomes a square reaching 3 pixels each way.
    if (a.x == b.x) {
        return InRange(p.x, a.x - 3, a.x + 3) && InRange(p.y, std::min(a.y, b.y) - 3, std::max(a.y, b.y) + 3);
    }
    // The x extent, widened by 3 pixels, bounds the remaining cases, because the checks below
    // measure against the endless line.
    if (!InRange(p.x, std::min(a.x, b.x) - 3, std::max(a.x, b.x) + 3)) {
        return false;
    }
    if (a.y == b.y) {
        return InRange(p.y, b.y - 4, b.y + 4);
    }
    const double slope = (static_cast<double>(a.y) - b.y) / (static_cast<double>(a.x) - b.x);
    // A steep line is compared in x at the pointer's height, a flat one in y. At slope 10, a
    // pointer 1 pixel to the side is already 10 pixels off in y and would miss a 4 pixel limit.
    if (std::fabs(slope) > 1) {
        const double xl =
            (p.y - b.y) * (static_cast<double>(a.x) - b.x) / (static_cast<double>(a.y) - b.y) + b.x;
        return p.x >= xl - 4 && p.x <= xl + 4;
    }
    const double yl = (p.x - b.x) * slope + b.y;
    return p.y >= yl - 4 && p.y <= yl + 4;
}

// Starting at 1 pairs each point with its predecessor, so an empty list or a single point has no
// segment and gives false.
bool IsNearPolyline(const PointList& points, const wpPoint& point) {
    for (size_t i = 1; i < points.size(); ++i) {
        if (IsNearSegment(point, points[i - 1], points[i])) {
            return true;
        }
    }
    return false;
}

bool IsNearPolygonOutline(const PointList& points, const wpPoint& point) {
    if (points.empty()) {
        return false;
    }
    // The edge from the last point back to the first is added here because the list is open. With
    // one point that edge has zero length, so the point itself can still be hit.
    return IsNearPolyline(points, point) || IsNearSegment(point, points.back(), points.front());
}

bool IsNearShapeOutline(const wpPoint& point, const PointList& points) {
    // The corner test comes in addition to the edges because it reaches further past a corner:
    // just under 5 pixels against 3 at the end of an edge.
    return FindNearPoint(point, points) >= 0 || IsNearPolygonOutline(points, point);
}

bool IsWithinRadius(const wpPoint& centre, int radius, float x, float y) {
    const double dx = x - centre.x;
    const double dy = y - centre.y;
    // Squares are compared, which needs no root, and the radius is widened to 64 bits before
    // multiplying. The squared distance loses its fraction, so radius 5 still accepts 25.9.
    return static_cast<long long>(radius) * radius >= static_cast<long long>(dx * dx + dy * dy);
}

// --- rectangles ---

bool PointInRect(const wpRect& rect, const wpPoint& p) {
    return rect.left <= p.x && p.x <= rect.right && rect.top <= p.y && p.y <= rect.bottom;
}

bool PointStrictlyInRect(const wpRect& rect, const wpPoint& p) {
    return rect.left < p.x && p.x < rect.right && rect.top < p.y && p.y < rect.bottom;
}

ClampedRect MakeClampedRect(const wpPoint& p, const wpPoint& q, const wpRect& bound) {
    ClampedRect result{};
    result.rect = wpRect{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
    // Ties count as right and bottom, so equal points give corner 0. For p (10, 50) and q (40,
    // 20), right is false and bottom is true, which gives corner 1.
    const bool right = p.x >= q.x;
    const bool bottom = p.y >= q.y;
    result.corner = bottom ? (right ? 0 : 1) : (right ? 3 : 2);
    // The corner was chosen from the unclamped points and stays valid. Left stays at or before
    // right, and top at or before bottom, as long as one of the two points lies within 0 and the
    // bound's right and bottom.
    result.rect.left = std::max(result.rect.left, 0.0f);
    result.rect.top = std::max(result.rect.top, 0.0f);
    result.rect.right = std::min(result.rect.right, bound.right);
    result.rect.bottom = std::min(result.rect.bottom, bound.bottom);
    return result;
}

wpPoint ClampCursorPoint(const wpPoint& point, const wpPoint& anchor, const wpRect& bound) {
    // Taking back the corner that the pointer held changes just the axis that went too far. With a
    // bound of 100 by 100 and the anchor at (40, 40), pointer (130, 20) is corner 3 and becomes
    // (100, 20).
    const ClampedRect clamped = MakeClampedRect(point, anchor, bound);
    const wpRect& r = clamped.rect;
    switch (clamped.corner) {
        case 0:
            return wpPoint{r.right, r.bottom};
        case 1:
            return wpPoint{r.left, r.bottom};
        case 2:
            return wpPoint{r.left, r.top};
        default:
            return wpPoint{r.right, r.top};
    }
}

bool IsOutsideInset(const wpRect& rect, const wpPoint& p, float inset) {
    wpRect inner = rect;
    // A rectangle too small for the inset is used whole, since shrinking it would turn its edges
    // around. With inset 5, a width of 10 is not shrunk, while 12 leaves 2 if the height also
    // allows it.
    if (RectWidth(rect) > 2 * inset && RectHeight(rect) > 2 * inset) {
        inner = wpRect{rect.left + inset, rect.top + inset, rect.right - inset, rect.bottom - inset};
    }
    const bool onVerticalEdge = p.x == inner.left || p.x == inner.right;
    const bool onHorizontalEdge = p.y == inner.top || p.y == inner.bottom;
    // An exact corner of the inner rectangle counts as not outside, whereas other points on its
    // edges do count as outside through the strict test below.
    if (onVerticalEdge && onHorizontalEdge) {
        return false;
    }
    return !PointStrictlyInRect(inner, p);
}

bool FindExtremeX(const PointList& points, wpPoint& leftmost, wpPoint& rightmost) {
    // On an empty list the two output points keep whatever they held before.
    if (points.empty()) {
        return false;
    }
    leftmost = points.front();
    rightmost = points.front();
    for (const wpPoint& point : points) {
        // Strict comparisons keep the earlier point when several share the extreme x.
        if (point.x < leftmost.x) {
            leftmost = point;
        }
        if (point.x > rightmost.x) {
            rightmost = point;
        }
    }
    return true;
}

bool FindExtremeY(const PointList& points, wpPoint& topmost, wpPoint& bottommost) {
    if (points.empty()) {
        return false;
    }
    topmost = points.front();
    bottommost = points.front();
    for (const wpPoint& point : points) {
        if (point.y < topmost.y) {
            topmost = point;
        }
        if (point.y > bottommost.y) {
            bottommost = point;
        }
    }
    return true;
}

bool MovePointsInside(PointList& points, const wpPoint& from, const wpPoint& to, const wpRect& bound) {
    // Only the size of the bound is used, not its position: the points are taken as measured from
    // 0.
    const int width = Truncate(RectWidth(bound));
    const int height = Truncate(RectHeight(bound));
    const int dx = Truncate(to.x - from.x);
    const int dy = Truncate(to.y - from.y);
    bool moved = false;
    wpPoint low{};
    wpPoint high{};
    // If the two extreme points stay in range, so do all the others. A step that does not fit is
    // dropped whole instead of shortened, which keeps the outline's form; the other axis may still
    // move, so a shape slides along an edge. A step of 0 passes as well.
    if (FindExtremeX(points, low, high) && low.x + dx >= 0 && high.x + dx <= width) {
        for (wpPoint& point : points) {
            point.x += static_cast<float>(dx);
        }
        moved = true;
    }
    if (FindExtremeY(points, low, high) && low.y + dy >= 0 && high.y + dy <= height) {
        for (wpPoint& point : points) {
            point.y += static_cast<float>(dy);
        }
        moved = true;
    }
    return moved;
}

bool ShiftPointsStrictlyInside(PointList& points, const wpRect& bound, const wpPoint& from, const wpPoint& to) {
    wpPoint low{};
    wpPoint high{};
    wpPoint top{};
    wpPoint bottom{};
    // Both extremes are read before any point changes, so the decisions for x and y rest on the
    // same outline.
    if (!FindExtremeX(points, low, high) || !FindExtremeY(points, top, bottom)) {
        return false;
    }
    const int dx = static_cast<int>(to.x - from.x);
    const int dy = static_cast<int>(to.y - from.y);
    // The far edges come from the size cut to whole pixels: left 10 and width 100.7 give 110. A
    // rightmost point at 105 may then move by 4 but not by 5, since touching the edge is refused.
    const float right = bound.left + static_cast<float>(static_cast<int>(RectWidth(bound)));
    const float lower = bound.top + static_cast<float>(static_cast<int>(RectHeight(bound)));
    const bool moveX = bound.left < low.x + dx && right > high.x + dx;
    const bool moveY = bound.top < top.y + dy && lower > bottom.y + dy;
    for (wpPoint& point : points) {
        point.x += moveX ? static_cast<float>(dx) : 0.0f;
        point.y += moveY ? static_cast<float>(dy) : 0.0f;
    }
    return moveX || moveY;
}

void SwapIfBelow(wpPoint& p, wpPoint& q) {
    if (p.y < q.y) {
        std::swap(p, q);
    }
}

// The first argument is the one tested, against the box that has b and p as opposite corners,
// edges included. It need not lie on the line between them.
bool IsBetween(const wpPoint& a, const wpPoint& b, const wpPoint& p) {
    return InRange(a.x, std::min(p.x, b.x), std::max(p.x, b.x)) &&
           InRange(a.y, std::min(p.y, b.y), std::max(p.y, b.y));
}

bool AnyPointBetween(const PointList& points, const wpPoint& a) {
    // Writing i + 1 < size avoids the unsigned wrap that size - 1 would cause on an empty list.
    // The closing pair of last and first point is not tested.
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        if (IsBetween(a, points[i + 1], points[i])) {
            return true;
        }
    }
    return false;
}

// --- lines and polygons ---

float Cross(const wpPoint& o, const wpPoint& a, const wpPoint& b) {
    // Swapping a and b flips the sign, and points on one line give 0. With o (0, 0), a (1, 0) and
    // b (0, 1) the result is -1.
    return (b.x - o.x) * (a.y - o.y) - (a.x - o.x) * (b.y - o.y);
}

bool SegmentsCross(const wpPoint& a1, const wpPoint& a2, const wpPoint& b1, const wpPoint& b2,
                   bool inclusive) {
    const auto overlap = [inclusive](float lowA, float highA, float lowB, float highB) {
        return inclusive ? (highA >= lowB && highB >= lowA) : (highA > lowB && highB > lowA);
    };
    // Segments whose boxes do not meet are rejected first. The inclusive mode depends on this:
    // separate segments on one line give zero for both products below and would otherwise pass.
    if (!overlap(std::min(a1.x, a2.x), std::max(a1.x, a2.x), std::min(b1.x, b2.x), std::max(b1.x, b2.x)) ||
        !overlap(std::min(a1.y, a2.y), std::max(a1.y, a2.y), std::min(b1.y, b2.y), std::max(b1.y, b2.y))) {
        return false;
    }
    // For each segment, the other one's ends must not lie strictly on one side of its line.
    const double straddleB = static_cast<double>(Cross(a1, b1, a2)) * Cross(a1, a2, b2);
    const double straddleA = static_cast<double>(Cross(b1, a1, b2)) * Cross(b1, b2, a2);
    if (inclusive) {
        return straddleB >= 0 && straddleA >= 0;
    }
    // An end that just touches the other segment gives 0 and does not count, which lets callers
    // test edges that share a corner.
    return straddleB > 0 && straddleA > 0;
}

bool SegmentCrossesPolyline(const wpPoint& a, const wpPoint& b, const PointList& points) {
    for (size_t i = 1; i < points.size(); ++i) {
        if (SegmentsCross(a, b, points[i - 1], points[i], false)) {
            return true;
        }
    }
    return false;
}

bool PolylinesCross(const PointList& first, const PointList& second, bool inclusive) {
    if (first.empty() || second.empty()) {
        return false;
    }
    for (const wpPoint& point : first) {
        // Closeness counts as crossing in both modes. Only the points of the first list are
        // checked this way, so swapping the lists can change the answer.
        if (IsNearPolyline(second, point)) {
            return true;
        }
    }
    for (size_t i = 1; i < first.size(); ++i) {
        for (size_t j = 1; j < second.size(); ++j) {
            if (SegmentsCross(first[i - 1], first[i], second[j - 1], second[j], inclusive)) {
                return true;
            }
        }
    }
    return false;
}

bool EdgeCrossesOthers(int index, const PointList& points) {
    const int count = static_cast<int>(points.size());
    if (count < 2 || index < 0 || index >= count) {
        return false;
    }
    // Wraps any index, negative ones too, onto the ring, and returns a copy whose life the
    // references below extend.
    const auto at = [&points, count](int i) {
        return points[static_cast<size_t>(((i % count) + count) % count)];
    };
    const int before = (index - 1 + count) % count;
    for (int i = 0; i < count; ++i) {
        // The two edges that meet at the point are skipped and each remaining edge is tested
        // against both. With 5 points and index 0, edges 1, 2 and 3 are left.
        if (i == index || i == before) {
            continue;
        }
        const wpPoint& start = at(i);
        const wpPoint& end = at(i + 1);
        if (SegmentsCross(at(before), at(index), start, end, false) ||
            SegmentsCross(at(index), at(index + 1), start, end, false)) {
            return true;
        }
    }
    return false;
}

bool NewPointCrossesPolygon(const PointList& points, const wpPoint& point, bool closing) {
    if (points.size() <= 2) {
        return false;
    }
    // The new edge starts at the last point, and the strict crossing test keeps that shared corner
    // from counting.
    if (SegmentCrossesPolyline(points.back(), point, points)) {
        return true;
    }
    if (!closing) {
        return false;
    }
    // The closing edge must also be tested against the edge just added, so the point is appended
    // to a copy and the caller's list stays as it was.
    PointList extended = points;
    extended.push_back(point);
    return SegmentCrossesPolyline(point, points.front(), extended);
}

PointList ClosedRing(PointList points) {
    if (!points.empty()) {
        points.push_back(points.front());
    }
    return points;
}

// Counts how often the ring winds around the point; any total other than 0 is inside. The list
// must end with its first point, as ClosedRing makes it, or the last edge is missed.
bool PointInPolygon(const PointList& points, const wpPoint& p) {
    int winding = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        const wpPoint& a = points[i - 1];
        const wpPoint& b = points[i];
        const int side = Truncate((static_cast<double>(b.x) - a.x) * (p.y - a.y) -
                                  (static_cast<double>(b.y) - a.y) * (p.x - a.x));
        // The range includes the lower y and excludes the upper one, so a corner shared by two
        // edges is not counted twice and horizontal edges add nothing. For the square (0,0),
        // (10,0), (10,10), (0,10) and point (5,5), just the edge at x 10 counts, giving 1.
        if (a.y <= p.y && p.y < b.y && side > 0) {
            ++winding;
        } else if (b.y <= p.y && p.y < a.y && side < 0) {
            --winding;
        }
    }
    return winding != 0;
}

bool IsConvex(const PointList& points) {
    const size_t count = points.size();
    if (count <= 3) {
        return true;
    }
    for (size_t i = 0; i < count; ++i) {
        const wpPoint& a = points[i];
        const wpPoint& b = points[(i + 1) % count];
        bool positive = false;
        bool negative = false;
        for (size_t j = 0; j < count; ++j) {
            if (j == i || j == (i + 1) % count) {
                continue;
            }
            // The cross product is cut to an integer, so points almost on the edge's line count
            // for neither side. An edge with points on both sides makes the outline not convex.
            const int side = SignOf(Truncate(Cross(a, b, points[j])));
            positive = positive || side > 0;
            negative = negative || side < 0;
        }
        if (positive && negative) {
            return false;
        }
    }
    return true;
}

// True means p lies to the left of a sloping line, whichever end comes first. For a horizontal
// line the order matters: left to right asks for a larger y, right to left for an equal or smaller
// one. Points on the line follow the comparison, strict or not, of the branch taken.
bool SideOfLine(const wpPoint& a, const wpPoint& b, const wpPoint& p) {
    if (a.x <= b.x) {
        const int value = Truncate((static_cast<double>(p.y) - a.y) * (b.x - a.x) +
                                   (static_cast<double>(p.x) - a.x) * (a.y - b.y));
        return a.y <= b.y ? value > 0 : value <= 0;
    }
    // The mirrored terms keep a positive value meaning a larger y than the line. Line (10,10) to
    // (0,0) with p (2,8) gives -20 + 80 = 60, the same as with the ends swapped.
    const int value = Truncate((static_cast<double>(p.y) - a.y) * (a.x - b.x) +
                               (static_cast<double>(p.x) - a.x) * (b.y - a.y));
    return a.y > b.y ? value > 0 : value <= 0;
}

wpPoint LineIntersection(const wpPoint& a, const wpPoint& b, const wpPoint& c, const wpPoint& d) {
    const double a1 = static_cast<double>(b.y) - a.y;
    const double b1 = static_cast<double>(a.x) - b.x;
    const double c1 = a1 * a.x + b1 * a.y;
    const double a2 = static_cast<double>(d.y) - c.y;
    const double b2 = static_cast<double>(c.x) - d.x;
    const double c2 = a2 * c.x + b2 * c.y;
    // Each line is held as a*x + b*y = c and the pair is solved by determinants. The lines are
    // endless, so the result may lie outside both segments.
    const double determinant = a1 * b2 - a2 * b1;
    if (determinant == 0) {
        return a;
    }
    return wpPoint{static_cast<float>((b2 * c1 - b1 * c2) / determinant),
                   static_cast<float>((a1 * c2 - a2 * c1) / determinant)};
}

bool MakeFullWidthLine(PointList& line, const wpPoint& a, const wpPoint& b) {
    // Two equal points give no direction; the caller's line is left untouched.
    if (PointsEqual(a, b)) {
        return false;
    }
    line.clear();
    if (a.x == b.x) {
        line.push_back(wpPoint{a.x, 0});
        line.push_back(wpPoint{a.x, static_cast<float>(kGridMax)});
        return true;
    }
    const double slope = (static_cast<double>(b.y) - a.y) / (static_cast<double>(b.x) - a.x);
    // The heights are not limited to the grid: through (100, 0) and (101, 10) the ends are at y
    // -1000 and 80910.
    const auto yAt = [&](double x) { return static_cast<float>(a.y + slope * (x - a.x)); };
    line.push_back(wpPoint{0, yAt(0)});
    line.push_back(wpPoint{static_cast<float>(kGridMax), yAt(kGridMax)});
    return true;
}

LineClip ClipLineToPolyline(const wpPoint& a, const wpPoint& b, const PointList& points) {
    if (PointsEqual(a, b)) {
        return LineClip{wpPoint{0, 0}, 0};
    }
    if (points.size() < 2) {
        return LineClip{wpPoint{0, 0}, 1};
    }
    const PointList segment{a, b};
    for (size_t i = 1; i < points.size(); ++i) {
        // The first edge in list order wins, not the one nearest to a. An edge whose end is merely
        // near the segment also matches, so the computed point can lie slightly off that edge, or
        // be a itself if the two are parallel.
        if (PolylinesCross(PointList{points[i - 1], points[i]}, segment, false)) {
            return LineClip{LineIntersection(a, b, points[i - 1], points[i]), 2};
        }
    }
    return LineClip{wpPoint{0, 0}, 1};
}

wpPoint LineThroughPolyline(const wpPoint& a, const wpPoint& b, const PointList& points) {
    PointList line;
    if (!MakeFullWidthLine(line, a, b)) {
        return wpPoint{0, 0};
    }
    // The result is (0, 0) both for equal input points and for no crossing; use ClipLineToPolyline
    // where the code is needed to tell them apart.
    return ClipLineToPolyline(line[0], line[1], points).point;
}

void PerpendicularPoints(const wpPoint& first, const wpPoint& second, float distance, wpPoint& pointA,
                         wpPoint& pointB) {
    const wpPoint middle{(first.x + second.x) / 2, (first.y + second.y) / 2};
    if (first.x == second.x) {
        pointB = wpPoint{first.x - distance, middle.y};
        pointA = wpPoint{first.x + distance, middle.y};
        return;
    }
    const float slope = (first.y - second.y) / (first.x - second.x);
    // The angle comes from the slope's size alone, so both offsets have the sign of the distance
    // and the branches set the directions. For (0,0), (6,8) and distance 5 the offsets are 4 and
    // 3, giving pointB (7,1) and pointA (-1,7).
    const float angle = std::atan(std::fabs(slope));
    const float across = distance * std::sin(angle);
    const float along = distance * std::cos(angle);
    if (slope > 0) {
        pointB = wpPoint{middle.x + across, middle.y - along};
        pointA = wpPoint{middle.x - across, middle.y + along};
    } else if (slope == 0) {
        pointB = wpPoint{middle.x, middle.y - distance};
        pointA = wpPoint{middle.x, middle.y + distance};
    } else {
        pointB = wpPoint{middle.x - across, middle.y - along};
        pointA = wpPoint{middle.x + across, middle.y + along};
    }
}

bool SameText(const char* a, const char* b) {
    // A null never matches, not even another null.
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

}  // namespace Rulepen
