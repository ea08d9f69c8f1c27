/*
 * Matches two overlapping crops of one generated picture, the second shifted by (30, 14), and
 * writes the outcome as text. Size, seed and shift are constants, so two digests can only differ
 * through the detection and matching themselves.
 */
#include "algorithms/matching/tests/MaskDigest.h"

#include <cstdio>

#include "algorithms/matching/DescriptorMatching.h"
#include "algorithms/matching/FeatureExtraction.h"
#include "algorithms/matching/tests/SyntheticPicture.h"

namespace MatchingTest {

std::string MaskDigestOfStandardPair() {
    const Picture big = SmoothedNoise(300, 220, 4242);
    const Picture a = Crop(big, 0, 0, 256, 192);
    const Picture b = Crop(big, 30, 14, 256, 192);
    Matching::FeatureImage fa = Matching::DetectAndDescribe(a.View(), Matching::kPairkernelPreset, 0);
    Matching::FeatureImage fb = Matching::DetectAndDescribe(b.View(), Matching::kPairkernelPreset, 1);
    const Matching::MatchSet set = Matching::MatchFeatureSets(fa, fb);
    std::string digest = std::to_string(set.inliers) + ":";
    // The flag stands directly before the indices: an inlier pair (4, 7) adds "14,7;".
    for (std::size_t k = 0; k < set.mask.size(); ++k) {
        digest += set.mask[k] != 0 ? '1' : '0';
        digest += std::to_string(set.matches[k].first) + "," + std::to_string(set.matches[k].second) + ";";
    }
    return digest;
}

}  // namespace MatchingTest
