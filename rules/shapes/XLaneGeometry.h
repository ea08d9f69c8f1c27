#pragma once
// The geometry of traffic lanes: a lane is bounded by a left and a right boundary line, and every
// lane line runs from the left boundary to the right one. A line end's place on a boundary is a
// relative position along the boundary segment, 0 at its upper end and 1 at its lower end; -1 says
// the end is on no boundary, -2 that it lies on one of the window's edge lines instead.
#include "rules/shapes/ShapeGeometry.h"

namespace Rulepen {

constexpr float kOffBoundary = -1.0f;
constexpr float kOnWindowEdge = -2.0f;

struct LaneDelta {
    int dx = 0;
    int dy = 0;
};

// The whole-pixel step from `from` to `to`, each axis 0 when it would bring the points' box to
// or past the window's edge (0 and width, 0 and height).
LaneDelta ClampLaneDelta(int width, int height, const PointList& points, const wpPoint& from, const wpPoint& to);

// The two ends of a segment, upper first (the smaller y; the stored order on equal y).
void UpperFirst(const wpPoint& a, const wpPoint& b, wpPoint& upper, wpPoint& lower);

// Where `point` lies on the boundary: kOffBoundary with fewer than two boundary points or on no
// segment, kOnWindowEdge when it lies on either edge line, else the position on the first segment
// holding it.
float PositionOnBoundary(const PointList& boundary, const wpPoint& point, const PointList& leftEdge,
                         const PointList& rightEdge);

// The point at `position` along the boundary segment (the only one, else the one whose box holds
// `reference`); (0, 0) when there is none.
wpPoint PointAtPosition(const PointList& boundary, const wpPoint& reference, float position);

// Whether the right boundary lies right of the left one, at the height of the left one's first
// point. A horizontal right boundary lies right when its smaller x is at least that point's x.
bool IsRightOfLeft(const PointList& left, const PointList& right);

// Whether the four ends of two two-point boundaries make a convex quadrilateral.
bool IsLaneConvex(const PointList& left, const PointList& right);

// (0, 0) stands for "no point" in the lane computations.
inline bool IsNoPoint(const wpPoint& point) {
    return point.x == 0 && point.y == 0;
}

}  // namespace Rulepen
