#pragma once
// The colour ramp of heat pictures: a grey value 0..255 picks a colour from black through blue,
// cyan, green and yellow to red. Values up to 5 stay black, so that "no heat" shows the video.
#include <array>
#include <cstdint>

namespace Avcore {

struct HeatColour {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

class HeatColourRamp {
  public:
    static constexpr int kSize = 256;
    // The colour of a grey value; values outside 0..255 are clamped.
    static HeatColour At(int grey);
    static const std::array<HeatColour, kSize>& Table();
};

}  // namespace Avcore
