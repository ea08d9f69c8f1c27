/*
 * Checks the linkage between a fixed master camera and a slave that turns: storing point pairs
 * with the slave's pan and tilt, choosing which parameters each stage may move, fitting, and
 * pointing the slave from a master region. Pairs have to be stored before a fit, and the fitted
 * global pose and cameras are then used for pointing. Known rotations supply the expected values,
 * and the last tests cover world coordinates in place of master pixels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "algorithms/masterslave/LinkageModel.h"

namespace Lockstep {
namespace {

constexpr double kPi = std::numbers::pi;

class LinkageModelTest : public ::testing::Test {
protected:
    // A single view with equal cameras on both sides, rebuilt for each test so that one fit cannot
    // affect the next.
    void SetUp() override { BuildMasterModel(model_, 1, 20, 1920, 1080, 1000, 1920, 1080, 1000); }
    void TearDown() override { DestroyMasterModel(model_); }

    // The slots freed in a stage, as (slot, parameter) in slot order.
    std::vector<std::pair<int, int>> Freed(int stage) const {
        std::vector<std::pair<int, int>> freed;
        for (int s = 0; s < kViewSlots; ++s) {
            // Parameter numbers start at 1, so a value that is not positive marks a slot held
            // fixed.
            if (model_.views[0].index[stage][s] > 0) {
                freed.push_back({s, model_.views[0].index[stage][s]});
            }
        }
        return freed;
    }

    MasterModel model_;
};

using Slots = std::vector<std::pair<int, int>>;

TEST_F(LinkageModelTest, FitFlagsFreeTheListedParametersPerStage) {
    // A slot keeps its number whichever others are free: slot 16 is parameter 6 even in a stage
    // that frees nothing before it.
    const Slots quaternion{{16, 6}, {17, 7}, {18, 8}, {19, 9}};
    struct Case {
        int flags;
        Slots stage0, stage1, stage2;
    };
    const Slots withFocalsAndCentre{{0, 1}, {10, 2}, {11, 3}, {12, 4}, {16, 6}, {17, 7}, {18, 8}, {19, 9}};
    // Stage 0 frees only slots 16 to 19 in each row; the flags act from stage 1 on. With 16, slots
    // 0 and 10 to 12 join. With 12, only slot 13 joins, and not before stage 2. With 0, slots 0
    // and 10 come first and 13 a stage later. With 3, slot 11 comes along and 13 stays fixed.
    const Case cases[] = {
        {16, quaternion, withFocalsAndCentre, withFocalsAndCentre},
        {12, quaternion, quaternion, {{13, 5}, {16, 6}, {17, 7}, {18, 8}, {19, 9}}},
        {0, quaternion, {{0, 1}, {10, 2}, {16, 6}, {17, 7}, {18, 8}, {19, 9}},
         {{0, 1}, {10, 2}, {13, 5}, {16, 6}, {17, 7}, {18, 8}, {19, 9}}},
        {1 | 2, quaternion, {{0, 1}, {10, 2}, {11, 3}, {16, 6}, {17, 7}, {18, 8}, {19, 9}},
         {{0, 1}, {10, 2}, {11, 3}, {16, 6}, {17, 7}, {18, 8}, {19, 9}}},
    };
    for (const Case& c : cases) {
        // The rows share one model, so each call must also clear what the row before it freed:
        // slots 11 and 12 are free after flags 16 and must be fixed again for 12.
        AssignFitParameters(model_, c.flags);
        EXPECT_EQ(Freed(0), c.stage0) << c.flags;
        EXPECT_EQ(Freed(1), c.stage1) << c.flags;
        EXPECT_EQ(Freed(2), c.stage2) << c.flags;
    }
}

TEST_F(LinkageModelTest, StoringAtPanAndTiltZeroGivesTheIdentityAndOtherAnglesTheirRotation) {
    const std::int32_t mx[2] = {10, 20}, my[2] = {30, 40}, sx[2] = {50, 60}, sy[2] = {70, 80};
    StoreViewPairs(model_, 0, mx, my, sx, sy, 2, 0, 0);
    const Pose& pose = model_.viewPoses[0];
    EXPECT_EQ(pose.qx, 0);
    EXPECT_EQ(pose.qy, 0);
    EXPECT_EQ(pose.qz, 0);
    EXPECT_EQ(pose.qw, 1);
    EXPECT_EQ(model_.views[0].pairCount, 2);
    // The sides are crossed: pointsA takes the slave pixels and pointsB the master pixels, though
    // the master arrays are passed first.
    EXPECT_EQ(model_.views[0].pointsA[1].u, 60);
    EXPECT_EQ(model_.views[0].pointsB[1].v, 40);

    // Storing into the same view again replaces its pairs and pose; the count is still 2 at the
    // end, not 4. The pose is pan composed with tilt, in that order.
    StoreViewPairs(model_, 0, mx, my, sx, sy, 2, 0.7, -0.3);
    const Pose expected = PoseCompose(PanRotation(0.7), TiltRotation(-0.3));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(model_.viewPoses[0].r[i][j], expected.r[i][j], 1e-12);
    EXPECT_EQ(model_.viewPoses[0].pan, 0.7);
    EXPECT_EQ(model_.viewPoses[0].tilt, -0.3);
    // Outside the views nothing is stored.
    StoreViewPairs(model_, 1, mx, my, sx, sy, 1, 0, 0);
    StoreViewPairs(model_, -1, mx, my, sx, sy, 1, 0, 0);
    EXPECT_EQ(model_.views[0].pairCount, 2);
}

TEST_F(LinkageModelTest, HundredViewsOrMoreLeaveTheModelWithoutViews) {
    MasterModel big;
    // A count of 100 is refused by leaving the view list empty, but the cameras are still built.
    BuildMasterModel(big, 100, 20, 1920, 1080, 1000, 1920, 1080, 1000);
    EXPECT_EQ(big.viewCount, 0);
    EXPECT_TRUE(big.views.empty());
    EXPECT_NE(big.masterCamera.unproject, nullptr);
}

// Master pixels on a grid, their rays turned by a known rotation and seen by the slave camera.
TEST_F(LinkageModelTest, FitRecoversAKnownRotationAndKeepsTheStoredPoints) {
    const Pose truth = PoseCompose(PanRotation(0.12), TiltRotation(-0.07));
    std::vector<std::int32_t> mx, my, sx, sy;
    for (int gy = 0; gy < 4; ++gy) {
        // The grid spans 300 to 1620 across and 200 to 890 down, which spreads the rays widely
        // enough to tell a rotation from a change of focal.
        for (int gx = 0; gx < 5; ++gx) {
            ImagePoint p;
            p.u = 300 + gx * 330;
            p.v = 200 + gy * 230;
            const Ray c = model_.masterCamera.unproject(model_.masterCamera, p);
            const ImagePoint s = model_.slaveCamera.project(model_.slaveCamera, PoseRotate(truth, c));
            // A projection that fails is marked by -1, and such a point must not enter the pairs.
            ASSERT_GT(s.u, 0);
            mx.push_back(static_cast<std::int32_t>(p.u));
            my.push_back(static_cast<std::int32_t>(p.v));
            // Rounding moves each slave pixel by up to half a pixel, so the fit cannot be exact;
            // the limits on pose and focal below leave room for this.
            sx.push_back(static_cast<std::int32_t>(std::lround(s.u)));
            sy.push_back(static_cast<std::int32_t>(std::lround(s.v)));
        }
    }
    // Pan and tilt of 0 make the view's own pose the identity, which leaves the whole known
    // rotation to the global pose.
    StoreViewPairs(model_, 0, mx.data(), my.data(), sx.data(), sy.data(), 20, 0, 0);
    const std::vector<ImagePoint> beforeA = model_.views[0].pointsA;
    const std::vector<ImagePoint> beforeB = model_.views[0].pointsB;

    FitLinkage(model_, 40, 16);
    EXPECT_EQ(model_.fit.failed, 0);
    // Each pair adds three rows and the view two more, so 20 pairs give 62.
    EXPECT_EQ(model_.fit.residualCount, 3 * 20 + 2);
    EXPECT_LT(model_.fit.bestCost, 1.0);
    // The global pose carries master rays to the slave: R_view^-1 ... here R_view is the identity.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(model_.globalPose.r[i][j], truth.r[i][j], 2e-3) << i << j;
    EXPECT_NEAR(model_.masterCamera.focal, 1000, 20);
    ASSERT_EQ(model_.views[0].pointsA.size(), beforeA.size());
    // Compared byte by byte, so a fit that leaves working values in any member of the stored
    // points is noticed too.
    EXPECT_EQ(std::memcmp(model_.views[0].pointsA.data(), beforeA.data(), beforeA.size() * sizeof(ImagePoint)), 0);
    EXPECT_EQ(std::memcmp(model_.views[0].pointsB.data(), beforeB.data(), beforeB.size() * sizeof(ImagePoint)), 0);

    // The centre of the master picture then points the slave where the rotation sends it.
    const int x[2] = {960, 960};
    const int y[2] = {540, 540};
    double pan = 0, tilt = 0, zoom = -1;
    // Both corners are the same pixel, so the region has no size to derive a zoom from, and zoom
    // keeps the value it came in with.
    MasterRegionToSlave(model_, x, y, &pan, &tilt, &zoom, 1.0);
    EXPECT_EQ(zoom, -1);
    Ray axis = PoseRotate(truth, RayUnit(Ray{0, 0, 0, 0, 1, 0, 0}));
    RaySetAngles(axis);
    // Pan is pi / 2 - alpha, so +z gives 0. Adding a full turn before the remainder keeps the
    // result from going negative: alpha = 3 pi / 2 gives -pi, which becomes pi.
    EXPECT_NEAR(pan, std::fmod(kPi / 2 - axis.alpha + 2 * kPi, 2 * kPi), 5e-3);
}

TEST_F(LinkageModelTest, ViewWithoutPairsGivesOnlyItsConstraintRows) {
    FitLinkage(model_, 3, 16);
    EXPECT_EQ(model_.fit.residualCount, 2);
    EXPECT_EQ(model_.fit.failed, 0);
    // Without pairs nothing pulls on the parameters, so the start values must survive exactly and
    // the fit still counts as done.
    EXPECT_EQ(model_.masterCamera.focal, 1000);
    EXPECT_EQ(model_.globalPose.qw, 1);
}

TEST_F(LinkageModelTest, CameraWithoutRoutinesFailsTheFitInsteadOfCallingThem) {
    // All sizes are below the limit of 10, so this camera has null routines. The fit must report
    // failure, and pointing must leave its outputs at -1.
    model_.masterCamera = CreateSphereCamera(5, 5, 5);
    FitLinkage(model_, 3, 16);
    EXPECT_EQ(model_.fit.failed, 1);
    const int x[2] = {1, 5};
    const int y[2] = {1, 5};
    double pan = -1, tilt = -1, zoom = -1;
    MasterRegionToSlave(model_, x, y, &pan, &tilt, &zoom, 1.0);
    EXPECT_EQ(pan, -1);
}

TEST_F(LinkageModelTest, PointPairsNeedAPositionMode) {
    const double X[1] = {1}, Y[1] = {2}, Z[1] = {3};
    const std::int32_t u[1] = {4}, v[1] = {5};
    GeoReference ref;
    ref.mode = 0;
    // With mode 0 the pairs are refused before anything is stored in the view.
    EXPECT_EQ(LoadPointPairs(model_, X, Y, Z, u, v, 1, ref), -19);
    EXPECT_EQ(model_.views[0].pairCount, 0);
    ref.mode = 1;
    ref.offsetX = 10;
    EXPECT_EQ(LoadPointPairs(model_, X, Y, Z, u, v, 1, ref), 0);
    EXPECT_EQ(model_.views[0].pairCount, 1);
    // The offset is added to the pixel on loading, 4 + 10 = 14. Here pointsA holds the pixel and
    // pointsB the world point.
    EXPECT_EQ(model_.views[0].pointsA[0].u, 14);
    EXPECT_EQ(model_.views[0].pointsB[0].pointZ, 3);
}

TEST_F(LinkageModelTest, GeoPointsRoundTripThroughAPanoramaSlave) {
    GeoReference ref;
    ref.mode = 1;
    ref.x = 100;
    ref.y = 200;
    ref.z = 10;
    ref.radius = 500;
    ConfigureGeo(model_, ref);
    // The width is twice 1570, which is pi * 500 cut to whole pixels.
    EXPECT_EQ(model_.slaveCamera.width, 3140);
    std::int32_t u = 0, v = 0;
    PointToSlavePixel(model_, 150, 260, 0, &u, &v, ref);
    double X = 0, Y = 0;
    SlavePixelToGround(model_, &X, &Y, 0, u, v, ref);
    // The pixel is a whole number, so the way back is coarse. One pixel is about 0.002 radian;
    // from a height of 10, at a ground distance of about 78, that shifts the point by roughly 1.2
    // units.
    EXPECT_NEAR(X, 150, 5);
    EXPECT_NEAR(Y, 260, 5);
}

}  // namespace
}  // namespace Lockstep
