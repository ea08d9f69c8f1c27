#pragma once
// Float rectangles and points of the window operations and overlays: moves within a window or a
// bounding rectangle, the 0..8191 analysis grid in pixels, marks of direction arrows, clipping.
#include <vector>

#include "interfaces/types/wpRect.h"

namespace Avcore {

struct wpPoint {
    float x;
    float y;
};

inline bool IsValidRect(const wpRect& rect) {
    return rect.right > rect.left && rect.bottom > rect.top;
}
float RectWidth(const wpRect& rect);
float RectHeight(const wpRect& rect);

bool MoveRectWithinSize(const wpPoint& point, const wpRect& rect, wpRect& out, const wpPoint& origin,
                        float width, float height);
bool MoveRectWithinRect(const wpPoint& point, const wpRect& rect, wpRect& out, const wpPoint& origin,
                        const wpRect& bounds);
bool MoveRectClamped(const wpRect& rect, const wpPoint& point, const wpPoint& origin, wpRect& out,
                     float width, float height);
bool MovePolygonWithinSize(std::vector<wpPoint>& points, const wpPoint& origin, const wpPoint& point,
                           const wpPoint& size);
bool SnapPointToRectCorner(wpPoint& point, const wpRect& bounds, const wpPoint& anchor);
bool SegmentNormalPoints(wpPoint& second, const wpPoint& p1, const wpPoint& p2, wpPoint& first);
bool ScalePointsToRange(wpPoint* points, int count, const wpRect& rect, int range);
bool ScaleSizeBetweenRects(int& width, int& height, const wpRect& fromRect, const wpRect& toRect,
                           int minWidth, int minHeight);
bool GridRectToPixels(wpRect& rect, const wpRect& target);
int RectOutCode(const wpRect& rect, const wpRect& bounds);
bool ClampRectInside(wpRect& rect, const wpRect& bounds);

// Left <= x <= right and top <= y <= bottom.
bool PointInRect(const wpRect& rect, const wpPoint& point);

// The corner code of a drag: where the current point lies from the start ("down" and "right"
// include the start's own row and column).
enum DragCorner : int { RightDown = 0, LeftDown = 1, LeftUp = 2, RightUp = 3 };

// The rectangle a drag from `start` to `current` spans, with left <= right and top <= bottom, kept
// inside `bounds`: left and top not below 0, right and bottom not beyond the bounds' right and
// bottom. Answers the drag's corner code.
DragCorner RectFromCorners(const wpPoint& start, const wpPoint& current, const wpRect& bounds, wpRect& out);

// A point of a window of width x height pixels on the 0..8191 grid.
struct GridPoint {
    double x;
    double y;
};
// (x * 8191 / width, y * 8191 / height), each lowered to 8191 when larger, with no lower bound. A
// width or height of 0 or less counts as 8191: such a window has no pixels to scale from.
GridPoint PointToGrid(const wpPoint& point, int width, int height);

// (x * width of B / width of A + left of B, y * height of B / height of A + top of B): the point is
// taken from A's own origin, A's left and top are not subtracted.
wpPoint MapPointBetweenRects(const wpPoint& point, const wpRect& from, const wpRect& to);

// (x * width / gridWidth + 0.5, y * height / gridHeight + 0.5) cut to whole numbers, each at most
// the width or height.
wpPoint ScalePointRounded(const wpPoint& point, int width, int height, int gridWidth, int gridHeight);

// The first point of the list whose x and y differences to `point`, each cut toward zero, are both
// at most 4; -1 when none.
int FindVertexNear(const wpPoint& point, const std::vector<wpPoint>& points);

// Near a vertex after the first (FindVertexNear answers 1 or more), or near an edge of the closed
// list: within the edge's x range widened by 3 pixels (a vertical edge: within 3 pixels of its x,
// and within its y range widened by 3) and within 4 pixels of the edge's line, measured along y
// where the edge's slope is at most 1 in size and along x where it is steeper.
bool PointNearPolygon(const wpPoint& point, const std::vector<wpPoint>& points);

// Winding number over the edges between consecutive points (no edge from the last back to the
// first: callers repeat the first point at the end); inside when it is not 0.
bool PointInPolygon(const std::vector<wpPoint>& points, const wpPoint& point);

// With cross = (Q.x - P.x)(X.y - P.y) - (Q.y - P.y)(X.x - P.x) in single precision: trunc(-cross) > 0
// when the segment runs right-down or left-up (P.x <= Q.x and P.y <= Q.y, or both greater), else
// trunc(cross) <= 0.
bool PointSideOfSegment(const wpPoint& start, const wpPoint& end, const wpPoint& point);

}  // namespace Avcore
