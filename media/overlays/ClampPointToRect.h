#pragma once
// Keeps a point inside a rectangle's own area: coordinates count from the rectangle's origin (0, 0)
// to its width and height, not from its left and top.
#include "interfaces/types/wpRect.h"
#include "media/core/RectHelpers.h"

namespace Avcore {

// x <= 0 gives 0, x >= the width gives the width cut to a whole number, any other x stays; y the
// same with the height.
wpPoint ClampPointToRect(const wpPoint& point, const wpRect& rect);

}  // namespace Avcore
