#pragma once
// The plane homography between two point sets: a normalised direct linear fit, and a random
// sample consensus over it reseeded with a fixed value, so equal input gives equal output.
#include <cstdint>
#include <optional>
#include <vector>

#include "algorithms/matching/MatchSet.h"

namespace Matching {

// The homography mapping source to destination fitted to at least 4 pairs (h22 = 1); none for
// fewer pairs or when a set has no spread along an axis.
std::optional<Homography> FitHomography(const Point2f* source, const Point2f* destination, int count);

// The new iteration bound after a model with the given outlier ratio, for the confidence.
int UpdateIterations(double confidence, double outlierRatio, int bound);

struct ConsensusResult {
    bool found = false;
    Homography homography{};
    std::vector<std::uint8_t> mask;  // one byte per pair, 1 for an inlier
};

// The best 4-sample model by inlier count (reprojection error at most threshold); a sample with
// three collinear points on either side is passed by, so points on one line find nothing. Four
// pairs or fewer print "ransac point input num <= 4, return false.\n" (unless quiet) and find
// nothing.
ConsensusResult FindHomography(const std::vector<Point2f>& source, const std::vector<Point2f>& destination,
                               double threshold, double confidence, int maxIterations, bool quiet = false);

// "\nH:\n", each element as "H: %f\n ", then "\n", on standard output.
void PrintHomography(const Homography& h);

}  // namespace Matching
