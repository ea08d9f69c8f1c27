// The sub-views of a split mode: alarmed targets reported by the overlay drawer stand-in, the glide
// towards them, time limits, and the mouse edits of the fixed regions.
#include <atomic>
#include <cmath>
#include <sstream>

#include "media/players/CLayoutSplitMode.h"
#include "media/players/CSplitModeFactory.h"
#include "media/players/tests/SplitHost.h"

namespace {

using Avcore::CSplitModeHelper;
using SplitTesting::kPlayer;
using SplitTesting::kWindow;

class CSplitModeHelperTest : public SplitTesting::SplitHost {
  protected:
    void TearDown() override {
        if (mode_ != nullptr) {
            mode_->Release();
        }
        SplitHost::TearDown();
    }
    // A mode with the page's layout; its worker is paused so that the test runs each step.
    CSplitModeHelper& Start(const char* name, const char* layout) {
        mode_ = dynamic_cast<Avcore::CLayoutSplitMode*>(Avcore::CSplitModeFactory().Create(name, &context_, kWindow, kPlayer));
        EXPECT_NE(mode_, nullptr);
        CSplitModeHelper& helper = mode_->Helper();
        helper.PauseWorkerForTests(true);
        helper.SetClockForTests([this] { return nowUs_.load(); });
        Json::Value param;
        EXPECT_TRUE(Foundation::ParseJson(layout, param));
        EXPECT_TRUE(mode_->ApplyParam(param));
        return helper;
    }
    // One drawer step of a target, as a script line.
    static std::string Step(int event, int object, int x, int y, int halfWidth, int halfHeight, int objectClass = 1) {
        std::ostringstream text;
        text << R"({"event": )" << event << R"(, "object": )" << object << R"(, "sub": 0, "class": )" << objectClass
             << R"(, "box": [)" << x << ", " << y << ", " << halfWidth << ", " << halfHeight << "]}";
        return text.str();
    }
    void Targets(const std::vector<std::string>& steps) {
        std::string script = "[";
        for (size_t i = 0; i < steps.size(); ++i) {
            script += (i == 0 ? "" : ",") + steps[i];
        }
        PlayTargets(script + "]");
    }

    Avcore::CLayoutSplitMode* mode_ = nullptr;
    std::atomic<uint64_t> nowUs_{1000000};
};

// Two sub-views centred at 1499.5 and 2500.5 (grid), a target at about 2000: whole distances 500 both.
// The class index an alarm carries before the target's object ID: any, since targets match by ID.
constexpr int kAlarmClass = 7;
constexpr const char* kTwoSides = "[[999,1500,2000,2500],[2000,1500,3001,2500],[4000,4000,5000,5000]]";

struct ChoiceCase {
    const char* what;
    int boxX;  // grid of the full-view area is 8191 wide for the box
    bool alarmed;
    int expectedSubView;  // -2: not tracked at all
};

TEST_F(CSplitModeHelperTest, ANewAlarmedTargetTakesTheNearestFixedSubViewTheLowerIndexOnATie) {
    // One plus three: full-view area 4095.5 wide, so a box x of 4000 is a grid x of 2000 (less a hair).
    const ChoiceCase cases[] = {
        {"equal distances go to the lower index", 4000, true, 0},
        {"the nearer one wins", 5400, true, 1},
        {"a target that raised no alarm is not followed", 4000, false, -2},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.what);
        CSplitModeHelper& helper = Start("OnePlusThree", kTwoSides);
        if (c.alarmed) {
            alarmInfo_.Emit(kAlarmClass, 9);
        }
        Targets({Step(1, 9, c.boxX, 4000, 40, 60)});
        const std::vector<CSplitModeHelper::Track> tracks = helper.Tracks();
        if (c.expectedSubView == -2) {
            EXPECT_TRUE(tracks.empty());
        } else {
            ASSERT_EQ(tracks.size(), 1u);
            EXPECT_EQ(tracks[0].subView, c.expectedSubView);
            // 640 x 480 over the range 8192: the centre and half sizes in picture pixels, zoom 2 for a small one.
            EXPECT_FLOAT_EQ(tracks[0].x, static_cast<float>(640 * c.boxX / 8192));
            EXPECT_EQ(tracks[0].halfHeight, 60 * 480 / 8192);
            EXPECT_FLOAT_EQ(tracks[0].zoom, 2.0f);
        }
        mode_->Release();
        mode_ = nullptr;
        RunTasks();
    }
}

// The decisive size above 130 pixels zooms less.
TEST_F(CSplitModeHelperTest, ABigTargetIsShownWithLessZoom) {
    CSplitModeHelper& helper = Start("OnePlusThree", kTwoSides);
    alarmInfo_.Emit(kAlarmClass, 3);
    Targets({Step(1, 3, 4000, 4000, 400, 2400)});  // half height 140 pixels
    ASSERT_EQ(helper.Tracks().size(), 1u);
    EXPECT_FLOAT_EQ(helper.Tracks()[0].zoom, 1.5f);
}

// Each move of the target is one update. After a full cycle of 14 the sub-view follows; when the
// target has moved on, the next cycle glides the view there in 13 runs of the worker, one queued
// point per run.
TEST_F(CSplitModeHelperTest, ASubViewFollowsAnAlarmedTargetInSmallStepsAndReturnsAfterItsTimeLimit) {
    CSplitModeHelper& helper = Start("OnePlusThree", kTwoSides);
    helper.SetTrackTime(0, 10);
    // Sub-view 0 shows picture x 156..312, centre 234; the target is at 312, then at 468.
    const Avcore::SplitRegion fixedRegion = helper.Regions()[0];
    alarmInfo_.Emit(kAlarmClass, 5);
    std::vector<std::string> steps{Step(1, 5, 4000, 4000, 200, 200)};
    for (int i = 0; i < 15; ++i) {
        steps.push_back(Step(2, 5, 4000, 4000, 200, 200));
    }
    Targets(steps);
    ASSERT_EQ(helper.Tracks().size(), 1u);
    EXPECT_EQ(helper.Tracks()[0].subView, 0);
    EXPECT_FALSE(helper.SubViews()[0].fixed) << "following after a full step cycle";
    for (int run = 0; run < 14; ++run) {
        helper.RunWorkerStep();
    }
    const Avcore::SplitRegion atFirst = helper.Regions()[0];
    EXPECT_EQ((atFirst.left + atFirst.right) / 2, 312);
    EXPECT_EQ(SplitRecord()[0], atFirst.left) << "each step goes to the play library";

    steps.clear();
    for (int i = 0; i < 14; ++i) {
        steps.push_back(Step(2, 5, 6000, 4000, 200, 200));
    }
    Targets(steps);
    EXPECT_EQ(helper.SubViews()[0].queue.size(), 14u) << "the last point, twelve between, the target";
    std::vector<int> centres;
    for (int run = 0; run < 14; ++run) {
        helper.RunWorkerStep();
        const Avcore::SplitRegion r = helper.Regions()[0];
        centres.push_back((r.left + r.right) / 2);
    }
    EXPECT_EQ(helper.CurrentSubView(), 0);
    EXPECT_EQ(centres.front(), 312);
    EXPECT_EQ(centres.back(), 640 * 6000 / 8192);
    for (size_t i = 1; i < centres.size(); ++i) {
        EXPECT_GE(centres[i], centres[i - 1]);
        EXPECT_LE(centres[i] - centres[i - 1], 13) << "a glide, not a jump";
    }
    // Ten seconds after the target appeared the sub-view shows its fixed region again; the target is
    // still tracked, without a sub-view.
    nowUs_ += 10000000;
    helper.RunWorkerStep();
    EXPECT_TRUE(helper.SubViews()[0].fixed);
    ASSERT_EQ(helper.Tracks().size(), 1u);
    EXPECT_EQ(helper.Tracks()[0].subView, -1);
    const Avcore::SplitRegion back = helper.Regions()[0];
    EXPECT_EQ(back.left, fixedRegion.left);
    EXPECT_EQ(back.right, fixedRegion.right);
}

// A target that stays within half the view's half-diagonal of its centre never moves the view.
TEST_F(CSplitModeHelperTest, ATargetWellInsideTheViewLeavesItWhereItIs) {
    CSplitModeHelper& helper = Start("OnePlusThree", kTwoSides);
    alarmInfo_.Emit(kAlarmClass, 5);
    // Sub-view 0 shows picture x 156..312, y 175..293: centre (234, 234).
    std::vector<std::string> steps{Step(1, 5, 2995, 3994, 20, 20)};
    for (int i = 0; i < 40; ++i) {
        steps.push_back(Step(2, 5, 2995 + (i % 3) * 10, 3994, 20, 20));
    }
    Targets(steps);
    EXPECT_TRUE(helper.SubViews()[0].fixed);
    EXPECT_LE(helper.SubViews()[0].queue.size(), 1u);
}

TEST_F(CSplitModeHelperTest, ADisappearingTargetFreesItsSubView) {
    CSplitModeHelper& helper = Start("OnePlusThree", kTwoSides);
    alarmInfo_.Emit(kAlarmClass, 5);
    Targets({Step(1, 5, 4000, 4000, 200, 200), Step(3, 5, 0, 0, 0, 0)});
    EXPECT_TRUE(helper.Tracks().empty());
    EXPECT_TRUE(helper.SubViews()[0].fixed);
    // A move without a valid box, or a valid flag with no box, does nothing.
    PlayTargets(R"([{"event": 2, "object": 5, "box": null, "valid": true}, {"event": 2, "object": 5}])");
    EXPECT_TRUE(helper.Tracks().empty());
}

// The list keeps the newest 21 pairs, so targets alarmed later are still followed.
TEST_F(CSplitModeHelperTest, RecentAlarmsDropTheOldestPair) {
    CSplitModeHelper& helper = Start("OnePlusThree", kTwoSides);
    for (int id = 1; id <= 25; ++id) {
        alarmInfo_.Emit(kAlarmClass, id);
    }
    const auto alarms = helper.RecentAlarms();
    ASSERT_EQ(alarms.size(), 21u);
    EXPECT_EQ(alarms.front().second, 5);
    EXPECT_EQ(alarms.back().second, 25);
    Targets({Step(1, 25, 4000, 4000, 40, 40), Step(1, 2, 4000, 4000, 40, 40)});
    ASSERT_EQ(helper.Tracks().size(), 1u);
    EXPECT_EQ(helper.Tracks()[0].objectId, 25);
}

TEST_F(CSplitModeHelperTest, AnalysisDataOfTracksSetsTheCoordinateRange) {
    CSplitModeHelper& helper = Start("OnePlusThree", kTwoSides);
    players_.decoded.Emit(kPlayer, nullptr, 6, 0, 0, nullptr);
    EXPECT_EQ(helper.CoordinateRange(), 1024);
    players_.decoded.Emit(kPlayer, nullptr, 7, 0, 0, nullptr);
    EXPECT_EQ(helper.CoordinateRange(), 8192);
}

TEST_F(CSplitModeHelperTest, OneWheelNotchNarrowsAFixedRegionAroundItsCentre) {
    // Sub-view 1 is current at the start; it spans 2000 x 2000 grid units.
    CSplitModeHelper& helper = Start("OnePlusFive", "[[0,0,500,500],[1000,1000,3000,3000],[0,0,500,500],"
                                                    "[0,0,500,500],[0,0,500,500]]");
    WinEventArgs wheel = Event(12, 100, 100, 120);
    EXPECT_TRUE(helper.AcceptMouseWheel(0, &wheel, nullptr, nullptr));
    EXPECT_EQ(helper.OnMouseWheel(&wheel, 0), 1);
    const wpRect source = helper.SubViews()[1].source;
    EXPECT_FLOAT_EQ(source.left, 1500);
    EXPECT_FLOAT_EQ(source.top, 1500);
    EXPECT_FLOAT_EQ(source.right, 2500);
    EXPECT_FLOAT_EQ(source.bottom, 2500);
    const std::vector<Json::Value> events = Events("SplitMode");
    ASSERT_EQ(events.size(), 1u);
    Json::Value narrowed;
    ASSERT_TRUE(Foundation::ParseJson("[1500,1500,2500,2500]", narrowed));
    EXPECT_EQ(events[0]["data"][1], narrowed);
    EXPECT_EQ(events[0]["data"].size(), 5u);
    // Back the other way: widened by half again, 2000 x 2000.
    wheel.wheelDelta = -120;
    helper.OnMouseWheel(&wheel, 0);
    EXPECT_FLOAT_EQ(helper.SubViews()[1].source.left, 1250);
    EXPECT_FLOAT_EQ(helper.SubViews()[1].source.right, 2750);
}

TEST_F(CSplitModeHelperTest, DraggingMovesTheCurrentRegionInsideTheFullView) {
    CSplitModeHelper& helper = Start("OnePlusFive", "[[0,0,500,500],[1000,1000,3000,3000],[0,0,500,500],"
                                                    "[0,0,500,500],[0,0,500,500]]");
    // 640 pixels wide: 8191 / 640 grid units per pixel. Press inside sub-view 1, move 10 pixels right.
    WinEventArgs press = Event(5, 156, 156);
    int primary = 0;
    int secondary = 0;
    EXPECT_TRUE(helper.AcceptLButtonDown(0, &press, &primary, &secondary));
    EXPECT_EQ(primary, 4);
    helper.OnLButtonDown(&press, 0);
    WinEventArgs move = Event(10, 166, 156);
    EXPECT_TRUE(helper.AcceptMouseMove(0, &move, nullptr, nullptr));
    helper.OnMouseMove(&move, 0);
    const wpRect moved = helper.SubViews()[1].source;
    EXPECT_FLOAT_EQ(moved.left, 1000 + std::trunc(10 * 8191.0f / 640));
    EXPECT_FLOAT_EQ(moved.top, 1000);
    // Far past the full view's right edge: that axis stays.
    WinEventArgs away = Event(10, 636, 156);
    helper.OnMouseMove(&away, 0);
    EXPECT_FLOAT_EQ(helper.SubViews()[1].source.left, moved.left);
    EXPECT_EQ(Events("SplitMode").size(), 2u);
    // With operations off nothing moves.
    helper.EnableOperation(false);
    WinEventArgs more = Event(10, 170, 170);
    EXPECT_EQ(helper.OnMouseMove(&more, 0), 0);
}

TEST_F(CSplitModeHelperTest, TrackModeOneSwitchesTheDrawerCallbackOffAndKeepsFixedRegions) {
    CSplitModeHelper& helper = Start("OnePlusThree", kTwoSides);
    EXPECT_EQ(Drawer().trackCallbackSet, 1);
    helper.SetTrackMode(1);
    EXPECT_EQ(Drawer().trackCallbackSet, 0);
    helper.SetTrackMode(0);
    EXPECT_EQ(Drawer().trackCallbackSet, 1);
}

}  // namespace
