// Matching and the homography check: ratio test, consensus, fit and eigen-solver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "algorithms/matching/DescriptorMatching.h"
#include "algorithms/matching/FeatureExtraction.h"
#include "algorithms/matching/HomographyEstimation.h"
#include "algorithms/matching/SymmetricEigen.h"
#include "algorithms/matching/tests/MaskDigest.h"
#include "algorithms/matching/tests/SyntheticPicture.h"

namespace {

using namespace Matching;

// A feature set whose descriptors are given rows (each a unit vector along one axis).
FeatureImage AxisFeatures(int index, const std::vector<int>& axes) {
    // Point i sits at (10 + 7i, 20 + 3i), so positions are distinct. Rows on the same axis are at
    // distance 0 and rows on different axes at the square root of 2, which lets a test set
    // descriptor distances exactly. Each axis must be below kDescriptorLength.
    FeatureImage f;
    f.index = index;
    f.width = 100;
    f.height = 100;
    for (std::size_t i = 0; i < axes.size(); ++i) {
        Keypoint p;
        p.x = static_cast<float>(10 + 7 * i);
        p.y = static_cast<float>(20 + 3 * i);
        p.size = 15;
        f.points.push_back(p);
        std::vector<float> row(kDescriptorLength, 0.0f);
        row[axes[i]] = 1.0f;
        f.descriptors.insert(f.descriptors.end(), row.begin(), row.end());
    }
    return f;
}

TEST(DescriptorMatchingTest, NoEntryPassingTheRatioTestGivesNoInliers) {
    // Every query is equally far from both points of the first set.
    FeatureImage first = AxisFeatures(0, {0, 1});
    // Axes 2 to 7 share nothing with axes 0 and 1, so the nearest and second nearest distances are
    // equal and their ratio is 1.
    FeatureImage second = AxisFeatures(1, {2, 3, 4, 5, 6, 7});
    testing::internal::CaptureStdout();
    const MatchSet set = MatchFeatureSets(first, second);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(set.matches.empty());
    EXPECT_EQ(set.inliers, 0);
    // With no matches the consensus step gets too few pairs, so its refusal must be the first
    // thing printed, ahead of the zero homography.
    EXPECT_EQ(out.find("ransac point input num <= 4, return false.\n"), 0u);
    EXPECT_NE(out.find("\nH:\nH: 0.000000\n "), std::string::npos);
    for (double h : set.homography) {
        EXPECT_EQ(h, 0.0);
    }
}

// Both crops come from one noise picture, the second starting 12 pixels further right and 8
// further down. A detail at (100, 50) in the first is therefore at (88, 42) in the second, which
// makes the true homography a pure shift.
TEST(DescriptorMatchingTest, ShiftedCopyGivesTheShiftAndARepeatableMask) {
    const MatchingTest::Picture big = MatchingTest::SmoothedNoise(280, 220, 12345);
    const MatchingTest::Picture a = MatchingTest::Crop(big, 0, 0, 240, 180);
    const MatchingTest::Picture b = MatchingTest::Crop(big, 12, 8, 240, 180);
    FeatureImage fa = DetectAndDescribe(a.View(), kPairkernelPreset, 0);
    FeatureImage fb = DetectAndDescribe(b.View(), kPairkernelPreset, 1);
    testing::internal::CaptureStdout();
    const MatchSet set = MatchFeatureSets(fa, fb);
    const MatchSet again = MatchFeatureSets(fa, fb);
    testing::internal::GetCapturedStdout();
    // An assertion that stops the test, because the homography checks below mean little without
    // enough inliers.
    ASSERT_GE(set.inliers, 6);
    // Centred coordinates of the same size: x' = x - 12, y' = y - 8.
    const Homography& h = set.homography;
    EXPECT_NEAR(h[0], 1.0, 1e-3);
    EXPECT_NEAR(h[1], 0.0, 1e-3);
    EXPECT_NEAR(h[2], -12.0, 0.05);
    EXPECT_NEAR(h[3], 0.0, 1e-3);
    EXPECT_NEAR(h[4], 1.0, 1e-3);
    EXPECT_NEAR(h[5], -8.0, 0.05);
    EXPECT_EQ(h[8], 1.0);
    for (std::size_t k = 0; k < set.matches.size(); ++k) {
        if (set.mask[k] != 0) {
            const Keypoint& pa = fa.points[set.matches[k].first];
            const Keypoint& pb = fb.points[set.matches[k].second];
            EXPECT_NEAR(pa.x - pb.x, 12.0, 3.0);
            EXPECT_NEAR(pa.y - pb.y, 8.0, 3.0);
        }
    }
    // Compared exactly, without tolerance: matching the same features twice in one process has to
    // give identical results, including any random sampling.
    EXPECT_EQ(again.mask, set.mask);
    EXPECT_EQ(again.inliers, set.inliers);
    EXPECT_EQ(again.homography, set.homography);
}

// Compares the digest computed here with the one printed by a separate program, run twice, so a
// result that depends on the state of one process would show up.
TEST(DescriptorMatchingTest, MaskRepeatsAcrossTwoProcesses) {
    testing::internal::CaptureStdout();
    const std::string here = MatchingTest::MaskDigestOfStandardPair();
    testing::internal::GetCapturedStdout();
    // Without this, an empty digest here would equal the empty output of a child that failed to
    // start, and the test would pass.
    ASSERT_FALSE(here.empty());
    for (int run = 0; run < 2; ++run) {
        // popen's stream has to be closed with pclose, which also waits for the child, hence the
        // custom deleter.
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(MASK_DIGEST_PATH " 2>/dev/null", "r"), ::pclose);
        ASSERT_NE(pipe, nullptr);
        // The digest is the last line; the homographies printed before it are passed over.
        std::string output;
        char chunk[4096];
        std::size_t got;
        while ((got = std::fread(chunk, 1, sizeof(chunk), pipe.get())) > 0) {
            output.append(chunk, got);
        }
        // Trailing newlines go first, otherwise the text after the last newline would be empty. If
        // the digest is the sole line, rfind returns npos, npos + 1 wraps to 0 and the whole
        // output is compared.
        while (!output.empty() && output.back() == '\n') {
            output.pop_back();
        }
        EXPECT_EQ(output.substr(output.rfind('\n') + 1), here) << "run " << run;
    }
}

TEST(HomographyEstimationTest, FourPairsOrFewerFindNothing) {
    // The corners of a square would determine a homography, so it is the count alone that makes
    // the search refuse them.
    const std::vector<Point2f> source = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    testing::internal::CaptureStdout();
    const ConsensusResult result = FindHomography(source, source, 3.0, 0.995, 20000);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ransac point input num <= 4, return false.\n");
    EXPECT_FALSE(result.found);
    EXPECT_EQ(result.mask, std::vector<std::uint8_t>(4, 0));
}

TEST(HomographyEstimationTest, FitRecoversAPerspectiveMapAndRejectsCollinearPoints) {
    // The last element is 1, which fixes the scale that a homography otherwise leaves open and
    // lets the fit be compared element by element.
    const Homography truth = {1.2, 0.1, 5, -0.05, 0.9, -3, 0.001, -0.002, 1};
    std::vector<Point2f> source;
    std::vector<Point2f> destination;
    for (float x : {-40.0f, -10.0f, 15.0f, 50.0f}) {
        for (float y : {-30.0f, 0.0f, 25.0f}) {
            // Over this grid the divisor stays between 0.91 (x = -40, y = 25) and 1.11 (x = 50, y
            // = -30), so no point comes near a division by zero.
            const double w = truth[6] * x + truth[7] * y + 1;
            source.push_back({x, y});
            destination.push_back({static_cast<float>((truth[0] * x + truth[1] * y + truth[2]) / w),
                                   static_cast<float>((truth[3] * x + truth[4] * y + truth[5]) / w)});
        }
    }
    const auto fitted = FitHomography(source.data(), destination.data(), static_cast<int>(source.size()));
    ASSERT_TRUE(fitted.has_value());
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR((*fitted)[i], truth[i], 1e-4) << i;
    }
    // Four points on the x axis leave the map undetermined, so the fit must return nothing instead
    // of one of many solutions.
    const std::vector<Point2f> line = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    EXPECT_FALSE(FitHomography(line.data(), line.data(), 4).has_value());
}

TEST(HomographyEstimationTest, ConsensusSeparatesOutliersAndRepeats) {
    std::vector<Point2f> source;
    std::vector<Point2f> destination;
    for (int k = 0; k < 40; ++k) {
        // The multipliers scatter the points without a random generator: 101 and 89 are primes
        // above 40, so no x and no y repeats. x stays within -50..50 and y within -44..44.
        const float x = static_cast<float>((k * 37) % 101 - 50);
        const float y = static_cast<float>((k * 53) % 89 - 44);
        source.push_back({x, y});
        // Every fifth pair, 8 of 40, is displaced by a further (40, -25), about 47 units against a
        // threshold of 3. The outliers share one shift and so agree with each other; the 32 true
        // pairs must win by number.
        const bool outlier = k % 5 == 0;
        destination.push_back({x + 7 + (outlier ? 40.0f : 0.0f), y - 2 + (outlier ? -25.0f : 0.0f)});
    }
    testing::internal::CaptureStdout();
    const ConsensusResult first = FindHomography(source, destination, 3.0, 0.995, 20000);
    const ConsensusResult second = FindHomography(source, destination, 3.0, 0.995, 20000);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(first.found);
    for (int k = 0; k < 40; ++k) {
        EXPECT_EQ(first.mask[k], k % 5 == 0 ? 0 : 1) << k;
    }
    EXPECT_EQ(first.mask, second.mask);
    EXPECT_EQ(first.homography, second.homography);
}

// Points on one line fit no plane map, whatever the line's slope: every sample has three collinear
// points and is passed by.
TEST(HomographyEstimationTest, PointsOnOneLineFindNothing) {
    const struct {
        const char* name;
        double slope;
        double offset;
    } lines[] = {
        {"y = x / 2", 0.5, 0},
        {"y = -3x + 700", -3, 700},
        {"y = 0.37x + 12.5", 0.37, 12.5},
        {"y = 5", 0, 5},
    };
    for (const auto& line : lines) {
        std::vector<Point2f> source;
        std::vector<Point2f> destination;
        for (int k = 0; k < 50; ++k) {
            const float x = static_cast<float>(3 + 7 * k);
            // Rounding to float moves some points slightly off the line, as with 0.37 * 3 + 12.5 =
            // 13.61, so the collinearity test has to tolerate such errors.
            const float y = static_cast<float>(line.slope * x + line.offset);
            source.push_back({x, y});
            // An exact shift, so the pairs agree perfectly and only the collinear layout can be
            // the reason that nothing is found.
            destination.push_back({x + 11, y - 4});
        }
        const ConsensusResult result = FindHomography(source, destination, 3.0, 0.995, 20000, true);
        EXPECT_FALSE(result.found) << line.name;
        EXPECT_EQ(result.mask, std::vector<std::uint8_t>(50, 0)) << line.name;
    }
}

// The 1/16 is (1 - 0.5) to the fourth power, the chance that a sample of four pairs holds inliers
// only. The result is the number of samples needed to draw one such sample with 99.5 percent
// confidence.
TEST(HomographyEstimationTest, UpdateIterationsFollowsTheOutlierRatio) {
    EXPECT_EQ(UpdateIterations(0.995, 0.0, 20000), 0);      // every pair an inlier: done
    EXPECT_EQ(UpdateIterations(0.995, 0.5, 20000), 82);     // log(0.005) / log(1 - 1/16) = 82.1
    EXPECT_EQ(UpdateIterations(0.995, 1.0, 20000), 20000);  // nothing to learn
    EXPECT_EQ(UpdateIterations(0.995, 0.5, 50), 50);        // never above the bound
}

TEST(SymmetricEigenTest, DecomposesASymmetricMatrix) {
    const int n = 4;
    const std::vector<double> a = {4, 1, -2, 2, 1, 2, 0, 1, -2, 0, 3, -2, 2, 1, -2, -1};
    std::vector<double> values;
    std::vector<double> vectors;
    // The solver takes the matrix by value and rotates its own copy, so the checks below can still
    // use the original.
    SymmetricEigen(a, n, values, vectors);
    for (int i = 0; i + 1 < n; ++i) {
        EXPECT_GE(values[i], values[i + 1]);
    }
    for (int e = 0; e < n; ++e) {
        for (int r = 0; r < n; ++r) {
            double av = 0;
            for (int c = 0; c < n; ++c) {
                // Eigenvectors are rows, so vector e starts at e * n. Testing A v = value * v
                // accepts either sign of v, which the decomposition leaves open.
                av += a[r * n + c] * vectors[e * n + c];
            }
            EXPECT_NEAR(av, values[e] * vectors[e * n + r], 1e-9) << "eigenpair " << e;
        }
    }
}

}  // namespace
