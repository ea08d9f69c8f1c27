#pragma once
// Point pairs between a master and a slave picture: the shared detector with this library's
// preset, nearest neighbours both ways under the L1 distance, and a homography consensus (fixed
// seed) refined on its inliers. Deterministic: equal input gives equal pairs.

#include <vector>

#include "algorithms/matching/FeatureTypes.h"
#include "algorithms/matching/MatchSet.h"

namespace Lockstep {

struct PointPairOut {
    float x1 = 0;
    float y1 = 0;
    float x2 = 0;
    float y2 = 0;
};

struct NearestResult {
    int query = 0;
    int train = 0;
    float distance = 0;
    float secondDistance = 0;
};

struct LinkageMatchSet {
    Matching::MatchSet set;
    double confidence = 0;
};

struct HomographyFit {
    bool found = false;
    Matching::Homography homography{};  // h22 = 1 when found
    std::vector<std::uint8_t> flags;    // 1 for an inlier
};

constexpr double kLinkageThreshold = 10.0;
constexpr float kLinkageRatio = 0.7f;

// For each query descriptor, the train descriptor of the smallest L1 distance and the best value
// held before the latest improvement, both over 2^20.
std::vector<NearestResult> NearestTwo(const Matching::FeatureImage& query, const Matching::FeatureImage& train);
LinkageMatchSet MatchFeatureSets(Matching::FeatureImage& first, Matching::FeatureImage& second);
// The consensus mapping points1 to points2, refined on its inliers; prints nothing.
HomographyFit FindHomography(const std::vector<Matching::Point2f>& points1,
                             const std::vector<Matching::Point2f>& points2, double threshold);
// Levenberg-Marquardt on the first eight entries (h22 fixed at 1) over the given pairs.
Matching::Homography RefineHomography(const Matching::Homography& start, const std::vector<Matching::Point2f>& points1,
                                      const std::vector<Matching::Point2f>& points2);
// 1 with the inlier pairs in match order (coordinates of each picture, not centred); 0 for a
// picture without samples or size.
int MatchImages(const Matching::GrayImage& master, const Matching::GrayImage& slave, std::vector<PointPairOut>& pairs);

}  // namespace Lockstep
