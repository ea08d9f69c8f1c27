#pragma once
// A 5 x 7 bitmap font for digits, the signs of dates, times and addresses, and the letters of "CH".

namespace Streamformat {

class DigitFont {
  public:
    static constexpr int kColumns = 5;
    static constexpr int kRows = 7;
    // Seven rows, bit 4 the leftmost column; null for a character without a glyph.
    static const unsigned char* Glyph(char c);
};

}  // namespace Streamformat
