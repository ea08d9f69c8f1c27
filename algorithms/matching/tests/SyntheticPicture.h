#pragma once
// Test pictures made in the program: xorshift32 noise smoothed by a 5 x 5 box filter, and crops of
// it, so two crops at different places show the same texture shifted.
#include <cstdint>
#include <vector>

#include "algorithms/matching/FeatureTypes.h"

namespace MatchingTest {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    Matching::GrayImage View() const { return {pixels.data(), width, height}; }
};

Picture SmoothedNoise(int width, int height, std::uint32_t seed);
Picture Crop(const Picture& source, int x, int y, int width, int height);
Picture Uniform(int width, int height, std::uint8_t value);

}  // namespace MatchingTest
