#pragma once
// The pairs found between two pictures and the homography that verifies them.
#include <array>
#include <cstdint>
#include <vector>

namespace Matching {

struct Match {
    std::int32_t first = 0;   // point index in the first picture
    std::int32_t second = 0;  // point index in the second picture
    float distance = 0;       // nearest distance over the normaliser
    float secondDistance = 0; // second-nearest distance over the normaliser
};

using Homography = std::array<double, 9>;  // row-major; all zero until a model is found

struct MatchSet {
    std::int32_t firstImage = 0;
    std::int32_t secondImage = 1;
    std::vector<Match> matches;
    std::vector<std::uint8_t> mask;  // one byte per match, nonzero for an inlier
    std::int32_t inliers = 0;
    Homography homography{};
};

struct Point2f {
    float x = 0;
    float y = 0;
};

}  // namespace Matching
