// The one conversion between the 0..8191 grid and the video pixels, with its point hook.
#include <gtest/gtest.h>

#include <vector>

#include "platform/DebugOutput.h"
#include "rules/engine/CIvsResource.h"
#include "rules/engine/tests/EngineFakes.h"

namespace {

using namespace Ruledraw;

// One point sent through the conversion for a video of the given size; mode gives the direction.
struct ConversionCase {
    const char* name;
    float width;
    float height;
    int mode;
    Point in;
    Point out;
};

class RuledrawGridTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(RuledrawGridTest, Converts) {
    const ConversionCase& c = GetParam();
    EngineTest::FakeVideoWindow window;
    window.videoWidth = c.width;
    window.videoHeight = c.height;
    CIvsResource resources(&window);
    // ConvertPoints overwrites the points it is given, so the test works on a copy of the constant
    // case.
    Point point = c.in;
    EXPECT_TRUE(resources.ConvertPoints(&point, 1, c.mode));
    EXPECT_EQ(point.x, c.out.x);
    EXPECT_EQ(point.y, c.out.y);
    // The window is asked for its own id's video size.
    ASSERT_EQ(window.askedWindowIds.size(), 1u);
    EXPECT_EQ(window.askedWindowIds[0], window.windowId);
    EXPECT_EQ(window.lastArgument, 1);
}

// Pixels become grid units by 8191 / size, and the other way by size / 8191. Adding a half and
// cutting the fraction gives the expected values: 960 * 8191 / 1920 = 4095.5 becomes 4096, and -10
// gives -42.66, then -42.16, then -42. Results above the far edge are cut to it, but negative ones
// are kept. That is why the last case has 8191 for x while y stops at the smallest int, written as
// -2147483647 - 1 because its positive counterpart does not fit an int.
INSTANTIATE_TEST_SUITE_P(
    Cases, RuledrawGridTest,
    ::testing::Values(
        ConversionCase{"GridCornerToFullHd", 1920, 1080, kGridToPixels, {8191, 8191}, {1920, 1080}},
        ConversionCase{"FullHdCornerToGrid", 1920, 1080, kPixelsToGrid, {1920, 1080}, {8191, 8191}},
        ConversionCase{"FullHdCentreToGrid", 1920, 1080, kPixelsToGrid, {960, 540}, {4096, 4096}},
        ConversionCase{"NegativePixelHasNoLowerClamp", 1920, 1080, kPixelsToGrid, {-10, 0}, {-42, 0}},
        ConversionCase{
            "BeyondTheVideoBecomesTheGridEdge", 1920, 1080, kPixelsToGrid, {3840, 2160}, {8191, 8191}},
        ConversionCase{
            "AboveTheGridBecomesTheVideoEdge", 1920, 1080, kGridToPixels, {9000, 8192}, {1920, 1080}},
        ConversionCase{"GridCentreToPal", 704, 576, kGridToPixels, {4096, 4096}, {352, 288}},
        ConversionCase{"FirstPalPixelToGrid", 704, 576, kPixelsToGrid, {1, 1}, {12, 14}},
        ConversionCase{"FarOutsideATinyWindowSaturates",
                       1,
                       1,
                       kPixelsToGrid,
                       {2000000000, -2000000000},
                       {8191, -2147483647 - 1}}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return info.param.name; });

TEST(RuledrawGridFailureTest, AnUnknownVideoSizeChangesNothingAndSaysSoOncePerCall) {
    EngineTest::FakeVideoWindow window;
    // A height of 0 is enough to make the size unknown, even though the width is left as it was.
    window.videoHeight = 0.0f;
    CIvsResource resources(&window);
    platform::DebugOutput::Capture capture;
    std::vector<Point> points = {{100, 200}, {300, 400}};
    for (int call = 1; call <= 2; ++call) {
        EXPECT_FALSE(resources.ConvertPoints(points.data(), 2, kPixelsToGrid));
        // The count rises by one with each call although two points are passed, so the message
        // belongs to the call and not to the point.
        EXPECT_EQ(capture.count("[plugin] cannt get videowindow size!\n"), static_cast<size_t>(call));
    }
    EXPECT_EQ(points[0], (Point{100, 200}));
    EXPECT_EQ(points[1], (Point{300, 400}));
    // Two texts in total also show that no line was written for a point that was not converted.
    EXPECT_EQ(capture.texts().size(), 2u);
}

TEST(RuledrawGridFailureTest, EachConvertedPointIsWrittenToTheDebuggerOutput) {
    EngineTest::FakeVideoWindow window;
    CIvsResource resources(&window);
    platform::DebugOutput::Capture capture;
    Point point{8191, 0};
    ASSERT_TRUE(resources.ConvertPoints(&point, 1, kGridToPixels));
    ASSERT_EQ(capture.texts().size(), 1u);
    // The text carries the values after the conversion: x = 8191 has already become 1920.
    EXPECT_EQ(capture.texts()[0],
              "[plugin] [8192->video] windowsize[1920.000000][1080.000000] pt[0].x = 1920  pt[0].y = 0");
}

// Mode 0 is neither direction, so the call returns false and the point keeps its values.
TEST(RuledrawGridFailureTest, OtherModesOnlyRunTheHook) {
    EngineTest::FakeVideoWindow window;
    CIvsResource resources(&window);
    Point point{50, 60};
    EXPECT_FALSE(resources.ConvertPoints(&point, 1, 0));
    EXPECT_EQ(point, (Point{50, 60}));
}

// A hook that records what it is given and then changes it: it adds 0.9 to the first x and hands
// back its own point count. It reads and writes the first point, so it needs at least one.
struct HookTarget {
    void See(float* points, int* count, int mode) {
        calls.push_back(mode);
        // The points arrive as x, y, x, y, so two points make four floats. They are copied before
        // the change below, so seen holds the values as they came in.
        seen.assign(points, points + 2 * *count);
        points[0] += 0.9f;  // a fraction is truncated on the way back
        *count = keep;
    }
    // The count handed back to the conversion: 1 drops the second of two points, and 5 claims more
    // than were passed.
    int keep = 1;
    std::vector<int> calls;
    std::vector<float> seen;
};

TEST(RuledrawGridHookTest, TheHookSeesFloatsAndMayDropPointsBeforeTheConversion) {
    EngineTest::FakeVideoWindow window;
    window.videoWidth = 8191.0f;
    window.videoHeight = 8191.0f;
    CIvsResource resources(&window);
    HookTarget target;
    resources.SetPointHook(PointHook::Bind<&HookTarget::See>(&target));
    std::vector<Point> points = {{10, 20}, {30, 40}};
    ASSERT_TRUE(resources.ConvertPoints(points.data(), 2, kPixelsToGrid));
    EXPECT_EQ(target.calls, (std::vector<int>{kPixelsToGrid}));
    EXPECT_EQ(target.seen, (std::vector<float>{10, 20, 30, 40}));
    EXPECT_EQ(points[0], (Point{10, 20}));  // 10.9 truncated, then 1:1
    EXPECT_EQ(points[1], (Point{30, 40}));  // dropped by the hook: not converted, left as it was
}

TEST(RuledrawGridHookTest, AHookCannotAddPoints) {
    // Two of the three points are passed and the hook claims five. The third lies just behind them
    // in the same vector, so it stands for memory that the call must not touch.
    EngineTest::FakeVideoWindow window;
    window.videoWidth = 8191.0f;
    window.videoHeight = 8191.0f;
    CIvsResource resources(&window);
    HookTarget target;
    target.keep = 5;
    resources.SetPointHook(PointHook::Bind<&HookTarget::See>(&target));
    std::vector<Point> points = {{10, 20}, {30, 40}, {7, 7}};
    ASSERT_TRUE(resources.ConvertPoints(points.data(), 2, kPixelsToGrid));
    EXPECT_EQ(points[2], (Point{7, 7}));
}

// The hook is bound to a null object, so See has nothing to run on. The conversion itself still
// succeeds, and at 1:1 it returns the same numbers.
TEST(RuledrawGridHookTest, AHookWithoutAnObjectLeavesThePointsAsTheyWere) {
    EngineTest::FakeVideoWindow window;
    window.videoWidth = 8191.0f;
    window.videoHeight = 8191.0f;
    CIvsResource resources(&window);
    PointHook hook = PointHook::Bind<&HookTarget::See>(static_cast<HookTarget*>(nullptr));
    resources.SetPointHook(hook);
    Point point{123, 456};
    ASSERT_TRUE(resources.ConvertPoints(&point, 1, kGridToPixels));
    EXPECT_EQ(point, (Point{123, 456}));
}

}  // namespace
