#pragma once
// Orientation and 64-element descriptor of each point, from a window cut out of the picture along
// the point's dominant direction and resampled to 21 x 21.
#include <vector>

#include "algorithms/matching/FeatureTypes.h"
#include "algorithms/matching/IntegralImage.h"

namespace Matching {

constexpr int kPatchSide = 21;

// Assigns each point's angle and computes its descriptor row; points that cannot be described are
// removed with their rows, the others keep their order. Returns the rows (points.size() x 64).
std::vector<float> DescribeFeatures(const GrayImage& image, const IntegralImage& sums, std::vector<Keypoint>& points);

// The dominant direction in degrees, or a negative value when no Haar sample of the point's
// neighbourhood lies inside the picture (the point is then rejected).
float DominantAngle(const IntegralImage& sums, const Keypoint& point);

// The win x win window around the point along its angle, bilinear inside the picture and the
// nearest clamped sample outside it.
void SampleWindow(const GrayImage& image, const Keypoint& point, int win, std::vector<std::uint8_t>& window);

// The 64 values of a 21 x 21 patch: Gaussian-weighted gradient sums of 4 x 4 blocks, unit length.
void PatchDescriptor(const std::uint8_t* patch, float* descriptor);

}  // namespace Matching
