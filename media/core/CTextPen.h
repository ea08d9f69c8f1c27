#pragma once
// Colour, width and font of overlay texts and lines.
#include <cstring>

namespace Avcore {

struct CTextPen {
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 1.0f;
    float width = 0;
    char fontName[256] = "Tahoma";
};
static_assert(sizeof(CTextPen) == 20 + 256);

}  // namespace Avcore
