#pragma once
// An RGB picture (3 bytes per pixel, rows top to bottom) with the little drawing the simulated
// devices need: filled rectangles and text in a built-in 5 x 7 font (digits and a few signs).
#include <cstdint>
#include <string_view>
#include <vector>

namespace Streamformat {

struct Rgb {
    uint8_t r;
    uint8_t g;
    uint8_t b;
};

class Picture {
  public:
    Picture() = default;
    Picture(int width, int height, Rgb background);

    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::vector<uint8_t>& Pixels() const { return pixels_; }
    std::vector<uint8_t>& Pixels() { return pixels_; }
    Rgb PixelAt(int x, int y) const;

    void FillRect(int x, int y, int width, int height, Rgb colour);
    // Draws text whose glyph cells are 6 x 8 font pixels, each scale x scale picture pixels; answers
    // the width drawn. Characters without a glyph leave a blank cell.
    int DrawText(int x, int y, std::string_view text, int scale, Rgb colour);
    static int TextWidth(std::string_view text, int scale) {
        return static_cast<int>(text.size()) * 6 * scale;
    }

  private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> pixels_;
};

}  // namespace Streamformat
