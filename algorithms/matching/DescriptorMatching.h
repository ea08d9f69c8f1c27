#pragma once
// Pairs of points between two pictures: the 2 nearest neighbours of each descriptor of the second
// picture among the first's (FLANN, one k-d tree searched exactly), a ratio test, and the homography
// consensus whose inliers are the verified pairs.
#include <cstdint>
#include <vector>

#include "algorithms/matching/FeatureTypes.h"
#include "algorithms/matching/MatchSet.h"

namespace Matching {

constexpr double kMatchThreshold = 3.0;
constexpr double kMatchConfidence = 0.995;
constexpr int kMatchIterations = 20000;
// The search is exact, and an exact search walks one tree only (more just cost their building and a
// warning on every query).
constexpr int kFlannTrees = 1;

// Each descriptor value times 2^20 in float, truncated toward zero.
std::vector<std::int32_t> IntegerDescriptors(const FeatureImage& features);

// The verified pairs from the first picture to the second. The integer descriptors of both are
// added when missing.
MatchSet MatchFeatureSets(FeatureImage& first, FeatureImage& second);

}  // namespace Matching
