#pragma once
// The geometry of the engine's shapes on integer window pixels. The tie rules are exact: shapes
// depend on which way a point on a boundary falls.
#include <cstdint>
#include <vector>

#include "interfaces/Ruledraw/RuledrawTypes.h"
#include "rules/engine/EnginePoint.h"

class CDrawContext;

namespace Ruledraw {

// (x2 - x1) * (py - y1) - (y2 - y1) * (px - x1); below 0 with P left of the line P1 -> P2 (y grows
// downwards).
int32_t CrossProduct(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t px, int32_t py);
// Left of P1 -> P2; a point on the line counts only for lines that run up-right or down-left.
bool IsLeftOfDirectedLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t px, int32_t py);
// Left of or on the line seen from its lower end towards its upper end.
bool IsLeftOfUpwardLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t px, int32_t py);
float TriangleCross(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy);
// The pointer's tolerance for hitting a segment: 3 pixels along x, 4 across.
bool IsNearSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t px, int32_t py);
// Touching ends and collinear overlaps intersect.
bool SegmentsIntersect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
                       int32_t y4);
// Only a proper crossing of the interiors.
bool SegmentsCross(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
                   int32_t y4);
// Winding number over consecutive points; the last point is not joined back to the first.
bool PointInPolygon(int32_t px, int32_t py, const std::vector<Point>& points);
int32_t PointDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Foot of the perpendicular from P onto the line through P2 with the given slope.
void PerpendicularFoot(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t px, int32_t py, Point* out,
                       float slope);
// Two points on the perpendicular through the midpoint, d1 to the left (or up) and d2 to the other side.
void PerpendicularPoints(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Point* outA, Point* outB, int32_t d1,
                         int32_t d2);
// Two wings of 10 pixels at P2 for the direction P1 -> P2.
void DrawArrowHead(int32_t x1, int32_t y1, int32_t x2, int32_t y2, CDrawContext* context,
                   const DrawColour* colour);
// The 40-pixel cross-bar through the midpoint; outA is its upper end (the left one when vertical).
void DrawPerpendicularMark(int32_t x1, int32_t y1, int32_t x2, int32_t y2, CDrawContext* context, Point* outA,
                           Point* outB, const DrawColour* colour);

}  // namespace Ruledraw
