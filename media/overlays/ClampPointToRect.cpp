/*
 * Limits a point to a rectangle's size, one axis at a time.
 */
#include "media/overlays/ClampPointToRect.h"

#include <cmath>

namespace Avcore {
namespace {

// With extent 99.5, a value of 120 gives 99, while 99.2 passes unchanged.
float ClampToExtent(float value, float extent) {
    if (value <= 0.0f) {
        return 0.0f;
    }
    if (value >= extent) {
        return std::trunc(extent);
    }
    return value;
}

}  // namespace

wpPoint ClampPointToRect(const wpPoint& point, const wpRect& rect) {
    return wpPoint{ClampToExtent(point.x, RectWidth(rect)), ClampToExtent(point.y, RectHeight(rect))};
}

}  // namespace Avcore
