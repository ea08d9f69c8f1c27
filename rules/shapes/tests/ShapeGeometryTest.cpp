// The shapes' geometry: grid conversions, tolerances of the near tests, moves kept inside the
// picture, polygon and segment tests.
#include "rules/shapes/ShapeGeometry.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using Rulepen::PointList;
using Rulepen::wpPoint;

// The call is stored as a function and not as a result, so the geometry code runs inside the test
// body and not while the cases are being registered.
struct PointCase {
    const char* name;
    std::function<wpPoint()> compute;
    wpPoint expected;
};

class GridConversionTest : public ::testing::TestWithParam<PointCase> {};

TEST_P(GridConversionTest, GivesTheExpectedPoint) {
    const wpPoint actual = GetParam().compute();
    EXPECT_FLOAT_EQ(actual.x, GetParam().expected.x);
    EXPECT_FLOAT_EQ(actual.y, GetParam().expected.y);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GridConversionTest,
    ::testing::Values(PointCase{"GridCornerIsThePictureCorner",
                                [] {
                                    return Rulepen::GridToPixel({8191, 8191}, 704, 576, 8191, 8191);
                                },
                                {704, 576}},
                      PointCase{"GridMiddleRoundsToThePictureMiddle",
                                [] {
                                    // 4095 * 704 / 8191 is about 351.96 and 4095 * 576 / 8191
                                    // about 287.96. Only rounding gives whole pixels here, while
                                    // cutting off the fraction would give 351 and 287.
                                    return Rulepen::GridToPixel({4095, 4095}, 704, 576, 8191, 8191);
                                },
                                {352, 288}},
                      PointCase{"GridBeyondTheGridStopsAtThePicture",
                                [] {
                                    // Unclamped, 9000 would land near x 773.5 and y 632.9, outside
                                    // the picture.
                                    return Rulepen::GridToPixel({9000, 9000}, 704, 576, 8191, 8191);
                                },
                                {704, 576}},
                      PointCase{"PictureCornerIsTheGridCorner",
                                [] {
                                    return Rulepen::PixelToGrid({704, 576}, 704, 576, 8191, 8191);
                                },
                                {8191, 8191}},
                      PointCase{"BeyondThePictureStaysAtTheGridEdge",
                                [] {
                                    // 800 * 8191 / 704 is about 9308 and 700 * 8191 / 576 about
                                    // 9954, so both axes are cut to 8191.
                                    return Rulepen::PixelToGrid({800, 700}, 704, 576, 8191, 8191);
                                },
                                {8191, 8191}},
                      PointCase{"NegativePixelsGiveNegativeGrid",
                                [] {
                                    // The clamp works on the upper side only: -88 is an eighth of
                                    // 704, so x becomes -8191 / 8 = -1023.875. The fraction shows
                                    // that this direction does not round, unlike GridToPixel.
                                    return Rulepen::PixelToGrid({-88, 0}, 704, 576, 8191, 8191);
                                },
                                {-1023.875f, 0}},
                      PointCase{"NoPictureSizeGivesZero",
                                [] {
                                    // A window without a size would mean dividing by zero, so the
                                    // answer is the origin instead.
                                    return Rulepen::PixelToGrid({10, 10}, 0, 0, 8191, 8191);
                                },
                                {0, 0}}),
    [](const ::testing::TestParamInfo<PointCase>& info) { return std::string(info.param.name); });

struct BoolCase {
    const char* name;
    std::function<bool()> compute;
    bool expected;
};

class GeometryPredicateTest : public ::testing::TestWithParam<BoolCase> {};

TEST_P(GeometryPredicateTest, AnswersAsExpected) {
    EXPECT_EQ(GetParam().compute(), GetParam().expected);
}

const wpPoint kOrigin{0, 0};
const wpPoint kTenRight{10, 0};
// The outline is open: the first corner is not repeated at the end. A case that needs a closed one
// appends it to a copy.
const PointList kSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
// The notch is at (4, 5). The turns at the other three corners go one way and the turn there goes
// the other way, which is what makes the shape concave.
const PointList kArrowHead{{0, 0}, {10, 5}, {0, 10}, {4, 5}};

INSTANTIATE_TEST_SUITE_P(
    Cases, GeometryPredicateTest,
    ::testing::Values(
        BoolCase{"NearPointWithinFourPixels",
                 [] {
                     // The points are 4.9 apart in x and 4 in y, about 6.3 in a straight line.
                     // This passes while a plain 5 in x fails below, so the axes are judged
                     // separately and not by distance.
                     return Rulepen::IsNearPoint({10, 10}, {14.9f, 6});
                 },
                 true},
        BoolCase{"NotNearPointFivePixelsAway",
                 [] {
                     return Rulepen::IsNearPoint({10, 10}, {15, 10});
                 },
                 false},
        BoolCase{"NearSegmentThreeAbove",
                 [] {
                     return Rulepen::IsNearSegment({5, 3}, kOrigin, kTenRight);
                 },
                 true},
        BoolCase{"NotNearSegmentFiveAbove",
                 [] {
                     return Rulepen::IsNearSegment({5, 5}, kOrigin, kTenRight);
                 },
                 false},
        BoolCase{"NearSegmentThreeBeyondItsEnd",
                 [] {
                     // Beyond an end the reach is shorter than a reader may expect: 3 pixels past
                     // x 10 still counts, and the next case shows that 4 does not.
                     return Rulepen::IsNearSegment({13, 0}, kOrigin, kTenRight);
                 },
                 true},
        BoolCase{"NotNearSegmentFourBeyondItsEnd",
                 [] {
                     return Rulepen::IsNearSegment({14, 0}, kOrigin, kTenRight);
                 },
                 false},
        BoolCase{"NearSteepSegment",
                 [] {
                     // At y 10 the segment is at x 1, so the point is 2 pixels away sideways.
                     // Measured vertically it would be 20 away, because the segment's line reaches
                     // x 3 only at y 30, so a steep segment must not be judged by its y offset.
                     return Rulepen::IsNearSegment({3, 10}, {0, 0}, {2, 20});
                 },
                 true},
        BoolCase{"SquareIsConvex", [] { return Rulepen::IsConvex(kSquare); }, true},
        BoolCase{"ArrowHeadIsNotConvex", [] { return Rulepen::IsConvex(kArrowHead); }, false},
        BoolCase{"InsideTheClosedSquare",
                 [] {
                     PointList closed = kSquare;
                     closed.push_back(kSquare.front());
                     return Rulepen::PointInPolygon(closed, {5, 5});
                 },
                 true},
        BoolCase{"OutsideTheSquare",
                 [] {
                     return Rulepen::PointInPolygon(kSquare, {15, 5});
                 },
                 false},
        BoolCase{"CrossingDiagonals",
                 [] {
                     return Rulepen::SegmentsCross({0, 0}, {10, 10}, {0, 10}, {10, 0}, false);
                 },
                 true},
        BoolCase{"TouchingEndsCrossOnlyInclusively",
                 [] {
                     // The segments share just the end (10, 0). The last argument decides whether
                     // such a touch counts, which matters for neighbouring edges of a polygon, as
                     // they share an end by nature.
                     return Rulepen::SegmentsCross({0, 0}, {10, 0}, {10, 0}, {10, 10}, true) &&
                            !Rulepen::SegmentsCross({0, 0}, {10, 0}, {10, 0}, {10, 10}, false);
                 },
                 true},
        BoolCase{
            "AClosingEdgeThatCrossesTheOutline",
            [] {
                // Both edges that the new point brings cross the side at x 10: the one from (0,
                // 10) at y 7.5 and the closing one back to (0, 0) at y 2.5.
                return Rulepen::NewPointCrossesPolygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {20, 5}, true);
            },
            true},
        BoolCase{"RadiusIncludesItsBorder",
                 [] {
                     // 3 and 4 give a distance of exactly 5, equal to the radius, so the
                     // comparison has to include equality.
                     return Rulepen::IsWithinRadius({0, 0}, 5, 3, 4);
                 },
                 true},
        BoolCase{"SameTextNeedsBothTexts", [] { return Rulepen::SameText("a", nullptr); }, false},
        BoolCase{"OnTheInsetCornerIsNotOutside",
                 [] {
                     // An inset of 10 leaves the square from 10 to 90. Its border belongs to the
                     // inside, so a point at exactly (10, 10) is accepted.
                     return Rulepen::IsOutsideInset({0, 0, 100, 100}, {10, 10}, 10);
                 },
                 false},
        BoolCase{"InsideTheInsetIsNotOutside",
                 [] {
                     return Rulepen::IsOutsideInset({0, 0, 100, 100}, {50, 50}, 10);
                 },
                 false},
        BoolCase{"InTheMarginIsOutside",
                 [] {
                     // Only x is in the margin here, y is central. One axis is enough to be
                     // outside.
                     return Rulepen::IsOutsideInset({0, 0, 100, 100}, {5, 50}, 10);
                 },
                 true},
        BoolCase{"LeftOfADownwardDiagonal",
                 [] {
                     // Left means smaller x at the same height in the picture, not the left hand
                     // of someone walking along the line. At y 10 the line is at x 10 and the
                     // point at x 0.
                     return Rulepen::SideOfLine({0, 0}, {10, 10}, {0, 10});
                 },
                 true},
        BoolCase{"RightOfADownwardDiagonal",
                 [] {
                     return Rulepen::SideOfLine({0, 0}, {10, 10}, {10, 0});
                 },
                 false},
        BoolCase{"PointBetweenConsecutivePoints",
                 [] {
                     // (15, 5) is the middle of the second pair, (10, 10) to (20, 0). The first
                     // pair ends at x 10, so the search has to go on past it.
                     return Rulepen::AnyPointBetween({{0, 0}, {10, 10}, {20, 0}}, {15, 5});
                 },
                 true},
        BoolCase{"PolylineNearAnother",
                 [] {
                     // The first list has a single point and so no segment that could cross
                     // anything. Being 2 pixels from the other line is enough for a yes.
                     return Rulepen::PolylinesCross({{5, 2}}, {{0, 0}, {10, 0}}, false);
                 },
                 true},
        BoolCase{"ZeroAsText", [] { return Rulepen::IntToText(0) == "0"; }, true},
        BoolCase{"NegativeAsText", [] { return Rulepen::IntToText(-12) == "-12"; }, true}),
    [](const ::testing::TestParamInfo<BoolCase>& info) { return std::string(info.param.name); });

TEST(ShapeGeometryTest, ClampedRectangleTellsWhichCornerThePointIs) {
    const wpRect bound{0, 0, 704, 576};
    // The first point is pulled from x 800 to 704, then the two points are sorted into left 100,
    // top 50, right 704 and bottom 100.
    const Rulepen::ClampedRect rect = Rulepen::MakeClampedRect({800, 50}, {100, 100}, bound);
    EXPECT_FLOAT_EQ(rect.rect.left, 100);
    EXPECT_FLOAT_EQ(rect.rect.top, 50);
    EXPECT_FLOAT_EQ(rect.rect.right, 704);
    EXPECT_FLOAT_EQ(rect.rect.bottom, 100);
    // After clamping, the first point is the right top corner of the result, and 3 is the number
    // reported for it.
    EXPECT_EQ(rect.corner, 3);
    const wpPoint cursor = Rulepen::ClampCursorPoint({-20, 700}, {100, 100}, bound);
    EXPECT_FLOAT_EQ(cursor.x, 0);
    EXPECT_FLOAT_EQ(cursor.y, 576);
}

TEST(ShapeGeometryTest, MoveAgainstTheRightEdgeMovesOnlyDown) {
    PointList points{{600, 100}, {704, 100}, {704, 200}, {600, 200}};
    // An x step of 10 would take the points at 704 out of the bound, so x is dropped for the whole
    // shape, even for the points at 600 that have room. This keeps its form. The result is still
    // true, as y moved.
    EXPECT_TRUE(Rulepen::MovePointsInside(points, {0, 0}, {10, 10}, wpRect{0, 0, 704, 576}));
    EXPECT_FLOAT_EQ(points[1].x, 704);
    EXPECT_FLOAT_EQ(points[1].y, 110);
    EXPECT_FLOAT_EQ(points[3].x, 600);
    EXPECT_FLOAT_EQ(points[3].y, 210);
}

TEST(ShapeGeometryTest, MoveOfWholePixelsOnly) {
    PointList points{{10, 10}, {20, 20}};
    // The fractions are cut towards zero on both axes: 2.9 moves by 2 and -1.5 by -1. Rounding
    // down would move y by -2 and give 8 instead of 9.
    Rulepen::MovePointsInside(points, {0, 0}, {2.9f, -1.5f}, wpRect{0, 0, 100, 100});
    EXPECT_FLOAT_EQ(points[0].x, 12);
    EXPECT_FLOAT_EQ(points[0].y, 9);
}

TEST(ShapeGeometryTest, ScaleRoundRoundsHalfUpAndSurvivesZero) {
    // 3 * 5 / 2 is 7.5 and goes up to 8. A divisor of 0 gives 0 instead of a division fault.
    EXPECT_EQ(Rulepen::ScaleRound(3, 5, 2), 8);
    EXPECT_EQ(Rulepen::ScaleRound(3, 5, 0), 0);
}

TEST(ShapeGeometryTest, ScaleRoundOfLargeValuesNeitherOverflowsNorWraps) {
    struct Case {
        int a;
        int b;
        int c;
        int expected;
        int tolerance;
    };
    // 3000000 * 960 is 2880000000, already more than an int holds, though the quotient fits. Where
    // the quotient itself does not fit, as in 2000000000 * 1920 / 352, the answer stops at the int
    // limit of its sign. The 256 allows for float arithmetic, whose values are 128 apart at that
    // size.
    const Case cases[] = {
        {3000000, 960, 1920, 1500000, 0},
        {8000000, 270, 352, 6136364, 0},
        {2000000000, 270, 352, 1534090909, 256},
        {2000000000, 1920, 352, std::numeric_limits<int>::max(), 0},
        {-2000000000, 1920, 352, std::numeric_limits<int>::min(), 0},
    };
    for (const Case& c : cases) {
        const int scaled = Rulepen::ScaleRound(c.a, c.b, c.c);
        // A double holds every int exactly, so a tolerance of 0 demands equality even at the int
        // limits, and the difference cannot overflow.
        EXPECT_NEAR(static_cast<double>(scaled), static_cast<double>(c.expected), c.tolerance)
            << c.a << " * " << c.b << " / " << c.c;
    }
}

TEST(ShapeGeometryTest, EdgeCrossingAnotherEdgeOfThePolygon) {
    // A bow tie: the edge into point 2 crosses the edge from point 0.
    const PointList bowTie{{0, 0}, {10, 10}, {10, 0}, {0, 10}};
    // In list order, the edge from (10, 0) to (0, 10) meets the edge from (0, 0) to (10, 10) at
    // (5, 5).
    EXPECT_TRUE(Rulepen::EdgeCrossesOthers(2, bowTie));
    // The square's edges meet only at shared corners, and those must not count as crossings, or
    // every polygon would fail.
    EXPECT_FALSE(Rulepen::EdgeCrossesOthers(2, kSquare));
}

TEST(ShapeGeometryTest, LineThroughThePolylineMeetsItsFirstCrossing) {
    const PointList wall{{50, -100}, {50, 9000}};
    // The two points end at x 10 and the wall is at x 50, so the line is extended beyond them
    // before the crossing is sought.
    const wpPoint crossing = Rulepen::LineThroughPolyline({0, 10}, {10, 10}, wall);
    EXPECT_NEAR(crossing.x, 50, 0.01);
    EXPECT_NEAR(crossing.y, 10, 0.01);
    PointList line;
    // Two equal points give no direction, so no line can be made and the caller has to check the
    // result.
    EXPECT_FALSE(Rulepen::MakeFullWidthLine(line, {3, 3}, {3, 3}));
}

TEST(ShapeGeometryTest, PerpendicularPointsPutPointBAbove) {
    wpPoint a{};
    wpPoint b{};
    // The points lie 5 to each side of the middle (5, 0). As y grows downwards, the upper one, b,
    // has y -5.
    Rulepen::PerpendicularPoints({0, 0}, {10, 0}, 5, a, b);
    EXPECT_FLOAT_EQ(b.x, 5);
    EXPECT_FLOAT_EQ(b.y, -5);
    EXPECT_FLOAT_EQ(a.y, 5);
    // A vertical line has no upper side, so b goes to the left one: from the middle (0, 5) to x
    // -5.
    Rulepen::PerpendicularPoints({0, 0}, {0, 10}, 5, a, b);
    EXPECT_FLOAT_EQ(b.x, -5);
    EXPECT_FLOAT_EQ(a.x, 5);
}

}  // namespace
