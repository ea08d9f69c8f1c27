#pragma once
// The scale labels along the right edge of a heat picture: up to four values between the range's
// minimum and maximum, the highest at the top.
#include <string>
#include <vector>

namespace Avcore {

struct HeatLegendLabel {
    std::string text;
    // The label's lower edge before its own height is taken off.
    int bottom = 0;
};

struct HeatLegendLayout {
    static constexpr int kBoxWidth = 80;
    // The legend's top: half way down on pictures 1000 pixels high or more, else a third.
    static int Top(int height) { return height >= 1000 ? height / 2 : height / 3; }
    // Labels from top to bottom for a legend from `top` to `height`; none when max < min.
    static std::vector<HeatLegendLabel> Labels(int min, int max, int height, int top);
};

}  // namespace Avcore
