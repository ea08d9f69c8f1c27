// The detector and descriptor: routines, layers, points on uniform and textured pictures, order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "algorithms/matching/BoxFilter.h"
#include "algorithms/matching/FeatureDescriber.h"
#include "algorithms/matching/FeatureDetector.h"
#include "algorithms/matching/FeatureExtraction.h"
#include "algorithms/matching/FeatureRoutines.h"
#include "algorithms/matching/IntegralImage.h"
#include "algorithms/matching/tests/SyntheticPicture.h"

namespace {

using namespace Matching;
using MatchingTest::Picture;

TEST(FeatureRoutinesTest, RoundHalfUpAddsHalfAndTruncatesTowardZero) {
    const struct {
        double value;
        int rounded;
    } cases[] = {{-0.7, 0}, {2.5, 3}, {2.49, 2}, {-1.5, -1}, {0.0, 0}, {7.5000001, 8}};
    for (const auto& c : cases) {
        EXPECT_EQ(RoundHalfUp(c.value), c.rounded) << c.value;
    }
}

TEST(FeatureRoutinesTest, FastAtan2CoversEveryQuadrant) {
    // The arguments come in the order y, x, as for std::atan2, but the answer is in degrees and
    // runs on from 180 to 315 instead of turning negative: (-1, 0) gives 270, not -90.
    const struct {
        float y, x, degrees;
    } cases[] = {{0, 1, 0}, {1, 1, 45}, {1, 0, 90}, {1, -1, 135}, {0, -1, 180}, {-1, -1, 225}, {-1, 0, 270}, {-1, 1, 315}};
    for (const auto& c : cases) {
        EXPECT_NEAR(FastAtan2(c.y, c.x), c.degrees, 0.01) << c.y << "," << c.x;
    }
    // The table holds only multiples of 45 degrees. This angle lies between them: y/x is
    // 1/sqrt(3), the tangent of 30 degrees.
    EXPECT_NEAR(FastAtan2(1, std::sqrt(3.0f)), 30.0, 0.01);
}

TEST(FeatureRoutinesTest, GaussianKernelIsSymmetricAndSumsToOne) {
    // One odd and one even length: with 13 taps the middle one, k = 6, mirrors itself; with 20
    // there is no middle tap and g[9] has to equal g[10].
    for (const auto& [taps, sigma] : {std::pair{13, 2.5}, std::pair{20, 3.3}}) {
        const std::vector<float> g = GaussianKernel(taps, sigma);
        ASSERT_EQ(g.size(), static_cast<std::size_t>(taps));
        EXPECT_NEAR(std::accumulate(g.begin(), g.end(), 0.0), 1.0, 1e-6);
        for (int k = 0; k < taps; ++k) {
            EXPECT_FLOAT_EQ(g[k], g[taps - 1 - k]);
        }
    }
}

TEST(FeatureRoutinesTest, ResizeAreaKeepsAConstantWindowConstantWhenShrinkingOrEnlarging) {
    // Against the patch side of 21, a side of 8 enlarges, 21 keeps the size, and 25 and 47 shrink
    // by ratios that are not whole. The value stays 137 only if the weights of the source pixels
    // add up to one for each patch pixel.
    for (int side : {8, 21, 25, 47}) {
        std::vector<std::uint8_t> window(static_cast<std::size_t>(side) * side, 137);
        std::uint8_t patch[21 * 21];
        ResizeArea(window.data(), side, patch, 21);
        for (std::uint8_t v : patch) {
            ASSERT_EQ(v, 137) << "side " << side;
        }
    }
}

TEST(FeatureDetectorTest, FourOctavesOfTwoMiddleLayersHaveTheListedSizesAndSteps) {
    // Each entry is (9 + 6 * l) << o: layer 2 of octave 2 gives 21 * 4 = 84. Sizes and sampling
    // steps double together from one octave to the next.
    const int sizes[4][4] = {{9, 15, 21, 27}, {18, 30, 42, 54}, {36, 60, 84, 108}, {72, 120, 168, 216}};
    for (int o = 0; o < 4; ++o) {
        EXPECT_EQ(LayerStep(o), 1 << o);
        for (int l = 0; l < 4; ++l) {
            EXPECT_EQ(LayerSize(o, l), sizes[o][l]);
        }
    }
}

TEST(FeatureDetectorTest, IntegralImageSumsEveryBox) {
    const Picture picture = MatchingTest::SmoothedNoise(17, 11, 7);
    const IntegralImage sums(picture.View());
    // The sums have one row and one column more than the 17 x 11 picture, so a box that starts at
    // row or column 0 needs no special case.
    ASSERT_EQ(sums.rows(), 12);
    ASSERT_EQ(sums.cols(), 18);
    long direct = 0;
    for (int y = 2; y < 9; ++y) {
        for (int x = 3; x < 15; ++x) {
            direct += picture.pixels[y * 17 + x];
        }
    }
    // at(y, x) sums the pixels above row y and left of column x, so the far corner (9, 15) is
    // exclusive and matches the loop bounds. The part above and left of the box is subtracted
    // twice and added back once by at(2, 3).
    const std::uint32_t box = sums.at(2, 3) + sums.at(9, 15) - sums.at(9, 3) - sums.at(2, 15);
    EXPECT_EQ(static_cast<long>(box), direct);
}

TEST(FeatureDetectorTest, UniformPictureGivesNoPoint) {
    const Picture picture = MatchingTest::Uniform(200, 150, 90);
    const FeatureImage features = DetectAndDescribe(picture.View(), kPairkernelPreset);
    EXPECT_EQ(features.size(), 0u);
    EXPECT_TRUE(features.descriptors.empty());
}

TEST(FeatureDetectorTest, TexturedPictureGivesOrderedPointsWithUnitDescriptors) {
    const Picture picture = MatchingTest::SmoothedNoise(240, 180, 12345);
    const FeatureImage features = DetectAndDescribe(picture.View(), kPairkernelPreset);
    // Without a minimum of points the loop below and the order check would pass on an empty
    // result.
    ASSERT_GT(features.size(), 10u);
    ASSERT_EQ(features.descriptors.size(), features.size() * kDescriptorLength);
    for (std::size_t i = 0; i < features.size(); ++i) {
        double square = 0;
        for (int k = 0; k < kDescriptorLength; ++k) {
            square += features.Row(i)[k] * features.Row(i)[k];
        }
        EXPECT_NEAR(std::sqrt(square), 1.0, 1e-5) << "point " << i;
        EXPECT_GE(features.points[i].angle, 0.0f);
        EXPECT_LE(features.points[i].angle, 360.0f);
        EXPECT_GT(features.points[i].size, 0.0f);
    }
    EXPECT_TRUE(std::is_sorted(features.points.begin(), features.points.end(), PrecedesInOrder));
    // Both presets work on the same picture.
    EXPECT_GT(DetectAndDescribe(picture.View(), kLockstepPreset).size(), 0u);
}

TEST(FeatureDetectorTest, EqualPointsOrderByYDescendingThenXAscending) {
    auto point = [](float x, float y) {
        Keypoint p;
        p.x = x;
        p.y = y;
        p.size = 15;
        p.response = 900;
        p.octave = 0;
        return p;
    };
    // Size, response and octave are equal, so only the position decides among these four. The
    // stronger point has the lowest y of all and still comes first, which shows that response
    // outranks position; then follow y 20 with x 3 and 9, and y 10 with x 1 and 5.
    std::vector<Keypoint> points = {point(5, 10), point(3, 20), point(1, 10), point(9, 20)};
    Keypoint stronger = point(50, 1);
    stronger.response = 1000;
    points.push_back(stronger);
    std::stable_sort(points.begin(), points.end(), PrecedesInOrder);
    const std::vector<std::pair<float, float>> expected = {{50, 1}, {3, 20}, {9, 20}, {1, 10}, {5, 10}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(points[i].x, expected[i].first) << i;
        EXPECT_EQ(points[i].y, expected[i].second) << i;
    }
}

TEST(FeatureDescriberTest, PointsWithoutCountedSamplesAreRemovedWithTheirRows) {
    const Picture picture = MatchingTest::SmoothedNoise(120, 90, 99);
    const IntegralImage sums(picture.View());
    Keypoint inside;
    inside.x = 60;
    inside.y = 45;
    inside.size = 15;
    Keypoint outside = inside;
    outside.x = 5000;  // its whole orientation area lies outside the sums
    Keypoint tooLarge = inside;
    tooLarge.size = 900;  // Haar size beyond the picture
    // The points to drop stand before and between the two equal ones, so the survivors and their
    // rows both have to move up. DescribeFeatures shortens the vector it is given, which keeps row
    // i belonging to point i.
    std::vector<Keypoint> points = {outside, inside, tooLarge, inside};
    const std::vector<float> rows = DescribeFeatures(picture.View(), sums, points);
    ASSERT_EQ(points.size(), 2u);
    ASSERT_EQ(rows.size(), 2u * kDescriptorLength);
    EXPECT_EQ(points[0].x, 60);
    // Both survivors are copies of one point, so their rows must agree value for value; a row left
    // behind by a dropped point would differ.
    EXPECT_TRUE(std::equal(rows.begin(), rows.begin() + kDescriptorLength, rows.begin() + kDescriptorLength));
}

TEST(FeatureDescriberTest, WindowSamplesTruncateNearTheEdgeAndClampOutside) {
    const std::uint8_t pixels[] = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    const GrayImage image{pixels, 3, 3};
    Keypoint point;
    point.angle = 0;
    // win 3 around (0.0, 0.0): offsets -1, 0, 1 -> positions -1 (clamped), 0 and 1 (bilinear).
    point.x = 0.0f;
    point.y = 0.0f;
    std::vector<std::uint8_t> window;
    // With angle 0 the window is parallel to the picture. Position -1 clamps to pixel 0 in both
    // directions, so the first two rows and the first two columns of the window repeat.
    SampleWindow(image, point, 3, window);
    const std::uint8_t expected[] = {10, 10, 20, 10, 10, 20, 40, 40, 50};
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(window[k], expected[k]) << k;
    }
    // (-0.5, -0.5) truncates to 0 and takes the bilinear branch with a negative fraction.
    SampleWindow(image, point, 2, window);
    // A fraction of -0.5 weights pixel 0 by 1.5 and pixel 1 by -0.5. The sum is 22.5 - 15 - 30 +
    // 12.5 = -10, which RoundHalfUp turns into -9; the cast to a byte wraps this to 247 and does
    // not clamp it to 0.
    EXPECT_EQ(window[0], static_cast<std::uint8_t>(RoundHalfUp(10 * 1.5 * 1.5 + 20 * -0.5 * 1.5 + 40 * 1.5 * -0.5 + 50 * 0.25)));
}

// A flat patch has no gradients, so the length to normalise by is 0. Dividing by it would give
// NaN, which fails the comparison with 0.
TEST(FeatureDescriberTest, FlatPatchGivesAllZeroDescriptor) {
    std::vector<std::uint8_t> patch(kPatchSide * kPatchSide, 77);
    float descriptor[kDescriptorLength];
    PatchDescriptor(patch.data(), descriptor);
    for (float v : descriptor) {
        EXPECT_EQ(v, 0.0f);
    }
}

}  // namespace
