// The tie rules of the engine's geometry, as one table, and its recursive lock.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "rules/engine/CEngineMutex.h"
#include "rules/engine/CEngineMutexLock.h"
#include "rules/engine/IntegerGeometry.h"
#include "rules/engine/tests/EngineFakes.h"

namespace {

using namespace Ruledraw;

// A named check. The call is wrapped in a function, so it runs inside its own test and not while
// the table is built.
struct GeometryCase {
    const char* name;
    std::function<bool()> holds;
};

// The first corner is repeated at the end, which makes the outline closed. PointInPolygon has to
// accept it with and without that repeat.
const std::vector<Point> kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};

// The y axis runs downwards, so "above" means a smaller y. To the left of a directed line the
// cross product is negative: for (0,0) to (10,0) and the point (5,-1) it is 10 * -1 - 0 * 5 = -10.
// A point exactly on the line has no side of its own, so the direction decides: it counts as left
// for leftward and up-right lines, and as not left for rightward and down-right ones.
std::vector<GeometryCase> GeometryCases() {
    // The near cases fix the reach on both sides of the limit. A vertical segment accepts 3 pixels
    // across and along but not 4; a horizontal one accepts 4 across and 3 along. On the gentle
    // slope the line is at y = 25 for x = 50, so 29 is near and 30 is not. The steep line reaches
    // x = 13 at y = 300, beyond its end, and still counts. For segments, a shared end or an
    // overlap intersects but does not cross.
    return {
        {"OnARightwardLineIsNotLeft", [] { return !IsLeftOfDirectedLine(0, 0, 10, 0, 5, 0); }},
        {"OnALeftwardLineIsLeft", [] { return IsLeftOfDirectedLine(10, 0, 0, 0, 5, 0); }},
        {"AboveARightwardLineIsLeft", [] { return IsLeftOfDirectedLine(0, 0, 10, 0, 5, -1); }},
        {"OnAnUpRightLineIsLeft", [] { return IsLeftOfDirectedLine(0, 10, 10, 0, 5, 5); }},
        {"OnADownRightLineIsNotLeft", [] { return !IsLeftOfDirectedLine(0, 0, 10, 10, 5, 5); }},
        {"UpwardLineGivenDownwardsStillUpward", [] { return IsLeftOfUpwardLine(0, 0, 0, 10, -5, 5); }},
        {"UpwardLineGivenUpwards", [] { return IsLeftOfUpwardLine(0, 10, 0, 0, -5, 5); }},
        {"RightOfAnUpwardLineIsNot", [] { return !IsLeftOfUpwardLine(0, 10, 0, 0, 5, 5); }},
        {"CrossProductSign", [] { return CrossProduct(0, 0, 10, 0, 5, -1) == -10; }},
        {"TriangleCrossInFloat", [] { return TriangleCross(2, 0, 0, 2, 0, 0) == 4.0f; }},
        {"NearVerticalSegmentCorner", [] { return IsNearSegment(10, 10, 10, 50, 13, 53); }},
        {"NotNearVerticalSegmentAcross", [] { return !IsNearSegment(10, 10, 10, 50, 14, 30); }},
        {"NotNearVerticalSegmentBeyondItsEnd", [] { return !IsNearSegment(10, 10, 10, 50, 10, 54); }},
        {"NearHorizontalSegment", [] { return IsNearSegment(10, 10, 50, 10, 30, 14); }},
        {"NotNearHorizontalSegmentAcross", [] { return !IsNearSegment(10, 10, 50, 10, 30, 15); }},
        {"NearHorizontalSegmentAlong", [] { return IsNearSegment(10, 10, 50, 10, 53, 10); }},
        {"NotNearHorizontalSegmentAlong", [] { return !IsNearSegment(10, 10, 50, 10, 54, 10); }},
        {"NearGentleSlope", [] { return IsNearSegment(0, 0, 100, 50, 50, 29); }},
        {"NotNearGentleSlope", [] { return !IsNearSegment(0, 0, 100, 50, 50, 30); }},
        {"NearTheExtensionOfASteepSegment", [] { return IsNearSegment(10, 0, 11, 100, 13, 300); }},
        {"NotNearASteepSegmentOutsideItsXRange", [] { return !IsNearSegment(10, 0, 11, 100, 15, 50); }},
        {"TouchingSegmentsIntersect", [] { return SegmentsIntersect(0, 0, 10, 0, 10, 0, 20, 0); }},
        {"TouchingSegmentsDoNotCross", [] { return !SegmentsCross(0, 0, 10, 0, 10, 0, 20, 0); }},
        {"AnXIntersects", [] { return SegmentsIntersect(0, 0, 10, 10, 0, 10, 10, 0); }},
        {"AnXCrosses", [] { return SegmentsCross(0, 0, 10, 10, 0, 10, 10, 0); }},
        {"ApartSegmentsDoNotIntersect", [] { return !SegmentsIntersect(0, 0, 10, 0, 0, 5, 10, 5); }},
        {"CollinearOverlapIntersects", [] { return SegmentsIntersect(0, 0, 10, 0, 5, 0, 15, 0); }},
        {"CollinearOverlapDoesNotCross", [] { return !SegmentsCross(0, 0, 10, 0, 5, 0, 15, 0); }},
        {"AnEndOnTheOtherSegmentDoesNotCross", [] { return !SegmentsCross(0, 0, 10, 10, 5, 5, 10, 0); }},
        {"InsideTheClosedSquare", [] { return PointInPolygon(5, 5, kSquare); }},
        {"InsideTheOpenSquare",
         [] {
             return PointInPolygon(5, 5, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
         }},
        {"OutsideTheSquare", [] { return !PointInPolygon(15, 5, kSquare); }},
        {"NothingInAnEmptyList", [] { return !PointInPolygon(0, 0, {}); }},
        {"NothingInOnePoint",
         [] {
             // A single point encloses nothing, not even itself.
             return !PointInPolygon(0, 0, {{0, 0}});
         }},
        {"DistanceTruncates", [] { return PointDistance(0, 0, 3, 5) == 5; }},
        {"PerpendicularFootRounds",
         [] {
             // The line through (0,-2) and (1,0) has slope 2, passed as the last argument. The
             // foot of (0,0) lies at (0.8, -0.4) and rounds to (1,0). Starting from (-1,-1) shows
             // that both coordinates were written.
             Point foot{-1, -1};
             PerpendicularFoot(0, -2, 1, 0, 0, 0, &foot, 2.0f);
             return foot == Point{1, 0};
         }},
        {"PerpendicularFootOnAVerticalLine",
         [] {
             // A vertical line has no finite slope, so 0 is passed and the foot takes x = 4 from
             // the line and y = 6 from the point.
             Point foot{};
             PerpendicularFoot(4, 0, 4, 9, 1, 6, &foot, 0.0f);
             return foot == Point{4, 6};
         }},
        {"PerpendicularFootOnAHorizontalLine",
         [] {
             Point foot{};
             PerpendicularFoot(0, 7, 9, 7, 3, 1, &foot, 0.0f);
             return foot == Point{3, 7};
         }},
        {"PerpendicularFootKeptWithSlopeZero",
         [] {
             // The line is slanted but the slope is given as 0, so no foot is worked out and the
             // caller's values stay. A caller must therefore set the point beforehand.
             Point foot{42, 43};
             PerpendicularFoot(0, 0, 9, 7, 3, 1, &foot, 0.0f);
             return foot == Point{42, 43};
         }},
        {"PerpendicularPointsOfAVerticalSegment",
         [] {
             // The two distances are measured from the middle (10,10): 5 to the left gives x = 5
             // and 7 to the right gives x = 17.
             Point a{};
             Point b{};
             PerpendicularPoints(10, 0, 10, 20, &a, &b, 5, 7);
             return a == Point{5, 10} && b == Point{17, 10};
         }},
        {"PerpendicularPointsOfAHorizontalSegment",
         [] {
             // From the same middle, the first point goes 5 up to y = 5 and the second 7 down to y
             // = 17.
             Point a{};
             Point b{};
             PerpendicularPoints(0, 10, 20, 10, &a, &b, 5, 7);
             return a == Point{10, 5} && b == Point{10, 17};
         }},
        {"PerpendicularPointsOfADiagonal",
         [] {
             // A distance of 10 across a diagonal is 7.07 along both axes. From the middle (10,10)
             // that gives 2.93 and 17.07, and the fractions are cut to 2 and 17.
             Point a{};
             Point b{};
             PerpendicularPoints(0, 0, 20, 20, &a, &b, 10, 10);
             return a == Point{2, 17} && b == Point{17, 2};
         }},
    };
}

class IntegerGeometryTest : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(IntegerGeometryTest, Holds) {
    EXPECT_TRUE(GetParam().holds());
}

INSTANTIATE_TEST_SUITE_P(TieRules, IntegerGeometryTest, ::testing::ValuesIn(GeometryCases()),
                         [](const ::testing::TestParamInfo<GeometryCase>& info) { return info.param.name; });

// The head is drawn at the second point, (0,10), as two lines that start there. Both must run back
// towards the first point, which means a y below 10.
TEST(IntegerGeometryDrawingTest, ADownwardArrowHasBothWingsAbove) {
    EngineTest::RecordingDrawContext context;
    const DrawColour red{1.0f, 255.0f, 0.0f, 0.0f};
    DrawArrowHead(0, 0, 0, 10, &context, &red);
    ASSERT_EQ(context.calls.size(), 2u);
    for (const auto& call : context.calls) {
        EXPECT_EQ(call.op, "DrawLine");
        EXPECT_FLOAT_EQ(call.points[0].x, 0.0f);
        EXPECT_FLOAT_EQ(call.points[0].y, 10.0f);
        EXPECT_LT(call.points[1].y, 10.0f);
        EXPECT_FLOAT_EQ(call.width, 2.0f);
        EXPECT_FLOAT_EQ(call.colour.red, 255.0f);
        EXPECT_EQ(call.style, 0);
    }
    // The wing of t - 30 degrees first: from atan(-10) it leans left.
    EXPECT_LT(context.calls[0].points[1].x, context.calls[1].points[1].x);
}

// The tip is at (0,0) and the shaft comes from the right, so both wings need a positive x. A null
// colour still draws both lines.
TEST(IntegerGeometryDrawingTest, ALeftwardArrowPointsLeft) {
    EngineTest::RecordingDrawContext context;
    DrawArrowHead(10, 0, 0, 0, &context, nullptr);
    ASSERT_EQ(context.calls.size(), 2u);
    EXPECT_GT(context.calls[0].points[1].x, 0.0f);
    EXPECT_GT(context.calls[1].points[1].x, 0.0f);
}

// The mark reaches 20 pixels to both sides of the middle: for the vertical line, 10 - 20 = -10 and
// 10 + 20 = 30. On the diagonal 20 pixels are 14.14 along both axes, and 29.14 and 0.86 are cut to
// 29 and 0.
TEST(IntegerGeometryDrawingTest, PerpendicularMarkIsFortyPixelsThroughTheMiddle) {
    struct Case {
        int x1, y1, x2, y2;
        Point a, b;
    } cases[] = {
        {10, 0, 10, 100, {-10, 50}, {30, 50}},  // vertical: left end first
        {0, 10, 100, 10, {50, -10}, {50, 30}},  // horizontal: upper end first
        {0, 0, 30, 30, {29, 0}, {0, 29}},       // falling to the right: (15 + 14.1, 15 - 14.1) first
    };
    for (const Case& c : cases) {
        EngineTest::RecordingDrawContext context;
        Point a{};
        Point b{};
        DrawPerpendicularMark(c.x1, c.y1, c.x2, c.y2, &context, &a, &b, nullptr);
        ASSERT_EQ(context.calls.size(), 1u);
        EXPECT_FLOAT_EQ(context.calls[0].width, 2.0f);
        EXPECT_EQ(a.x, c.a.x);
        EXPECT_EQ(a.y, c.a.y);
        EXPECT_EQ(b.x, c.b.x);
        EXPECT_EQ(b.y, c.b.y);
    }
}

TEST(CEngineMutexTest, TheOwnerTakesItTwiceAndOthersWaitForBothReleases) {
    CEngineMutex mutex;
    ASSERT_TRUE(mutex.Lock());
    ASSERT_TRUE(mutex.Lock());
    // The flag is written by one thread and read by another while both run, so it is atomic.
    std::atomic<bool> taken{false};
    std::thread other([&] {
        CEngineMutexLock hold(&mutex, true);
        taken = true;
    });
    EXPECT_TRUE(mutex.Unlock());
    // This holds whatever the timing: the other thread has either not started yet or is waiting,
    // because one of the two locks is still held.
    EXPECT_FALSE(taken.load());
    EXPECT_TRUE(mutex.Unlock());
    // The join comes before the last check, so the other thread has taken the lock and set the
    // flag by then.
    other.join();
    EXPECT_TRUE(taken.load());
}

TEST(CEngineMutexTest, AThreadThatDoesNotOwnItCannotRelease) {
    CEngineMutex mutex;
    ASSERT_TRUE(mutex.Lock());
    // Starting at true means that the test passes only if the other thread stores a failed
    // release.
    bool released = true;
    std::thread other([&] { released = mutex.Unlock(); });
    other.join();
    EXPECT_FALSE(released);
    // The refused release must not have changed the ownership, so the owner can still give the
    // lock back.
    EXPECT_TRUE(mutex.Unlock());
}

}  // namespace
