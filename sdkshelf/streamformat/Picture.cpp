/*
 * Holds an RGB raster, three bytes a pixel in unpadded rows from the top. Drawing ends in
 * FillRect, which clips to the picture, so text and rectangles may start outside it.
 */
#include "sdkshelf/streamformat/Picture.h"

#include <algorithm>

#include "sdkshelf/streamformat/DigitFont.h"

namespace Streamformat {

// Negative sizes become zero. The pixel buffer is sized from the clamped members, so these must be
// initialised before it.
Picture::Picture(int width, int height, Rgb background)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 3) {
    FillRect(0, 0, width_, height_, background);
}

Rgb Picture::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return {0, 0, 0};
    }
    const size_t at = (static_cast<size_t>(y) * width_ + x) * 3;
    return {pixels_[at], pixels_[at + 1], pixels_[at + 2]};
}

void Picture::FillRect(int x, int y, int width, int height, Rgb colour) {
    // With x at -2 and a width of 5, columns 0 to 2 are filled. A rectangle wholly outside leaves
    // an empty range.
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    const int right = std::min(x + width, width_);
    const int bottom = std::min(y + height, height_);
    for (int row = top; row < bottom; ++row) {
        uint8_t* pixel = pixels_.data() + (static_cast<size_t>(row) * width_ + left) * 3;
        for (int column = left; column < right; ++column) {
            *pixel++ = colour.r;
            *pixel++ = colour.g;
            *pixel++ = colour.b;
        }
    }
}

int Picture::DrawText(int x, int y, std::string_view text, int scale, Rgb colour) {
    scale = std::max(scale, 1);
    int cursor = x;
    for (char c : text) {
        const uint8_t* rows = DigitFont::Glyph(c);
        for (int row = 0; rows != nullptr && row < DigitFont::kRows; ++row) {
            for (int column = 0; column < DigitFont::kColumns; ++column) {
                // Column 0 tests bit 4 and column 4 tests bit 0.
                if ((rows[row] >> (DigitFont::kColumns - 1 - column)) & 1) {
                    FillRect(cursor + column * scale, y + row * scale, scale, scale, colour);
                }
            }
        }
        // Five columns and a blank one, also for a character without a glyph: "12" at scale 2
        // returns 24.
        cursor += 6 * scale;
    }
    return cursor - x;
}

}  // namespace Streamformat
