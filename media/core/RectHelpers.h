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

}  // namespace Avcore
