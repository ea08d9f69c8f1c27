// The focus tools over a live window: focus and depth-of-field states from the stream passed to
// the page, the autofocus peak read-out drawn on the player's drawing thread, and the local-focus
// rectangle reported on the grid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/JsonText.h"
#include "media/calibration/CAutoFocusInfoPulisher.h"
#include "media/calibration/CDepthFieldInfoPulisher.h"
#include "media/calibration/CFocusAssistCtrl.h"
#include "media/calibration/CLocalFocusCtrl.h"
#include "media/calibration/tests/CalibrationHost.h"

namespace {

// The tests switch a tool on by its method name with JSON parameters, feed it through player 21 or
// mouse events on window 7, and read back page events, forwarded messages or drawn texts.
class FocusTest : public CalibrationTesting::CalibrationHost {
  protected:
    // Runs inside the base SetUp, after the fakes are bound and before start-up, so the tools find
    // their sets filled but the window and player of this fixture not yet there.
    void LoadObjects() override {
        Load<Avcore::CAutoFocusInfoPulisher>();
        depth_ = Load<Avcore::CDepthFieldInfoPulisher>();
        assist_ = Load<Avcore::CFocusAssistCtrl>();
        Load<Avcore::CLocalFocusCtrl>();
        forwarding_->ForwardMessage.bind(this, &FocusTest::Forward);
    }
    void SetUp() override {
        CalibrationHost::SetUp();
        // View 0 is window 7; the depth-field form finds (0, 0) as well.
        display.windowIds[{0, 0}] = 7;
        // Window 8 exists but has no player, which lets a test tell a missing player from a
        // missing window.
        display.windowIds[{2, 0}] = 8;
        display.rects[7] = wpRect{0, 0, 400, 300};
        display.selected = 7;
        // Player 21 belongs to window 7; the 3 is the channel that the focus event is expected to
        // carry.
        players.players[21] = PtzTesting::FakePlayers::Player{7, 11, 3};
    }
    bool Forward(const char* name, const char* text) {
        forwarded_.push_back(std::string(name) + " " + text);
        return true;
    }
    // Clearing first limits the result to one frame. The recorder keeps that frame afterwards, so
    // a test can still read positions and pens. A call is also one drawing for the overlay, which
    // matters where drawings are counted.
    std::vector<std::string> Drawn() {
        display.render.Clear();
        players.DrawFrame(21, nullptr);
        std::vector<std::string> texts;
        for (const auto& text : display.render.texts) {
            texts.push_back(text.text);
        }
        return texts;
    }

    Avcore::CDepthFieldInfoPulisher* depth_ = nullptr;
    Avcore::CFocusAssistCtrl* assist_ = nullptr;
    std::vector<std::string> forwarded_;
};

// One of the four texts gives an event. The others are turned down: the second has the whole
// number 1 as focus instead of a real number, the third has no status and the fourth is incomplete
// JSON. The channel is not in the stream but added from the player.
TEST_F(FocusTest, FocusStatusWithRealFocusAndZoomReachesThePage) {
    ASSERT_EQ(Call("ActivateAutoFocus", Params({{"viewIndex", 0}, {"enable", true}})), true);
    players.Deliver(21, R"({"FocusStatus": {"Focus": 1.5, "Zoom": 2.0, "Status": "Normal"}})");
    players.Deliver(21, R"({"FocusStatus": {"Focus": 1, "Zoom": 2.0, "Status": "Normal"}})");
    players.Deliver(21, R"({"FocusStatus": {"Focus": 1.5, "Zoom": 2.0}})");
    players.Deliver(21, R"({"FocusStatus": )");
    const std::vector<Json::Value> events = Events("FocusStatus");
    ASSERT_EQ(events.size(), 1u);
    Json::Value expected;
    Foundation::ParseJson(R"({"focus": 1.5, "zoom": 2.0, "focusStatus": "Normal", "channel": 3})", expected);
    EXPECT_EQ(events[0], expected);
}

TEST_F(FocusTest, SwitchingOnTwiceConnectsOnceAndAClosedPlayerCanBeSwitchedOnAgain) {
    EXPECT_EQ(Call("ActivateAutoFocus", Params({{"nodeIndex", 2}, {"viewIndex", 0}, {"enable", true}})), false)
        << "a window without a player";
    ASSERT_EQ(Call("ActivateAutoFocus", Params({{"viewIndex", 0}, {"enable", true}})), true);
    ASSERT_EQ(Call("ActivateAutoFocus", Params({{"viewIndex", 0}, {"enable", true}})), true);
    // The handler list would hold one entry even after a second connect, so the number of calls is
    // checked.
    EXPECT_EQ(players.dataConnects, 1);
    players.ReportStatus(21, Partsdeck::IPlayerMgrSet::PlayerClosed);
    // Closing the player must drop the handler, or the next switch-on would take the tool for
    // already connected and the later event would not come.
    EXPECT_EQ(players.DataCount(21), 0u);
    ASSERT_EQ(Call("ActivateAutoFocus", Params({{"nodeIndex", 0}, {"viewIndex", 0}, {"enable", true}})), true);
    players.Deliver(21, R"({"FocusStatus": {"Focus": 0.5, "Zoom": 1.0, "Status": "Busy"}})");
    EXPECT_EQ(Events("FocusStatus").size(), 1u);
    ASSERT_EQ(Call("ActivateAutoFocus", Params({{"viewIndex", 0}, {"enable", false}})), true);
    EXPECT_EQ(players.DataCount(21), 0u);
}

// Of three deliveries two reach the page: an object and an array pass unchanged, while null counts
// as no status.
TEST_F(FocusTest, DepthFieldStatusPassesWhateverItHolds) {
    ASSERT_EQ(Call("SetDepthFieldEnable", Params({{"viewIndex", 0}, {"enable", true}})), true);
    ASSERT_NE(depth_->EntryOf(21), nullptr);
    players.Deliver(21, R"({"DepthFieldStatus": {"Near": 1}})");
    players.Deliver(21, R"({"DepthFieldStatus": null})");
    players.Deliver(21, R"({"DepthFieldStatus": [1, 2]})");
    const std::vector<Json::Value> events = Events("DepthFieldStatus");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["Near"].asInt(), 1);
    EXPECT_TRUE(events[1].isArray());
}

TEST_F(FocusTest, PeaksShowTheCurrentAndTheHighestUntilTheTimerLowersIt) {
    ASSERT_EQ(Call("SetAFEnable", Params({{"enable", true}})), true);
    EXPECT_TRUE(Drawn().empty()) << "no peak yet";
    players.Deliver(21, R"({"FocusStatus": {"AutofocusPeak": 0}})");
    EXPECT_TRUE(Drawn().empty()) << "a zero peak is no peak";
    // The peaks fall from 120 to 80 and rise to 95, so the last value and the highest differ and a
    // mix-up of the two would show.
    for (int peak : {120, 80, 95}) {
        players.Deliver(21, "{\"FocusStatus\": {\"AutofocusPeak\": " + std::to_string(peak) + "}}");
        Drawn();
    }
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"AF Peak: 95", "AF Max: 120"}));
    ASSERT_EQ(timerFake.intervals, std::vector<uint64_t>{20000});
    // Firing the timer stands for the 20000 interval running out; the maximum then falls from 120
    // to the current 95 instead of vanishing.
    timerFake.FireAll();
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"AF Peak: 95", "AF Max: 95"}));
    const auto& line2 = display.render.texts[1];
    EXPECT_EQ(line2.at.x, 10.0f);
    EXPECT_EQ(line2.at.y, 30.0f + 10.0f) << "below line 1, whose height is the pen's size";
}

TEST_F(FocusTest, FromTheFifthDrawingTheTextTakesTheColourOfItsPlace) {
    ASSERT_EQ(Call("SetAFEnable", Params({{"viewIndex", 0}, {"enable", true}})), true);
    players.Deliver(21, R"({"FocusStatus": {"AutofocusPeak": 42}})");
    // Nothing is drawn before the loop, so entry 0 belongs to the first drawing of all. A read-out
    // drawn earlier would shift the whole sequence.
    std::vector<float> reds;
    for (int i = 0; i < 8; ++i) {
        Drawn();
        reds.push_back(display.render.texts.at(0).pen.red);
    }
    // The 10 is the red part of the recorder's place colour. The sixth and seventh drawings take
    // it and the eighth is back at 255.
    EXPECT_EQ(reds, (std::vector<float>{255, 255, 255, 255, 255, 10, 10, 255}));
}

TEST_F(FocusTest, PenSizesFollowTheSmallerSide) {
    struct Case {
        int width, height;
        float size;
    };
    // A tenth of the smaller side fits only the first case, 300 giving 30. For 1080 it would be
    // 108 and for 20 it would be 2, where 60 and 3 are expected, so these cases pin down both
    // ends.
    for (const Case& c : {Case{400, 300, 30}, Case{1920, 1080, 60}, Case{20, 20, 3}}) {
        EXPECT_EQ(Avcore::CFocusAssistOverlay::PenSizeFor(c.width, c.height), c.size) << c.width << "x" << c.height;
    }
}

// The read-out holds three things: a draw handler, a data handler and a timer. One of each after
// two switch-ons, and none after a single switch-off, shows that the calls are not counted against
// each other.
TEST_F(FocusTest, SwitchingTheReadOutOnTwiceAttachesOnceAndOffLetsGoOfEverything) {
    ASSERT_EQ(Call("SetAFEnable", Params({{"enable", true}})), true);
    ASSERT_EQ(Call("SetAFEnable", Params({{"enable", true}})), true);
    EXPECT_EQ(players.DrawCount(21), 1u);
    EXPECT_EQ(players.DataCount(21), 1u);
    EXPECT_EQ(timerFake.timers.size(), 1u);
    ASSERT_EQ(Call("SetAFEnable", Params({{"enable", false}})), true);
    EXPECT_EQ(players.DrawCount(21), 0u);
    EXPECT_EQ(players.DataCount(21), 0u);
    EXPECT_TRUE(timerFake.timers.empty());
}

TEST_F(FocusTest, ALocalFocusDragIsForwardedOnTheGrid) {
    ASSERT_EQ(Call("ActiveLocalFocus", Params({{"enable", true}})), true);
    const wpRect area{0, 0, 400, 200};
    // Kind 5 is the button going down, 10 a move and 6 the button going up. The press is at a
    // quarter of the area and the release at three quarters, in both directions.
    Mouse(7, 5, 100, 50, area);
    Mouse(7, 10, 101, 51, area);
    Mouse(7, 10, 300, 150, area);
    Mouse(7, 6, 300, 150, area);
    // A quarter and three quarters of 8191 are 2047.75 and 6143.25, cut to 2047 and 6143. The text
    // is compared whole, so member order and the closing line break count as well.
    EXPECT_EQ(forwarded_, std::vector<std::string>{
                              "SelectLocolFocusRegion {\"event\":\"SelectLocolFocusRegion\",\"params\":{\"bottom\":6143,"
                              "\"left\":2047,\"right\":6143,\"top\":2047}}\n"});
    ASSERT_FALSE(avOperations_->FocusSelectedWindow.empty());
    EXPECT_TRUE(avOperations_->FocusSelectedWindow(false));
    // Empties the list so that the last check sees only what comes after the tool was switched
    // off.
    forwarded_.clear();
    Mouse(7, 5, 100, 50, area);
    Mouse(7, 6, 100, 50, area);
    EXPECT_TRUE(forwarded_.empty()) << "switched off through the AV-operation slot";
}

}  // namespace
