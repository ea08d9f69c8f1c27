/*
 * Checks picture matching from single descriptors up to whole pictures. Features are extracted
 * from synthetic pictures, matched in both directions and reduced to the pairs that agree with one
 * homography; MatchImages runs from two pictures to point pairs in one call. Because the pictures
 * are copies or shifted crops, the right pairs and the right homography are known beforehand.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "algorithms/masterslave/ImageMatching.h"
#include "algorithms/matching/FeatureExtraction.h"
#include "algorithms/matching/tests/SyntheticPicture.h"

namespace Lockstep {
namespace {

using MatchingTest::Crop;
using MatchingTest::Picture;
using MatchingTest::SmoothedNoise;

TEST(ImageMatchingTest, IdenticalPicturesMatchEveryPointToItsCopyOnce) {
    const Picture picture = SmoothedNoise(320, 240, 7);
    Matching::FeatureImage first = Matching::DetectAndDescribe(picture.View(), Matching::kLockstepPreset, 0);
    Matching::FeatureImage second = Matching::DetectAndDescribe(picture.View(), Matching::kLockstepPreset, 1);
    // Guards against an empty result, which would let the loop below pass without checking
    // anything.
    ASSERT_GT(first.size(), 20u);
    const LinkageMatchSet result = Lockstep::MatchFeatureSets(first, second);
    // The forward pass holds every point; the reverse pass finds the same pairs and adds none.
    ASSERT_EQ(result.set.matches.size(), first.size());
    for (std::size_t k = 0; k < result.set.matches.size(); ++k) {
        EXPECT_EQ(result.set.matches[k].first, static_cast<int>(k));
        EXPECT_EQ(result.set.matches[k].second, static_cast<int>(k));
        EXPECT_EQ(result.set.matches[k].distance, 0.0f);
    }
    EXPECT_EQ(result.set.inliers, static_cast<int>(first.size()));
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(result.set.homography[i], identity[i], 1e-6) << i;
    }
}

TEST(ImageMatchingTest, NearestTwoKeepsTheValueBeforeTheLatestImprovement) {
    Matching::FeatureImage query, train;
    query.points.resize(1);
    train.points.resize(3);
    // With all other elements zero, each distance is just the first element of a train descriptor.
    query.integerDescriptors.assign(Matching::kDescriptorLength, 0);
    train.integerDescriptors.assign(3 * Matching::kDescriptorLength, 0);
    // Distances 3, 1 and 2 units of 2^20: best 1 at index 1, second the 3 it replaced.
    train.integerDescriptors[0] = 3 << 20;
    train.integerDescriptors[Matching::kDescriptorLength] = 1 << 20;
    train.integerDescriptors[2 * Matching::kDescriptorLength] = 2 << 20;
    // The 2 arrives after the best is already 1. It improves nothing and is not taken as second
    // either, so the second stays 3, where an ordinary two-nearest search would give 2.
    const std::vector<NearestResult> result = NearestTwo(query, train);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].train, 1);
    EXPECT_EQ(result[0].distance, 1.0f);
    EXPECT_EQ(result[0].secondDistance, 3.0f);
}

TEST(ImageMatchingTest, FourPairsOrFewerGiveNoInliers) {
    const std::vector<Matching::Point2f> points{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // Four identical points would fit the identity perfectly, but four pairs are still refused.
    // The flags keep one entry per pair, all zero.
    const HomographyFit fit = Lockstep::FindHomography(points, points, kLinkageThreshold);
    EXPECT_FALSE(fit.found);
    EXPECT_EQ(fit.flags, std::vector<std::uint8_t>(4, 0));
    const Picture flat = MatchingTest::Uniform(200, 150, 90);
    // The list starts with a pair in it to show that a run without matches empties it. Finding
    // nothing still returns 1; 0 is for a picture without data.
    std::vector<PointPairOut> pairs{{1, 2, 3, 4}};
    EXPECT_EQ(MatchImages(flat.View(), flat.View(), pairs), 1);
    EXPECT_TRUE(pairs.empty());
    const Matching::GrayImage missing{nullptr, 10, 10};
    EXPECT_EQ(MatchImages(missing, flat.View(), pairs), 0);
}

TEST(ImageMatchingTest, ShiftedCopyGivesTheShiftAndTheSameFlagsEachTime) {
    const Picture scene = SmoothedNoise(420, 320, 11);
    const Picture master = Crop(scene, 0, 0, 360, 260);
    // The slave crop starts at (30, 20), so a master point (x, y) appears at (x - 30, y - 20).
    // Pairs therefore differ by +30 and +20, while the homography from master to slave carries -30
    // and -20.
    const Picture slave = Crop(scene, 30, 20, 360, 260);
    std::vector<PointPairOut> pairs;
    ASSERT_EQ(MatchImages(master.View(), slave.View(), pairs), 1);
    ASSERT_GE(pairs.size(), 10u);
    for (const PointPairOut& p : pairs) {
        EXPECT_NEAR(p.x1 - p.x2, 30, 1.5);
        EXPECT_NEAR(p.y1 - p.y2, 20, 1.5);
    }
    Matching::FeatureImage a = Matching::DetectAndDescribe(master.View(), Matching::kLockstepPreset, 0);
    Matching::FeatureImage b = Matching::DetectAndDescribe(slave.View(), Matching::kLockstepPreset, 1);
    const LinkageMatchSet once = Lockstep::MatchFeatureSets(a, b);
    const LinkageMatchSet again = Lockstep::MatchFeatureSets(a, b);
    // Exact equality, not a tolerance: the same features must lead to the same mask and homography
    // on a repeated call.
    EXPECT_EQ(once.set.mask, again.set.mask);
    EXPECT_EQ(once.set.homography, again.set.homography);
    EXPECT_NEAR(once.set.homography[2], -30, 1.0);
    EXPECT_NEAR(once.set.homography[5], -20, 1.0);
    // inliers / (0.3 n + 8), kept only up to 3.
    const double n = static_cast<double>(once.set.matches.size());
    // With 100 matches the divisor is 38, so 38 inliers give 1. If all matches are inliers the
    // ratio reaches 3 at 240 matches, 240 / 80, and beyond that the confidence drops to 0.
    const double ratio = once.set.inliers / (0.3 * n + 8);
    EXPECT_DOUBLE_EQ(once.confidence, ratio > 3 ? 0 : ratio);
}

TEST(ImageMatchingTest, RefinementLowersTheErrorOfARoughStart) {
    std::vector<Matching::Point2f> from, to;
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 5; ++j) {
            const float x = -100.0f + 40 * i, y = -80.0f + 40 * j;
            from.push_back({x, y});
            // The targets follow an exact affine map, so a solution without error exists and the
            // refinement can be held to tight limits.
            to.push_back({1.02f * x + 0.01f * y + 5, -0.015f * x + 0.99f * y - 3});
        }
    }
    // The start is off by a few units at most: at (-100, -80) it gives x = -96, while the target
    // is -97.8.
    const Matching::Homography rough{1, 0, 4, 0, 1, -2, 0, 0, 1};
    const Matching::Homography refined = RefineHomography(rough, from, to);
    EXPECT_NEAR(refined[0], 1.02, 1e-4);
    EXPECT_NEAR(refined[2], 5, 1e-3);
    EXPECT_NEAR(refined[4], 0.99, 1e-4);
    EXPECT_NEAR(refined[5], -3, 1e-3);
    EXPECT_EQ(refined[8], 1);
}

}  // namespace
}  // namespace Lockstep
