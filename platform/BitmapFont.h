#pragma once

#include <cstdint>

namespace platform {

// The built-in text face: 5 x 7 pixel glyphs for printable ASCII in 6 x 8 cells.
class BitmapFont {
  public:
    static constexpr int kGlyphWidth = 5;
    static constexpr int kGlyphHeight = 7;
    static constexpr int kCellWidth = 6;
    static constexpr int kCellHeight = 8;

    // Whether the glyph of `character` has the pixel at column x, row y; characters outside
    // printable ASCII show as '?'.
    static bool pixel(char32_t character, int x, int y);
};

}  // namespace platform
