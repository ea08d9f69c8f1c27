// The radar geometry: points moved between picture sizes, the sector's edges and the direction read
// back from its start edge, the axis points either side of a segment, scale and radius.
#include "media/analytics/radar/RadarGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using Avcore::wpPoint;

// A source side of 0 on either axis gives the origin for both coordinates. Equal sizes show the
// rounding to whole pixels: 10.4 becomes 10 and 10.6 becomes 11, yet -0.7 becomes 0 and not -1.
TEST(RadarGeometryTest, ScalePointBetweenSizes) {
    struct Case {
        wpPoint point;
        int sourceWidth, sourceHeight, targetWidth, targetHeight;
        wpPoint expected;
    };
    const Case cases[] = {
        {{10.4f, 10.6f}, 0, 100, 100, 100, {0, 0}},
        {{10.4f, 10.6f}, 100, 0, 100, 100, {0, 0}},
        {{10.4f, 10.6f}, 100, 100, 100, 100, {10, 11}},
        {{-0.7f, 0}, 100, 100, 100, 100, {0, 0}},
        {{1920, 1080}, 1920, 1080, 8192, 8192, {8192, 8192}},
        {{960, 540}, 1920, 1080, 8192, 8192, {4096, 4096}},
        {{8192, 4096}, 8192, 8192, 1920, 1080, {1920, 540}},
    };
    for (const Case& c : cases) {
        const wpPoint got = Avcore::ScalePointBetweenSizes(c.point, c.sourceWidth, c.sourceHeight, c.targetWidth,
                                                           c.targetHeight);
        // The results are whole numbers, so they are compared exactly; the streamed values tell
        // which row failed.
        EXPECT_EQ(got.x, c.expected.x) << c.point.x << " " << c.sourceWidth;
        EXPECT_EQ(got.y, c.expected.y) << c.point.y << " " << c.sourceHeight;
    }
}

// Angles grow clockwise on screen because y grows downward, so 270 points up. The start edge is
// 270 - 90 / 2 = 225 degrees, where both cosine and sine are -0.7071, and 50 times that is the
// offset -35.355.
TEST(RadarGeometryTest, SectorEdgesLieAtHalfTheAngleEitherSideOfTheDirection) {
    const wpPoint radar{100, 100};
    const wpPoint start = Avcore::RadarSectorStartPoint(50, 270, 90, radar);  // edge at 225 degrees
    const wpPoint end = Avcore::RadarSectorEndPoint(50, 270, 90, radar);      // edge at 315 degrees
    EXPECT_NEAR(start.x, 100 - 35.355, 0.01);
    EXPECT_NEAR(start.y, 100 - 35.355, 0.01);
    EXPECT_NEAR(end.x, 100 + 35.355, 0.01);
    EXPECT_NEAR(end.y, 100 - 35.355, 0.01);
}

// The direction is the angle from the radar to the start point plus half the sector angle, and a
// turn is taken off only when the sum passes 360: 270 + 90 stays 360, while 270 + 100 becomes 10.
TEST(RadarGeometryTest, RadarDirectionFromStart) {
    const wpPoint radar{500, 500};
    struct Case {
        double angle;
        wpPoint start;
        double expected;
    };
    const Case cases[] = {
        {60, {500, 400}, 300},     // straight above: 270 + 30
        {100, {500, 400}, 320},    // 270 + 50
        {180, {500, 400}, 360},    // exactly 360 stays
        {200, {500, 400}, 10},     // 370 wraps once
        {60, {600, 500}, 30},      // straight right: angle / 2
        {60, {500, 600}, 120},     // straight below: 90 + 30
        {0, {400, 500}, 180},      // straight left
    };
    for (const Case& c : cases) {
        const double got = Avcore::RadarDirectionFromStart(c.angle, c.start, radar);
        EXPECT_NEAR(got, c.expected, 1e-3) << c.angle << " " << c.start.x << "," << c.start.y;
        // The tolerance above would let 360.0005 pass for 360; this bound does not.
        EXPECT_LE(got, 360.0);
    }
}

TEST(RadarGeometryTest, DirectionFromStartInvertsTheStartPoint) {
    const wpPoint radar{960, 540};
    // Directions near 0 and 360 make the edge cross the zero angle: direction 10 with angle 30
    // starts at -5, read back as 355, and 355 + 15 = 370 wraps to 10 again.
    for (double direction : {10.0, 45.0, 135.0, 200.0, 270.0, 315.0, 350.0}) {
        for (double angle : {30.0, 99.0}) {
            const wpPoint start = Avcore::RadarSectorStartPoint(400, direction, angle, radar);
            double got = Avcore::RadarDirectionFromStart(angle, start, radar);
            // Pixel truncation of the start point moves the result by less than a degree at 400 px.
            double delta = std::fabs(got - direction);
            // Takes the shorter way round the circle, so a raw difference of 359.8 counts as 0.2.
            delta = std::min(delta, 360 - delta);
            EXPECT_LT(delta, 0.5) << direction << " " << angle << " got " << got;
        }
    }
}

TEST(RadarGeometryTest, PerpendicularBisectorPoints) {
    // Both points lie 10 from the segment's midpoint, at right angles to it. In these cases b is
    // the upper one on screen, or the left one for a vertical segment, and a lies opposite.
    wpPoint a{}, b{};
    Avcore::PerpendicularBisectorPoints({0, 50}, {100, 50}, 10, a, b);  // horizontal
    EXPECT_FLOAT_EQ(b.x, 50);
    EXPECT_FLOAT_EQ(b.y, 40);
    EXPECT_FLOAT_EQ(a.x, 50);
    EXPECT_FLOAT_EQ(a.y, 60);
    Avcore::PerpendicularBisectorPoints({20, 0}, {20, 100}, 10, a, b);  // vertical
    EXPECT_FLOAT_EQ(b.x, 10);
    EXPECT_FLOAT_EQ(a.x, 30);
    EXPECT_FLOAT_EQ(a.y, 50);
    Avcore::PerpendicularBisectorPoints({0, 0}, {10, 10}, 10, a, b);  // rising slope on screen
    // The midpoint is (5, 5) and the segment runs at 45 degrees, so the distance 10 splits into 10
    // / sqrt(2) = 7.071 on each axis.
    EXPECT_NEAR(b.x, 5 + 7.071, 1e-3);
    EXPECT_NEAR(b.y, 5 - 7.071, 1e-3);
    EXPECT_NEAR(a.x, 5 - 7.071, 1e-3);
    EXPECT_NEAR(a.y, 5 + 7.071, 1e-3);
    Avcore::PerpendicularBisectorPoints({0, 10}, {10, 0}, 10, a, b);  // falling slope
    EXPECT_NEAR(b.x, 5 - 7.071, 1e-3);
    EXPECT_NEAR(b.y, 5 - 7.071, 1e-3);
    EXPECT_NEAR(a.x, 5 + 7.071, 1e-3);
}

TEST(RadarGeometryTest, ScaleRadiusAndSectorAngle) {
    const float scale = Avcore::RadarScale(100.5, {0, 0}, {100, 0});  // 100.5 / 100.5
    EXPECT_FLOAT_EQ(scale, 1.0f);
    // The radius comes in hundredths: 200.5 / 0.5 = 401, where dropping the fraction before
    // dividing by the scale would give 400. A scale of 0 or below gives 0.
    EXPECT_EQ(Avcore::RadarRadius(20050, 0.5f), 401);
    EXPECT_EQ(Avcore::RadarRadius(20000, 0.0f), 0);
    EXPECT_EQ(Avcore::RadarRadius(20000, -1.0f), 0);
    // Hundredths of a degree are cut, not rounded: 99.99 gives 99.
    EXPECT_EQ(Avcore::RadarSectorAngle(9999), 99);
    EXPECT_EQ(Avcore::RadarSectorAngle(10000), 100);
}

}  // namespace
