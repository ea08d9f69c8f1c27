/*
 * Answers side, distance, crossing and containment questions for shapes, and computes and draws
 * perpendicular marks and arrow heads. The side and polygon tests read the sign of CrossProduct,
 * while the segment tests combine a bounding-box check with products of TriangleCross. No function
 * keeps state, so calls need no order. Computed points are cut towards zero when stored as pixels,
 * but the drawing functions pass the uncut values to the context.
 */
#include "rules/engine/IntegerGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "interfaces/Ruledraw/CDrawContext.h"

namespace Ruledraw {
namespace {

constexpr double kThirtyDegrees = 0.5235987666666667;  // 3.1415926 / 6

int32_t Trunc(float value) {
    return static_cast<int32_t>(value);
}

// Bounding boxes apart; with `strict` touching boxes count as apart too.
bool BoxesApart(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
                int32_t y4, bool strict) {
    const auto before = [strict](int32_t high, int32_t low) { return strict ? high <= low : high < low; };
    return before(std::max(x1, x2), std::min(x3, x4)) || before(std::max(x3, x4), std::min(x1, x2)) ||
           before(std::max(y1, y2), std::min(y3, y4)) || before(std::max(y3, y4), std::min(y1, y2));
}

// Each product is positive when the ends of one segment lie on opposite sides of the other's line,
// because its two factors take their arguments in opposite order. For (0,0)-(4,4) and (0,4)-(4,0)
// the first product is -16 * -16 = 256. Zero means an end lies on the line, which only the
// non-strict test accepts.
bool StraddleTests(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
                   int32_t y4, bool strict) {
    const float d1 = TriangleCross(x3, y3, x2, y2, x1, y1) * TriangleCross(x2, y2, x4, y4, x1, y1);
    if (strict ? d1 <= 0 : d1 < 0) {
        return false;
    }
    const float d2 = TriangleCross(x4, y4, x2, y2, x3, y3) * TriangleCross(x1, y1, x4, y4, x3, y3);
    return strict ? d2 > 0 : d2 >= 0;
}

Point Truncated(float x, float y) {
    return Point{Trunc(x), Trunc(y)};
}

}  // namespace

int32_t CrossProduct(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t px, int32_t py) {
    // The arithmetic is 32-bit: with coordinates in 0..8191 each product stays below 67.1 million,
    // but far larger inputs would overflow.
    return (x2 - x1) * (py - y1) - (y2 - y1) * (px - x1);
}

bool IsLeftOfDirectedLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t px, int32_t py) {
    const int32_t c = CrossProduct(x1, y1, x2, y2, px, py);
    const int32_t dx = x2 - x1;
    const int32_t dy = y2 - y1;
    // The tie depends on direction as well as slope: a horizontal line counts a point on it only
    // when it runs left, a vertical one only when it runs up.
    if ((dx >= 0 && dy < 0) || (dx < 0 && dy >= 0)) {
        return c <= 0;
    }
    return c < 0;
}

bool IsLeftOfUpwardLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t px, int32_t py) {
    const int32_t c = CrossProduct(x1, y1, x2, y2, px, py);
    // Swapping the ends flips the sign of c, so the comparison flips too and the answer stays the
    // same. A horizontal line has no lower end, so there the order of the ends decides which side
    // counts.
    return y1 < y2 ? c >= 0 : c <= 0;
}

float TriangleCross(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy) {
    // The float result lets StraddleTests multiply two of these without overflowing 32 bits.
    return static_cast<float>((ax - cx) * (by - cy) - (ay - cy) * (bx - cx));
}

bool IsNearSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t px, int32_t py) {
    if (x1 == x2) {
        return std::abs(px - x1) <= 3 && std::min(y1, y2) - 3 <= py && py <= std::max(y1, y2) + 3;
    }
    if (px < std::min(x1, x2) - 3 || px > std::max(x1, x2) + 3) {
        return false;
    }
    if (y1 == y2) {
        return std::abs(py - y1) <= 4;
    }
    const double k = static_cast<double>(y2 - y1) / static_cast<double>(x2 - x1);
    // Shallow lines are measured along y and steep ones along x, so the tolerance across the line
    // does not shrink with the slope. For (0,0)-(10,20), k is 2 and the line is at x 5 when y is
    // 10, so (9,10) still hits. In the steep case k cannot be zero, so dividing by it is defined.
    if (std::fabs(k) <= 1.0) {
        return std::fabs(py - (y1 + k * (px - x1))) <= 4.0;
    }
    return std::fabs(px - (x1 + (py - y1) / k)) <= 4.0;
}

bool SegmentsIntersect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
                       int32_t y4) {
    // The box check is needed because two collinear segments with a gap between them give zero for
    // both products and would pass the non-strict test.
    return !BoxesApart(x1, y1, x2, y2, x3, y3, x4, y4, false) &&
           StraddleTests(x1, y1, x2, y2, x3, y3, x4, y4, false);
}

bool SegmentsCross(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
                   int32_t y4) {
    return !BoxesApart(x1, y1, x2, y2, x3, y3, x4, y4, true) &&
           StraddleTests(x1, y1, x2, y2, x3, y3, x4, y4, true);
}

bool PointInPolygon(int32_t px, int32_t py, const std::vector<Point>& points) {
    int winding = 0;
    // Writing the bound as i + 1 avoids unsigned wrap-around on an empty list. A closed outline
    // must repeat its first point at the end, or its last edge is not counted.
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const Point& a = points[i];
        const Point& b = points[i + 1];
        const int32_t cross = CrossProduct(a.x, a.y, b.x, b.y, px, py);
        // Each edge includes its upper end and excludes its lower one, so a vertex shared by two
        // edges is not counted twice and horizontal edges count nothing.
        if (a.y <= py) {
            if (b.y > py && cross > 0) {
                ++winding;
            }
        } else if (b.y <= py && cross < 0) {
            --winding;
        }
    }
    return winding != 0;
}

int32_t PointDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const float dx = static_cast<float>(x1 - x2);
    const float dy = static_cast<float>(y1 - y2);
    return Trunc(std::sqrt(dx * dx + dy * dy));
}

void PerpendicularFoot(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t px, int32_t py, Point* out,
                       float slope) {
    if (out == nullptr) {
        return;
    }
    // Vertical and horizontal lines are settled first, since the formula below needs both k and 1
    // / k to be finite.
    if (x1 == x2) {
        *out = Point{x1, py};
        return;
    }
    if (y1 == y2) {
        *out = Point{px, y1};
        return;
    }
    // A zero slope for an oblique segment leaves the output untouched, so the caller must have set
    // it beforehand.
    if (slope == 0.0f) {
        return;
    }
    const float k = slope;
    const float denominator = k + 1 / k;
    // This solves the line and its perpendicular together, and the 0.5 rounds non-negative
    // results. For (0,0)-(10,10), slope 1 and P (10,0), both sums are 10 and the denominator is 2,
    // so the foot is (5,5).
    out->x = Trunc((px / k + py + k * x2 - y2) / denominator + 0.5f);
    out->y = Trunc((px + k * py + y2 / k - x2) / denominator + 0.5f);
}

void PerpendicularPoints(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Point* outA, Point* outB, int32_t d1,
                         int32_t d2) {
    const float mx = (x1 + x2) * 0.5f;
    const float my = (y1 + y2) * 0.5f;
    float ax = 0.0f;
    float ay = 0.0f;
    float bx = 0.0f;
    float by = 0.0f;
    if (x1 == x2) {
        ax = static_cast<float>(x1 - d1);
        ay = my;
        bx = static_cast<float>(x2 + d2);
        by = my;
    } else {
        const float k = static_cast<float>(y1 - y2) / static_cast<float>(x1 - x2);
        // The sign of k decides whether the left-hand point lies below or above the midpoint. For
        // (0,0)-(10,10) with d1 10, A is (-2.07, 12.07), stored as (-2,12). Swapping the ends
        // leaves k, and so both points, unchanged.
        if (k > 0) {
            const float t = std::atan(k);
            ax = mx - d1 * std::sin(t);
            ay = my + d1 * std::cos(t);
            bx = mx + d2 * std::sin(t);
            by = my - d2 * std::cos(t);
        } else if (k < 0) {
            const float t = std::atan(-k);
            ax = mx - d1 * std::sin(t);
            ay = my - d1 * std::cos(t);
            bx = mx + d2 * std::sin(t);
            by = my + d2 * std::cos(t);
        } else {
            ax = mx;
            ay = my - d1;
            bx = mx;
            by = my + d2;
        }
    }
    if (outA != nullptr) {
        *outA = Truncated(ax, ay);
    }
    if (outB != nullptr) {
        *outB = Truncated(bx, by);
    }
}

void DrawArrowHead(int32_t x1, int32_t y1, int32_t x2, int32_t y2, CDrawContext* context,
                   const DrawColour* colour) {
    // The substitute 1.0 avoids dividing by zero; a vertical line of 10 pixels then gives about 84
    // degrees instead of 90.
    const double dx = x1 == x2 ? 1.0 : static_cast<double>(x1 - x2);
    const double t = std::atan(static_cast<double>(y1 - y2) / dx);
    // atan covers only the right half-plane, so the sign turns the wings back towards P1. For
    // (0,0) to (100,0) they end near x 91.3, 5 pixels above and below the line.
    const double sign = x1 >= x2 ? 1.0 : -1.0;
    const FloatPoint tip{static_cast<float>(x2), static_cast<float>(y2)};
    for (const double angle : {t - kThirtyDegrees, t + kThirtyDegrees}) {
        const FloatPoint wing{static_cast<float>(x2 + sign * 10.0 * std::cos(angle)),
                              static_cast<float>(y2 + sign * 10.0 * std::sin(angle))};
        if (context != nullptr) {
            context->DrawLine(&tip, &wing, 2.0f, colour, 0);
        }
    }
}

void DrawPerpendicularMark(int32_t x1, int32_t y1, int32_t x2, int32_t y2, CDrawContext* context, Point* outA,
                           Point* outB, const DrawColour* colour) {
    const float mx = (x1 + x2) * 0.5f;
    const float my = (y1 + y2) * 0.5f;
    // These upright ends stand for horizontal lines, where neither slope branch below applies.
    FloatPoint a{mx, my - 20};
    FloatPoint b{mx, my + 20};
    if (x1 == x2) {
        a = FloatPoint{static_cast<float>(x1 - 20), my};
        b = FloatPoint{static_cast<float>(x1 + 20), my};
    } else {
        const float k = static_cast<float>(y1 - y2) / static_cast<float>(x1 - x2);
        if (k > 0) {
            const float t = std::atan(k);
            // Here the first end is the upper one, so on a falling line it lies to the right,
            // unlike the first point of PerpendicularPoints.
            a = FloatPoint{mx + 20 * std::sin(t), my - 20 * std::cos(t)};
            b = FloatPoint{mx - 20 * std::sin(t), my + 20 * std::cos(t)};
        } else if (k < 0) {
            const float t = std::atan(-k);
            a = FloatPoint{mx - 20 * std::sin(t), my - 20 * std::cos(t)};
            b = FloatPoint{mx + 20 * std::sin(t), my + 20 * std::cos(t)};
        }
    }
    if (context != nullptr) {
        context->DrawLine(&a, &b, 2.0f, colour, 0);
    }
    // The ends are reported even when the context is null, so the function can also serve just to
    // compute them.
    if (outA != nullptr) {
        *outA = Truncated(a.x, a.y);
    }
    if (outB != nullptr) {
        *outB = Truncated(b.x, b.y);
    }
}

}  // namespace Ruledraw
