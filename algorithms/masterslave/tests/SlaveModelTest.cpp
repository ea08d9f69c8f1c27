/*
 * Checks the slave camera's geometry: zoom to field of view, pixels carried between pan, tilt and
 * zoom positions, region centring, ground distance and the batch forms. Each test calls Build
 * first, because the routines read the model it fills. The model also carries state between calls,
 * such as the current zoom. Failures show as -1 or as marks in the outputs, so many outputs start
 * with a value that the call must replace.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "algorithms/masterslave/SlaveModel.h"

namespace Lockstep {
namespace {

constexpr double kPi = std::numbers::pi;

class SlaveModelTest : public ::testing::Test {
protected:
    // Only the length of keys is passed on, so values must be equally long. Without arguments the
    // count is 0 and the model has no zoom table.
    void Build(const std::vector<double>& keys = {}, const std::vector<double>& values = {}) {
        BuildSlaveModel(model_, camera_, 1, 1920, 1080, 1000, keys.data(), values.data(), static_cast<int>(keys.size()));
    }
    SlaveModel model_;
    CameraModel camera_;
};

TEST_F(SlaveModelTest, FieldOfViewTable) {
    Build();
    // Without a table the zoom is taken as the field of view itself. Zero is raised to a small
    // minimum, 0.01 degrees in radians.
    EXPECT_DOUBLE_EQ(FovLookup(model_, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(FovLookup(model_, 0), 0.00017453292519943296);
    // Keys given out of order are sorted with their values first.
    Build({2, 1}, {0.5, 1.0});
    struct Case {
        double zoom, fov;
    };
    // Between the keys the value is interpolated: 1.5 lies halfway between 1.0 and 0.5, giving
    // 0.75. Outside them the expected numbers equal the end value times zoom over end key: 0.5 * 4
    // / 2 = 1.0 and 1.0 * 0.5 / 1 = 0.5.
    for (const Case c : {Case{1.5, 0.75}, Case{4, 1.0}, Case{0.5, 0.5}, Case{1, 1.0}, Case{2, 0.5}}) {
        EXPECT_DOUBLE_EQ(FovLookup(model_, c.zoom), c.fov) << c.zoom;
    }
    EXPECT_EQ(model_.zoomKeys[0], 1);
    EXPECT_EQ(model_.zoomValues[0], 1.0);
}

TEST_F(SlaveModelTest, CreationSetsTheStartingZoom) {
    Build();
    // The horizontal field of view for 1920 pixels at focal length 1000, about 1.53 radians.
    EXPECT_DOUBLE_EQ(model_.zoom, 2 * std::atan(1920.0 / 2000.0));
    EXPECT_EQ(model_.centreX, 960);
    CameraModel fisheye;
    SlaveModel other;
    const double keys[1] = {1};
    BuildSlaveModel(other, fisheye, 2, 800, 600, 300, keys, keys, 1);
    // Kind 2 ignores the table it is handed, and its starting zoom is width times focal length,
    // 240000 here.
    EXPECT_EQ(other.zoomCount, 0);
    EXPECT_DOUBLE_EQ(other.zoom, 800 * 300.0);
}

TEST_F(SlaveModelTest, SamePointTwiceIsAFullTurnAndNoTilt) {
    Build();
    const int x[2] = {700, 700};
    const int y[2] = {300, 300};
    double dPan = 0, dTilt = 1;
    EXPECT_EQ(PanTiltBetween(model_, 1.0, x, y, 0.4, 0.2, &dPan, &dTilt), 0);
    // A pan difference of zero comes back as a full turn, so callers have to accept 2 pi as no
    // movement.
    EXPECT_DOUBLE_EQ(dPan, 2 * kPi);
    EXPECT_DOUBLE_EQ(dTilt, 0);
}

TEST_F(SlaveModelTest, TransferBetweenEqualPositionsKeepsThePixel) {
    Build();
    // Index 0 is the source position and index 1 the target; the call reads xs[0] and ys[0] and
    // writes xs[1] and ys[1].
    const double pans[2] = {0.3, 0.3}, tilts[2] = {0.1, 0.1}, zooms[2] = {1.0, 1.0};
    double xs[2] = {100, 0}, ys[2] = {200, 0};
    EXPECT_EQ(TransferPixel(model_, pans, tilts, zooms, xs, ys), 0);
    EXPECT_NEAR(xs[1], 100, 1e-9);
    EXPECT_NEAR(ys[1], 200, 1e-9);
    // Turned half way round, the same world ray is behind the camera.
    const double away[2] = {0.3, 0.3 + kPi};
    EXPECT_EQ(TransferPixel(model_, away, tilts, zooms, xs, ys), -1);
    EXPECT_EQ(xs[1], -1);
    EXPECT_EQ(ys[1], -1);
}

TEST_F(SlaveModelTest, RegionWithoutWidthKeepsThePreviousZoom) {
    Build();
    // The corners run from right to left, and the zoom must still come out positive.
    const int x[2] = {1000, 800};
    const int y[2] = {400, 600};
    double pan = 0, tilt = 0, zoom = 0;
    EXPECT_EQ(LocateRegion(model_, 1.0, x, y, 0, 0, &pan, &tilt, &zoom, 1.0), 0);
    EXPECT_GT(zoom, 0);
    const double previous = zoom;
    const int flat[2] = {500, 500};
    // The region has no width to derive a zoom from, so the marker -5 must be replaced by the zoom
    // of the call before.
    double zoomAgain = -5;
    EXPECT_EQ(LocateRegion(model_, 1.0, flat, y, 0, 0, &pan, &tilt, &zoomAgain, 1.0), 0);
    EXPECT_EQ(zoomAgain, previous);
    // The centre of the picture at pan 0 and tilt 0 looks along +z: pan 0, tilt 0.
    const int cx[2] = {960, 960};
    const int cy[2] = {540, 540};
    EXPECT_EQ(LocateRegion(model_, 1.0, cx, cy, 0, 0, &pan, &tilt, &zoomAgain, 1.0), 0);
    EXPECT_NEAR(pan, 0, 1e-12);
    EXPECT_NEAR(tilt, 0, 1e-12);
}

TEST_F(SlaveModelTest, GroundDistanceRefusesTheAxisAndRectanglesKeepTheirSentinels) {
    Build();
    model_.zoom = 1.0;
    double distance = 0;
    // Looking along the polar axis (+y) at tilt pi/2 from the picture centre.
    EXPECT_EQ(GroundDistance(model_, 0, kPi / 2, 960, 540, 10, &distance), -1);
    EXPECT_EQ(distance, -1);
    EXPECT_EQ(GroundDistance(model_, 0, 0, 960, 540, 10, &distance), 0);
    EXPECT_NEAR(distance, 10, 1e-9);

    RectangleBatch batch{};
    batch.count = 2;
    batch.cornerOne[0][0] = 100, batch.cornerOne[0][1] = 100, batch.cornerTwo[0][0] = 300, batch.cornerTwo[0][1] = 200;
    batch.cornerOne[1][0] = 100, batch.cornerOne[1][1] = 100, batch.cornerTwo[1][0] = 300, batch.cornerTwo[1][1] = 200;
    batch.pan[0] = batch.targetPan = 0.2;
    // The first rectangle keeps its pan and returns unchanged to within a pixel. The second is
    // half a turn away and cannot be seen from the target.
    batch.pan[1] = 0.2 + kPi;
    batch.zoom[0] = batch.zoom[1] = batch.targetZoom = 1.0;
    // The batch reports success although one rectangle failed, so callers must look for -1 in each
    // result.
    EXPECT_EQ(TransferRectangles(model_, batch), 0);
    EXPECT_NEAR(batch.leftTop[0][0], 100, 1);
    EXPECT_NEAR(batch.rightBottom[0][0], 300, 1);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(batch.leftTop[1][k], -1);
        EXPECT_EQ(batch.rightBottom[1][k], -1);
    }
}

TEST_F(SlaveModelTest, PointsThatCannotBeTransferredAreMarkedBySide) {
    Build();
    std::int32_t xs[2] = {100, 900}, ys[2] = {100, 500};
    std::int32_t ox[2] = {}, oy[2] = {}, status[2] = {};
    PointBatch batch{};
    batch.sourceX[0] = xs;
    batch.sourceY[0] = ys;
    batch.outX[0] = ox;
    batch.outY[0] = oy;
    batch.status[0] = status;
    batch.sourceCount = 1;
    batch.pointsPerSource = 2;
    batch.pan[0] = 0;
    batch.targetPan = kPi;
    batch.zoom[0] = batch.targetZoom = 1.0;
    // Here too the return value is 0 with every point failed; status holds the outcome for each
    // point.
    EXPECT_EQ(TransferPoints(model_, batch), 0);
    EXPECT_EQ(status[0], -1);
    EXPECT_EQ(status[1], -1);
    EXPECT_EQ(ox[0], kFarLow);
    // Both coordinates of (900, 500) are below the picture centre (960, 540), yet the mark is the
    // high one, so it does not tell the side of that centre.
    EXPECT_EQ(ox[1], kFarHigh);
    EXPECT_EQ(oy[0], kFarLow);
    EXPECT_EQ(oy[1], kFarHigh);
}

}  // namespace
}  // namespace Lockstep
