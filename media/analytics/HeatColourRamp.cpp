/*
 * Turns a grey value into a colour through a 256-entry table that is computed once from piecewise
 * linear formulas. At clamps its argument and indexes Table, whose first call runs BuildTable,
 * which asks RampEntry for each index.
 */
#include "media/analytics/HeatColourRamp.h"

#include <algorithm>
#include <cmath>

namespace Avcore {
namespace {

HeatColour RampEntry(int i) {
    auto byte = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
    if (i <= 5) {
        return {0, 0, 0};
    }
    if (i <= 51) {
        return {0, byte(30 + 5 * (i - 6)), 255};
    }
    if (i <= 102) {
        return {0, 255, byte(255 - 5 * (i - 51))};
    }
    if (i <= 153) {
        return {byte(5 * (i - 102)), 255, 0};
    }
    // The ramp's one hand-set entry: 215 is a round 100 rather than the formula's 99.
    if (i == 215) {
        return {255, 100, 0};
    }
    // At 154 this is 255 - floor(4.0) = 251. At 255 it is 255 - 256 = -1, which byte lifts to 0.
    int green = 255 - static_cast<int>(std::floor(2.5 * (i - 153) + 1.5));
    return {255, byte(green), 0};
}

std::array<HeatColour, HeatColourRamp::kSize> BuildTable() {
    std::array<HeatColour, HeatColourRamp::kSize> table{};
    for (int i = 0; i < HeatColourRamp::kSize; ++i) {
        table[static_cast<std::size_t>(i)] = RampEntry(i);
    }
    return table;
}

}  // namespace

const std::array<HeatColour, HeatColourRamp::kSize>& HeatColourRamp::Table() {
    static const std::array<HeatColour, kSize> table = BuildTable();
    return table;
}

HeatColour HeatColourRamp::At(int grey) {
    return Table()[static_cast<std::size_t>(std::clamp(grey, 0, kSize - 1))];
}

}  // namespace Avcore
