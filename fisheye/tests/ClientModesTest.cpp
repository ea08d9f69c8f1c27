// The client-side modes without an e-PTZ grid, and the e-PTZ geometry they share.
#include <gtest/gtest.h>

#include <cmath>

#include "fisheye/CFisheye.h"
#include "fisheye/CFisheyeMode.h"
#include "fisheye/CFisheyeOpt.h"
#include "fisheye/SavedLayout.h"
#include "fisheye/tests/FisheyeHost.h"
#include "platform/Clocks.h"

namespace {

using Fisheye::CFisheyeMode;
using FisheyeTesting::FisheyeHost;

// Drives the simulated host through its client modes and checks what a gesture sends and what a
// frame draws. SetUp makes the clock manual, creates the fisheye object, adds a player and enables
// the feature before a test picks a mode. Show then switches the mode and empties the call log,
// Drag feeds the mouse, and the test reads the e-PTZ records or the drawn shapes back. The
// EptzGeometry tests need no host: they call static functions of CFisheyeMode on plain numbers.
class ClientModes : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Clocks::setManual(true);
        fisheye = &host.Create();
        host.AddPlayer(0, 7, 5);
        Json::Value enable;
        enable["enable"] = true;
        ASSERT_TRUE(host.Call("ControlFe", enable).asBool());
    }
    void TearDown() override { platform::Clocks::setManual(false); }
    void Show(const char* name) {
        Json::Value show;
        show["mode"] = name;
        ASSERT_TRUE(host.Call("SetFeShowMode", show).asBool());
        host.ClearCallLog();
    }
    // A press, a handled move to (x, y) and the release.
    void Drag(int fromX, int fromY, int x, int y) {
        host.Press(0, fromX, fromY);
        // The manual clock stands still between events, so without this step the move would carry
        // the same time as the press.
        platform::Clocks::advanceMs(50);
        host.Move(0, x, y);
        host.Release(0, x, y);
    }

    FisheyeHost host;
    Fisheye::CFisheye* fisheye = nullptr;
};

TEST_F(ClientModes, OnePanoramaTurnsByVerticalDragsOnly) {
    Show("BkOnePano");
    // An int, so that the expected amounts are cut to whole numbers. The full height stands for
    // 46080, which is 360 degrees in 1/128 degree: at a height of 288, 10 pixels give 460800 / 288
    // = 1600, or 12.5 degrees.
    const int height = static_cast<int>(host.windowHeight);
    struct Case {
        int fromX, fromY, x, y;
        int command;  // 0: nothing sent
        int amount;
    };
    // The direction lies in the command alone, 4 or 3, and the amount is positive both ways. In
    // the last case the move enters the window, but a press above it starts no drag.
    const Case cases[] = {
        {100, 100, 100, 110, 4, static_cast<int>(10 * 46080 / height)},  // down
        {100, 100, 100, 90, 3, static_cast<int>(10 * 46080 / height)},   // up
        {100, 100, 110, 100, 0, 0},                                      // horizontal
        {100, -1, 100, 20, 0, 0},                                        // the press is outside
    };
    for (const Case& c : cases) {
        host.ClearCallLog();
        Drag(c.fromX, c.fromY, c.x, c.y);
        const auto records = host.EptzRecords();
        if (c.command == 0) {
            EXPECT_TRUE(records.empty()) << c.x << "," << c.y;
            continue;
        }
        // One record for the whole gesture: the release adds none.
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].command, c.command);
        EXPECT_EQ(records[0].arg8, c.amount);
        EXPECT_EQ(records[0].window, 0);
    }
}

TEST_F(ClientModes, OnePanoramaFramesItsWindowInTheSelectionColour) {
    Show("BkOnePano");
    host.DrawFrame(7);
    const auto drawn = host.render.Take();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].kind, 'r');
    EXPECT_EQ(drawn[0].x1, host.windowWidth);
    EXPECT_EQ(drawn[0].y1, host.windowHeight);
    EXPECT_EQ(drawn[0].colour.red, 255);
    EXPECT_EQ(drawn[0].colour.green, 0);
}

TEST_F(ClientModes, TwoPanoramasSelectByHalfAndPanHorizontally) {
    Show("BkTwoPano");
    // Halved as an int before the cast, so the border lies on a whole pixel row. A height of 289
    // would give 144 and a lower edge of 288, not 289.
    const float half = static_cast<float>(static_cast<int>(host.windowHeight) / 2);
    host.Press(0, 50, 200);
    host.Release(0, 50, 200);
    host.DrawFrame(7);
    const auto drawn = host.render.Take();
    ASSERT_EQ(drawn.size(), 3u) << "frame, middle line, selected panorama";
    EXPECT_EQ(drawn[2].width, 4.0f);
    EXPECT_EQ(drawn[2].y0, half);
    EXPECT_EQ(drawn[2].y1, 2 * half);
    EXPECT_EQ(drawn[2].colour.red, 36) << "panorama 1 in the first window colour";
    EXPECT_EQ(drawn[2].colour.green, 255);

    host.ClearCallLog();
    Drag(50, 200, 60, 200);
    auto records = host.EptzRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].command, 6);
    EXPECT_EQ(records[0].window, 1);
    EXPECT_EQ(records[0].arg8, static_cast<int>(10 * 46080 / static_cast<int>(host.windowWidth)));

    host.ClearCallLog();
    Drag(50, 10, 40, 10);
    records = host.EptzRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].command, 5);
    EXPECT_EQ(records[0].window, 0) << "a press in the upper half selects panorama 0";
}

TEST_F(ClientModes, TheOriginalPictureNeitherDrawsNorFollowsTheMouse) {
    Show("Original");
    Drag(10, 10, 10, 40);
    host.Wheel(0, 10, 10, -120);
    host.DrawFrame(7);
    EXPECT_TRUE(host.EptzRecords().empty());
    EXPECT_TRUE(host.render.Take().empty());
}

TEST_F(ClientModes, OneEptzTakesNoGesture) {
    Show("BkOneEptz");
    Drag(10, 10, 10, 40);
    host.Wheel(0, 10, 10, -120);
    EXPECT_TRUE(host.EptzRecords().empty());
}

TEST(EptzGeometry, RotationDragsTakeTheShortWayRound) {
    struct Case {
        double pressBearing, bearing;
        int expected;
    };
    const double up = CFisheyeMode::Bearing(50, 0, 50, 50);
    const double right = CFisheyeMode::Bearing(100, 50, 50, 50);
    EXPECT_DOUBLE_EQ(up, 0.0);
    EXPECT_NEAR(right, M_PI / 2, 1e-9);
    EXPECT_EQ(CFisheyeMode::RotationAngle(up, right), 11520) << "a quarter turn in 1/128 degree";
    EXPECT_EQ(CFisheyeMode::RotationAngle(right, up), -11520);
    // The plain difference is -6.15 radians; a full circle added leaves about 0.133, which is 7.6
    // degrees or some 977 units, below the limit of 1280. The opposite drag has to come out
    // negative.
    const int acrossWrap = CFisheyeMode::RotationAngle(6.2, 0.05);
    EXPECT_GT(acrossWrap, 0);
    EXPECT_LT(acrossWrap, 128 * 10) << "a small turn, not one of almost a full circle";
    EXPECT_LT(CFisheyeMode::RotationAngle(0.05, 6.2), 0);
}

TEST_F(ClientModes, ARotationDragSendsTheSweepAsCommand13) {
    Show("BkOnePano");
    Fisheye::CFisheyeMode* mode = fisheye->WindowOf(0).Mode();
    host.ClearCallLog();
    // From the top to the right side of a 100 by 100 rectangle, seen from its centre (50, 50): the
    // same quarter turn of 11520 as in the bearing test.
    mode->DragEptzView(0, 0, false, 0, 50, 0, 100, 50, wpRect{0, 0, 100, 100});
    const auto records = host.EptzRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].command, 13);
    EXPECT_EQ(records[0].arg8, 11520);
}

TEST(EptzGeometry, OfOverlappingMarkersTheNearerCentreWinsAndTheLaterAtATie) {
    struct Case {
        std::vector<std::pair<int, int>> candidates;  // (window, distance)
        int winner;
    };
    // No candidate gives -1. At equal distances the later one has to be let in, so {1, 20} and {4,
    // 20} give 4; a strict less-than would give 1.
    const Case cases[] = {
        {{}, -1},
        {{{2, 30}}, 2},
        {{{1, 30}, {3, 10}}, 3},
        {{{1, 10}, {3, 30}}, 1},
        {{{1, 20}, {4, 20}}, 4},
        {{{1, 0}, {2, 5}}, 1},   // a distance of 0 wins only as the first candidate
        {{{1, 5}, {2, 0}}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CFisheyeMode::PickNearest(c.candidates), c.winner);
    }
}

TEST(EptzGeometry, ARestoreSetsTheSavedWindowsAndTheValueAndLeavesTheRest) {
    Fisheye::SavedLayout saved(0, "BkOriPlusFourEptz", 1);
    saved.value = 777;
    for (int index = 1; index <= 4; ++index) {
        const int position[4] = {index * 100, index * 200, 3, 4};
        saved.SetPosition(index, position);
    }
    const int outside[4] = {1, 1, 1, 1};
    saved.SetPosition(12, outside);
    Fisheye::EptzTable table{};
    // A mark in a window that was not saved, to show that the restore leaves its position alone as
    // well as its flag.
    table.windows[0].position[0] = 55;
    CFisheyeMode::RestoreEptzTable(saved, table, false);
    for (int index = 1; index <= 4; ++index) {
        EXPECT_EQ(table.windows[index].valid, 1);
        EXPECT_EQ(table.windows[index].position[0], index * 100);
        EXPECT_EQ(table.windows[index].position[1], index * 200);
    }
    EXPECT_EQ(table.windows[0].valid, 0);
    EXPECT_EQ(table.windows[0].position[0], 55);
    EXPECT_EQ(table.windows[5].valid, 0);
    EXPECT_EQ(table.values.originalValue, 777);
    EXPECT_EQ(table.values.panoramaValue, 0);
    EXPECT_EQ(table.values.valid, 1);
    // The last argument picks which value receives the saved 777: false fills originalValue, true
    // panoramaValue.
    CFisheyeMode::RestoreEptzTable(saved, table, true);
    EXPECT_EQ(table.values.panoramaValue, 777);
}

}  // namespace
