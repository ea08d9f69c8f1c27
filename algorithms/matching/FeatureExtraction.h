#pragma once
#include "algorithms/matching/FeatureTypes.h"

namespace Matching {

// The points of one picture with their descriptors, found with the library's preset. A result
// without points is valid; callers treat it as a failed match.
FeatureImage DetectAndDescribe(const GrayImage& image, const DetectorPreset& preset, int index = 0);

}  // namespace Matching
