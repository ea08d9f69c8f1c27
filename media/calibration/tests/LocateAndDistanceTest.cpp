// Manual locate, distance measuring and the all-windows PTZ locate of one product model, driven by
// page calls and mouse events of the windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/calibration/CManualLocateCtrl.h"
#include "media/calibration/CMeasureDistance.h"
#include "media/calibration/CMultiPtzLocate.h"
#include "media/calibration/tests/CalibrationHost.h"
#include "media/ptz/CPTZLocate.h"

namespace {

constexpr int kPress = 5;
constexpr int kRelease = 6;
constexpr int kMove = 10;

class LocateTest : public CalibrationTesting::CalibrationHost {
  protected:
    void LoadObjects() override {
        locate_ = Load<Avcore::CManualLocateCtrl>();
        distance_ = Load<Avcore::CMeasureDistance>();
    }
    // Player 21 sits in window 7 with channel 3, the channel the manual locate event must report;
    // player 22 sits in window 9 with channel 4.
    void SetUp() override {
        CalibrationHost::SetUp();
        TwoWindows(800, 600, 800, 600);
        players.players[21] = PtzTesting::FakePlayers::Player{7, 11, 3};
        players.players[22] = PtzTesting::FakePlayers::Player{9, 11, 4};
    }
    // Same size as the windows, so x = 800 is the right edge and scales to 8191.
    const wpRect kArea{0, 0, 800, 600};

    Avcore::CManualLocateCtrl* locate_ = nullptr;
    Avcore::CMeasureDistance* distance_ = nullptr;
};

TEST_F(LocateTest, ClicksAndDragsBecomeManualLocateWithTheirDirection) {
    ASSERT_EQ(Call("EnableManualLocate", Params({{"enable", true}})), true);
    struct Case {
        const char* what;
        int fromX, fromY, toX, toY;
        int direction;
    };
    // The y axis grows downward, so 400 to 200 is a drag up. No movement gives -1, a downward drag
    // 0, an upward or level one 1.
    const Case cases[] = {
        {"a click", 400, 300, 400, 300, -1},
        {"up and to the right", 100, 400, 300, 200, 1},
        {"down and to the right", 100, 200, 300, 400, 0},
        {"horizontal", 100, 300, 500, 300, 1},
    };
    for (const Case& c : cases) {
        // Without this, the count of one event below would include those of earlier cases.
        ClearTexts();
        Mouse(7, kPress, c.fromX, c.fromY, kArea);
        if (c.fromX != c.toX || c.fromY != c.toY) {
            // A drag passes an intermediate point first, so the event must carry the release point
            // and not the first move.
            Mouse(7, kMove, c.fromX + 1, c.fromY + 1, kArea);
            Mouse(7, kMove, c.toX, c.toY, kArea);
        }
        Mouse(7, kRelease, c.toX, c.toY, kArea);
        const std::vector<Json::Value> events = Events("ManualLocate");
        ASSERT_EQ(events.size(), 1u) << c.what;
        const Json::Value& e = events[0];
        EXPECT_EQ(e["direction"].asInt(), c.direction) << c.what;
        // Integer division cuts the fraction: 400 * 8191 / 800 is 4095, not 4095.5.
        EXPECT_EQ(e["left"].asInt(), c.fromX * 8191 / 800) << c.what;
        EXPECT_EQ(e["top"].asInt(), c.fromY * 8191 / 600) << c.what;
        // The corners are start and end, not sorted: the drag up reports top 5460 and bottom 2730.
        EXPECT_EQ(e["right"].asInt(), c.toX * 8191 / 800) << c.what;
        EXPECT_EQ(e["bottom"].asInt(), c.toY * 8191 / 600) << c.what;
        EXPECT_EQ(e["channel"].asInt(), 3) << c.what;
    }
}

TEST_F(LocateTest, ASecondEnableMakesNoNewSelectorAndAClosedPlayerStopsItsSelector) {
    ASSERT_EQ(Call("EnableManualLocate", Params({{"enable", true}})), true);
    Avcore::CRectAreaSelOP* first = locate_->SelectorOf(21);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(locate_->SelectorCount(), 2u) << "one per window with a player";
    ASSERT_EQ(Call("EnableManualLocate", Params({{"enable", true}})), true);
    EXPECT_EQ(locate_->SelectorOf(21), first);
    EXPECT_EQ(locate_->SelectorCount(), 2u);
    // The selector is read through the old pointer afterwards, so closing a player must disable it
    // but keep the object alive.
    players.ReportStatus(21, Partsdeck::IPlayerMgrSet::PlayerClosed);
    EXPECT_FALSE(first->IsEnabled());
    EXPECT_TRUE(locate_->SelectorOf(22)->IsEnabled());
}

TEST_F(LocateTest, AReleaseAtTheRightEdgeMeasuresTheGridsEnd) {
    // The handler joins the window selected at the time of the call, so this comes first.
    display.selected = 9;
    ASSERT_EQ(Call("ActiveMeasureDistance", Params({{"enable", true}})), true);
    Mouse(9, kRelease, 800, 300, kArea);
    std::vector<Json::Value> events = Events("MeasureDistance");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["winID"].asInt(), 9);
    // Unlike manual locate, the position keeps its fraction: y = 300 gives 4095.5.
    EXPECT_TRUE(events[0]["x"].isDouble());
    EXPECT_EQ(events[0]["x"].asDouble(), 8191.0);
    EXPECT_DOUBLE_EQ(events[0]["y"].asDouble(), 300 * 8191.0 / 600);

    display.selected = 7;  // another selection later: the handler stays where it joined, and leaves from there
    ASSERT_EQ(Call("ActiveMeasureDistance", Params({{"enable", false}})), true);
    EXPECT_TRUE(display.handlers[9].empty());
    ClearTexts();
    Mouse(9, kRelease, 100, 100, kArea);
    EXPECT_TRUE(Events("MeasureDistance").empty());
}

TEST_F(LocateTest, DistanceMeasuringLeavesItsWindowBeforeTheComponentsAreReleased) {
    display.selected = 7;
    ASSERT_EQ(Call("ActiveMeasureDistance", Params({{"enable", true}})), true);
    ASSERT_EQ(display.handlers[7].size(), 1u);
    // The handler has to be gone once this signal returns, without a call that disables measuring.
    signals_.implComPreRelease.Emit();
    EXPECT_TRUE(display.handlers[7].empty());
}

// The PTZ locate of every window exists only for the model "QX7R", told when the plugin starts.
class MultiPtzLocateTest : public CalibrationTesting::CalibrationHost {
  protected:
    // The selectors are read from CPTZLocate in both forms, so only its pointer is kept.
    void LoadObjects() override {
        single_ = Load<Avcore::CPTZLocate>();
        Load<Avcore::CMultiPtzLocate>();
    }
    // The model has to be in facts_ before the signal, because that is when it is read.
    void Start(const char* model) {
        facts_.productModel = model;
        signals_.pluginInitialized.Emit();
        TwoWindows(800, 600, 800, 600);
        players.players[21] = PtzTesting::FakePlayers::Player{7, 11, 3};
        players.players[22] = PtzTesting::FakePlayers::Player{9, 11, 4};
        display.selected = 7;
    }
    Avcore::CPTZLocate* single_ = nullptr;
};

TEST_F(MultiPtzLocateTest, OnTheModelEveryWindowIsSwitched) {
    Start("QX7R");
    ASSERT_EQ(Call("ActivePTZLocate", Params({{"enable", true}})), true);
    ASSERT_NE(single_->SelectorOf(21), nullptr);
    ASSERT_NE(single_->SelectorOf(22), nullptr);
    // Window 9 is not the selected one, so its enabled selector shows that the call reached beyond
    // the selection.
    EXPECT_TRUE(single_->SelectorOf(22)->IsEnabled());
}

TEST_F(MultiPtzLocateTest, AnyOtherModelKeepsTheSelectedWindowForm) {
    // These differ from "QX7R" by case, by a suffix and by being empty, so only an exact match may
    // switch every window.
    for (const char* model : {"qx7r", "QX7R2", ""}) {
        Start(model);
        Call("ActivePTZLocate", Params({{"enable", true}}));
        EXPECT_NE(single_->SelectorOf(21), nullptr) << model;
        EXPECT_EQ(single_->SelectorOf(22), nullptr) << model;
    }
}

}  // namespace
