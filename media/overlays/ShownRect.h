#pragma once
// The drawing record that the digital zoom, the magnifier and the rectangle selectors hand to their
// draw callbacks through a latest-value ring: a rectangle in window pixels and whether to show it.
#include <cstddef>
#include <cstdint>

#include "interfaces/types/wpRect.h"

namespace Avcore {

struct ShownRect {
    wpRect rect;
    int32_t show;
};
static_assert(sizeof(ShownRect) == 20);
static_assert(offsetof(ShownRect, show) == 16);

}  // namespace Avcore
