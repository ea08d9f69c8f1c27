#pragma once
// Geometry of the rule shapes: float points and rectangles in window pixels (or grid units for the
// grid conversions), fixed pixel tolerances, the 0..8191 grid of every JSON text. Pure functions.
// "Truncate" is a conversion to an integer toward zero.
#include <string>
#include <vector>

#include "interfaces/IRulepen.h"
#include "interfaces/types/wpRect.h"

namespace Rulepen {

using PointList = std::vector<wpPoint>;

constexpr int kGridMax = 8191;

// |right - left| and |bottom - top|.
float RectWidth(const wpRect& rect);
float RectHeight(const wpRect& rect);

// --- conversions ---
// (x * gridW / width, y * gridH / height), each at most gridW / gridH; an axis without a size
// (0 or less) gives 0.
wpPoint PixelToGrid(const wpPoint& point, int width, int height, int gridW, int gridH);
// Rounded to whole pixels, each at most width / height.
wpPoint GridToPixel(const wpPoint& point, int width, int height, int gridW, int gridH);
// truncate(a * b / c + 0.5); 0 when c is 0.
int ScaleRound(int a, int b, int c);
std::string IntToText(int value);

// Both coordinates equal as floats (exact).
bool PointsEqual(const wpPoint& a, const wpPoint& b);

// --- near tests (pixels, bounds inclusive) ---
bool IsNearPoint(const wpPoint& a, const wpPoint& b);
bool IsNearPointWithin(const wpPoint& a, const wpPoint& b, int tolerance);
int FindNearPoint(const wpPoint& point, const PointList& points);
int FindNearPointWithin(const wpPoint& point, const PointList& points, int tolerance);
bool IsNearSegment(const wpPoint& point, const wpPoint& a, const wpPoint& b);
bool IsNearPolyline(const PointList& points, const wpPoint& point);
bool IsNearPolygonOutline(const PointList& points, const wpPoint& point);
bool IsNearShapeOutline(const wpPoint& point, const PointList& points);
bool IsWithinRadius(const wpPoint& centre, int radius, float x, float y);

// --- rectangles ---
bool PointInRect(const wpRect& rect, const wpPoint& point);
bool PointStrictlyInRect(const wpRect& rect, const wpPoint& point);
// The normalised rectangle of p and q, left and top at least 0, right and bottom at most those of
// the bound; `corner` says where p lies: 0 bottom-right, 1 bottom-left, 2 top-left, 3 top-right.
struct ClampedRect {
    wpRect rect;
    int corner;
};
ClampedRect MakeClampedRect(const wpPoint& p, const wpPoint& q, const wpRect& bound);
// The pointer clamped into the bound: the corner of MakeClampedRect(point, anchor, bound) that it became.
wpPoint ClampCursorPoint(const wpPoint& point, const wpPoint& anchor, const wpRect& bound);
bool IsOutsideInset(const wpRect& rect, const wpPoint& point, float inset);
// False when empty; else the first leftmost and the first rightmost (topmost, bottommost) point.
bool FindExtremeX(const PointList& points, wpPoint& leftmost, wpPoint& rightmost);
bool FindExtremeY(const PointList& points, wpPoint& topmost, wpPoint& bottommost);
// Moves every point by the whole-pixel difference to - from, each axis only when all points stay
// within 0..the bound's width (height); true when an axis moved.
bool MovePointsInside(PointList& points, const wpPoint& from, const wpPoint& to, const wpRect& bound);
// The whole move of a polygon: every point by the whole-pixel difference to - from, each axis only
// while all points stay strictly inside the bound (its whole-pixel size from its left and top); true
// when an axis moved.
bool ShiftPointsStrictlyInside(PointList& points, const wpRect& bound, const wpPoint& from, const wpPoint& to);
// Afterwards p.y >= q.y.
void SwapIfBelow(wpPoint& p, wpPoint& q);
bool IsBetween(const wpPoint& a, const wpPoint& b, const wpPoint& p);
bool AnyPointBetween(const PointList& points, const wpPoint& a);

// --- lines and polygons ---
float Cross(const wpPoint& o, const wpPoint& a, const wpPoint& b);
bool SegmentsCross(const wpPoint& a1, const wpPoint& a2, const wpPoint& b1, const wpPoint& b2,
                   bool inclusive);
bool SegmentCrossesPolyline(const wpPoint& a, const wpPoint& b, const PointList& points);
bool PolylinesCross(const PointList& first, const PointList& second, bool inclusive);
bool EdgeCrossesOthers(int index, const PointList& points);
bool NewPointCrossesPolygon(const PointList& points, const wpPoint& point, bool closing);
bool PointInPolygon(const PointList& points, const wpPoint& point);
// The points followed by the first one again, as PointInPolygon takes an outline; empty stays empty.
PointList ClosedRing(PointList points);
bool IsConvex(const PointList& points);
bool SideOfLine(const wpPoint& a, const wpPoint& b, const wpPoint& p);
// The crossing of the lines through (a, b) and (c, d); `a` for parallel lines.
wpPoint LineIntersection(const wpPoint& a, const wpPoint& b, const wpPoint& c, const wpPoint& d);
bool MakeFullWidthLine(PointList& line, const wpPoint& a, const wpPoint& b);
// Code 0: a equals b; 1: no crossing (or fewer than 2 points); 2: the point is the first crossing.
struct LineClip {
    wpPoint point;
    int code;
};
LineClip ClipLineToPolyline(const wpPoint& a, const wpPoint& b, const PointList& points);
wpPoint LineThroughPolyline(const wpPoint& a, const wpPoint& b, const PointList& points);
// The two points at distance d from the segment's midpoint, perpendicular to it; pointB is the
// upper one (the left one for a vertical segment).
void PerpendicularPoints(const wpPoint& first, const wpPoint& second, float distance, wpPoint& pointA,
                         wpPoint& pointB);
bool SameText(const char* a, const char* b);

}  // namespace Rulepen
