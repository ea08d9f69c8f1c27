// Manual calibration as the page drives it: two views, a live channel in each, points added on the
// grid, placed and dragged with the mouse and reported as "ManualCalibrationData".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/calibration/CManualCalibrationCtrl.h"
#include "media/calibration/tests/CalibrationHost.h"

namespace {

// Window handles of the two views, kept apart from the channel numbers 1 and 2 and the player ids
// 21 and 22, so a mix-up between them shows in the results.
constexpr int kIpc = 7;
constexpr int kPtz = 9;

class ManualCalibrationTest : public CalibrationTesting::CalibrationHost {
  protected:
    void LoadObjects() override { ctrl_ = Load<Avcore::CManualCalibrationCtrl>(); }
    // The order matters: windows and players stand ready first, then calibration is enabled, and
    // only then are channels 1 and 2 opened, which fixes channel 1 as the ipc channel for later
    // AddPoint calls. A failed ASSERT here ends Start alone, and the calling test runs on.
    void Start(float ipcWidth = 800, float ptzWidth = 800) {
        TwoWindows(ipcWidth, 600, ptzWidth, 600);
        players.players[21] = PtzTesting::FakePlayers::Player{kIpc, 11, 1};
        players.players[22] = PtzTesting::FakePlayers::Player{kPtz, 11, 2};
        ASSERT_EQ(Call("EnableManualCalibration", Params({{"enable", true}})), true);
        ASSERT_EQ(Call("OpenCalibrationVideo", Params({{"ipcChannel", 1}, {"ptzChannel", 2}})), true);
    }
    bool AddPoint(int channel, int id, int x, int y) {
        return Call("AddOneCalibrationPt", Params({{"channel", channel}, {"id", id}, {"x", x}, {"y", y}})).asBool();
    }
    wpRect Area(int window) { return display.rects[window]; }
    // The view's rectangle moved to the origin, as Mouse takes positions inside the view. The
    // height is taken from bottom alone, so this holds only for views whose top is 0.
    wpRect Local(int window) { return wpRect{0, 0, Area(window).right - Area(window).left, Area(window).bottom}; }

    Avcore::CManualCalibrationCtrl* ctrl_ = nullptr;
};

TEST_F(ManualCalibrationTest, EnablingTwiceDoesNothingTheSecondTime) {
    Start();
    EXPECT_EQ(display.shown, std::vector<std::string>{"2,0,2"});
    EXPECT_EQ(Call("EnableManualCalibration", Params({{"enable", true}})), true);
    EXPECT_EQ(display.shown, std::vector<std::string>{"2,0,2"});
    // A second registration on the window would make each mouse event count twice, so the handler
    // count is checked as well as the layout calls.
    EXPECT_EQ(display.handlers[kIpc].size(), 1u);
    EXPECT_EQ(video.opened, (std::vector<std::string>{"11 0 0 1 0 0", "11 1 0 2 0 0"}));
    EXPECT_EQ(Call("EnableManualCalibration", Params({{"enable", false}})), true);
    EXPECT_EQ(display.shown, (std::vector<std::string>{"2,0,2", "1,0,0"}));
    EXPECT_TRUE(display.handlers[kIpc].empty());
    EXPECT_EQ(players.DrawCount(21), 0u);
}

// Only the channel opened as ipcChannel selects the ipc editor. The other numbers, even the
// unopened 5 and the negative -1, fall through to the ptz editor and are still accepted.
TEST_F(ManualCalibrationTest, AChannelOtherThanTheIpcChannelGoesToThePtzView) {
    Start();
    struct Case {
        int channel;
        bool ipc;
    };
    const Case cases[] = {{1, true}, {2, false}, {5, false}, {-1, false}};
    int id = 1;
    for (const Case& c : cases) {
        ASSERT_TRUE(AddPoint(c.channel, id, 4095, 4095));
        const auto& editor = c.ipc ? ctrl_->IpcEditor() : ctrl_->PtzEditor();
        ASSERT_FALSE(editor.Points().empty());
        // New points go to the front of the list, and each case has its own id, so a point left by
        // an earlier case cannot satisfy this check.
        EXPECT_EQ(editor.Points().front().id, id) << c.channel;
        ++id;
    }
}

TEST_F(ManualCalibrationTest, GridPointsBecomePixelsOfTheView) {
    Start();
    // The half added for rounding does not push the end of the grid past the edge: 8191 * 800 /
    // 8191 + 0.5 is 800.5, cut to 800.
    ASSERT_TRUE(AddPoint(1, 3, 8191, 0));
    EXPECT_EQ(ctrl_->IpcEditor().Points().front().x, 800.0f) << "x 8191 is pixel 800";
    ASSERT_TRUE(AddPoint(1, 4, 4095, 4095));
    EXPECT_EQ(ctrl_->IpcEditor().Points().front().x, 400.0f) << "4095 * 800 / 8191 + 0.5";
    // 4095 * 600 / 8191 is 299.96, and with 0.5 added it is cut to 300.
    EXPECT_EQ(ctrl_->IpcEditor().Points().front().y, 300.0f);
}

TEST_F(ManualCalibrationTest, APlacedAndDraggedPointIsReportedOnTheGrid) {
    Start();
    // A point added at 0,0 waits for a click to place it, so the press and release below put it at
    // 400,300.
    ASSERT_TRUE(AddPoint(1, 3, 0, 0));
    ClearTexts();
    Mouse(kIpc, 5, 400, 300, Local(kIpc));
    Mouse(kIpc, 6, 400, 300, Local(kIpc));
    std::vector<Json::Value> events = Events("ManualCalibrationData");
    ASSERT_EQ(events.size(), 1u);
    Json::Value expected;
    // The way back to the grid cuts the fraction: 400 * 8191 / 800 and 300 * 8191 / 600 are both
    // 4095.5 and are reported as 4095.
    Foundation::ParseJson(R"({"channel":1,"sensor":0,"id":3,"x":4095,"y":4095})", expected);
    EXPECT_EQ(events[0], expected);

    // To the right edge: the box stops inside, and the report never passes the grid's end.
    ASSERT_TRUE(AddPoint(2, 8, 7800, 4095));
    ClearTexts();
    const float startX = ctrl_->PtzEditor().Points().front().x;
    Mouse(kPtz, 5, static_cast<int>(startX), 300, Local(kPtz));
    // One pixel a step, because a move that would take the box over the edge is ignored as a
    // whole. From 762 the centre gets to 785, where the box of 15 pixels either side ends at 800;
    // a single long jump would leave it short of the edge.
    for (int x = static_cast<int>(startX) + 1; x <= 820; ++x) {
        Mouse(kPtz, 10, x, 300, Local(kPtz));
    }
    Mouse(kPtz, 6, 820, 300, Local(kPtz));
    events = Events("ManualCalibrationData");
    // Without this check the loop below would pass on an empty list.
    ASSERT_FALSE(events.empty());
    for (const Json::Value& e : events) {
        EXPECT_EQ(e["channel"].asInt(), 2);
        EXPECT_LE(e["x"].asInt(), 8191);
    }
    EXPECT_EQ(ctrl_->PtzEditor().Points().front().box.right, 800.0f) << "the box touches the edge";
}

TEST_F(ManualCalibrationTest, TheSensorMarkerOfViewZeroFollowsTheSensor) {
    Start(801, 640);
    // With sensor 0 the marker stands at a quarter of the width, 801 * 0.25 = 200.25 cut to 200,
    // while the ptz view keeps its marker in the middle, 640 / 2.
    EXPECT_EQ(ctrl_->IpcEditor().Location().x, 200.0f);
    EXPECT_EQ(ctrl_->PtzEditor().Location().x, 320.0f);
    EXPECT_EQ(ctrl_->PtzEditor().Location().y, 300.0f);
    ASSERT_TRUE(AddPoint(1, 1, 100, 100));
    ASSERT_TRUE(AddPoint(2, 2, 100, 100));
    EXPECT_EQ(Call("SwitchCalibrationSensor",
                   Params({{"sensorIndex", 1}, {"left", 0}, {"top", 0}, {"right", 0}, {"bottom", 0}})),
              true);
    EXPECT_EQ(ctrl_->IpcEditor().Location().x, 600.0f) << "3 x trunc(801 x 0.25)";
    EXPECT_EQ(ctrl_->IpcEditor().Location().y, 300.0f);
    // Switching the sensor drops the points of both views, not only those of the view whose marker
    // moves.
    EXPECT_TRUE(ctrl_->IpcEditor().Points().empty());
    EXPECT_TRUE(ctrl_->PtzEditor().Points().empty());
}

TEST_F(ManualCalibrationTest, WithoutADeviceSwitchingTheChannelIsFalseAndLeavesBothEditorsEmpty) {
    Start();
    ASSERT_TRUE(AddPoint(1, 1, 100, 100));
    ASSERT_TRUE(AddPoint(2, 2, 100, 100));
    video.lastLogin = 0;
    // The answer is false, yet the points are gone: a false result does not mean that the editors
    // were left as they were.
    EXPECT_EQ(Call("SwitchCalibrationChannel", Params({{"channel", 4}})), false);
    EXPECT_TRUE(ctrl_->IpcEditor().Points().empty());
    EXPECT_TRUE(ctrl_->PtzEditor().Points().empty());
    EXPECT_EQ(Call("OpenCalibrationVideo", Params({{"ipcChannel", 1}, {"ptzChannel", 2}})), false);
    EXPECT_EQ(video.opened.size(), 2u) << "only the first opening reached the device";
}

TEST_F(ManualCalibrationTest, ResizedViewsRescaleTheirPointsAndPtzLocateGoesToViewOne) {
    Start();
    ASSERT_TRUE(AddPoint(2, 1, 4095, 4095));
    // The new rectangle is 400 by 300, half of the old 800 by 600, so the point at pixel 400 moves
    // to 200. The left offset of 400 is not added to it.
    regionChange_.Emit(kPtz, wpRect{400, 0, 800, 300});
    EXPECT_EQ(ctrl_->PtzEditor().Points().front().x, 200.0f);
    EXPECT_EQ(Call("EnableCalibrationPtzLocate", Params({{"enable", true}})), true);
    EXPECT_EQ(video.locates, std::vector<std::string>{"9 on"});
}

}  // namespace
