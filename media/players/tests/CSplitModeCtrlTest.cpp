// The page's split-mode methods over the split modes and the stand-ins.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "media/players/CSplitModeCtrl.h"
#include "media/players/CSubViewSplitMode.h"
#include "media/players/tests/SplitHost.h"

namespace {

using SplitTesting::kPlayer;
using SplitTesting::kWindow;

// Puts a split-mode controller on top of the simulated host and records each "mode created"
// signal, so tests can see both the current mode and how often one was made.
class CSplitModeCtrlTest : public SplitTesting::SplitHost {
  protected:
    void SetUp() override {
        SplitHost::SetUp();
        ctrl_ = std::make_unique<Avcore::CSplitModeCtrl>(&context_);
        // The signal is found by this exact string, so its spelling must match the one the
        // controller emits; otherwise created_ would stay empty.
        Foundation::ConnectHostSignal(&context_, "multiScreenDiaplayCreatedSignal",
                                      fastdelegate::FastDelegate2<int, char*>(this, &CSplitModeCtrlTest::OnCreated));
        signals_.implComLoaded.Emit();
    }
    // Takes things down in reverse: the exit signal makes the controller give up its mode, the
    // queued tasks finish that work, and then the controller is destroyed, while the host it uses
    // still exists.
    void TearDown() override {
        signals_.localFuncOPExit.Emit();
        RunTasks();
        ctrl_.reset();
        SplitHost::TearDown();
    }
    // The null check is needed because building a std::string from a null pointer is undefined
    // behaviour.
    void OnCreated(int windowId, char* mode) { created_.emplace_back(windowId, mode == nullptr ? "" : mode); }
    Json::Value Show(const char* mode) {
        Json::Value params;
        params["mode"] = mode;
        return Call("SetShowMultiScreenMode", params);
    }
    // The extra parameter selects the other overload of the same page method.
    Json::Value Show(const char* mode, const char* param) {
        Json::Value params;
        params["mode"] = mode;
        params["param"] = param;
        return Call("SetShowMultiScreenMode", params);
    }

    std::unique_ptr<Avcore::CSplitModeCtrl> ctrl_;
    std::vector<std::pair<int, std::string>> created_;
};

TEST_F(CSplitModeCtrlTest, AnUnregisteredNameAfterAWorkingModeLeavesNoModeAndAnswersFalse) {
    ASSERT_EQ(Show("OnePlusFive"), true);
    ASSERT_NE(ctrl_->CurrentMode(), nullptr);
    EXPECT_EQ(Port().splitMode, 2);
    EXPECT_EQ(created_, (std::vector<std::pair<int, std::string>>{{kWindow, "OnePlusFive"}}));
    EXPECT_EQ(Show("OnePlusEleven"), false);
    RunTasks();
    EXPECT_EQ(ctrl_->CurrentMode(), nullptr);
    EXPECT_EQ(Drawer().trackCallbackSet, 0) << "the working mode was released";
    // Two different failures: without its parameters the call matches no overload and answers
    // null, while the complete call below reaches the controller and answers false because there
    // is no mode.
    EXPECT_EQ(Call("SetTrackTime", Json::Value(Json::objectValue)).isNull(), true) << "no such overload";
    Json::Value times;
    times["minTime"] = 1;
    times["maxTime"] = 5;
    EXPECT_EQ(Call("SetTrackTime", times), false);
}

TEST_F(CSplitModeCtrlTest, EmptyNamesAndWindowsWithoutAPlayerKeepThePreviousMode) {
    ASSERT_EQ(Show("OnePlusThree"), true);
    // Kept for comparison. An empty name or a missing player is refused before the current mode is
    // touched, unlike an unknown name, which costs the working mode.
    Avcore::ISplitMode* mode = ctrl_->CurrentMode();
    EXPECT_EQ(Show(""), false);
    players_.activePlayer = 0;
    EXPECT_EQ(Show("OnePlusFive"), false);
    EXPECT_EQ(ctrl_->CurrentMode(), mode);
}

TEST_F(CSplitModeCtrlTest, TrackSettingsNeedAModeAndAnswerTrueWhateverItDid) {
    Json::Value times;
    times["minTime"] = 2;
    times["maxTime"] = 10;
    Json::Value enable;
    enable["enable"] = false;
    Json::Value trackMode;
    trackMode["mode"] = 1;
    EXPECT_EQ(Call("SetTrackTime", times), false);
    EXPECT_EQ(Call("EnableOperation", enable), false);
    EXPECT_EQ(Call("SetMultiScreenTrackMode", trackMode), false);
    ASSERT_EQ(Show("Original"), true);
    EXPECT_EQ(Call("SetTrackTime", times), true);
    EXPECT_EQ(Call("EnableOperation", enable), true);
    ASSERT_EQ(Show("OnePlusThree"), true);
    // True means that a mode was there to take the call, not that it had an effect: the drawer
    // still has no track callback.
    EXPECT_EQ(Call("SetMultiScreenTrackMode", trackMode), true);
    EXPECT_EQ(Drawer().trackCallbackSet, 0);
}

TEST_F(CSplitModeCtrlTest, AParamThatIsNoArrayMakesTheModeAgainWithItsDefaultLayout) {
    ASSERT_EQ(Show("OnePlusThree", "{\"a\": 1}"), true);
    auto* mode = dynamic_cast<Avcore::CSubViewSplitMode*>(ctrl_->CurrentMode());
    ASSERT_NE(mode, nullptr);
    // The default left edge is a fraction scaled up, 0.255 * 4095.5, about 1044.35; the tolerance
    // absorbs float rounding.
    EXPECT_NEAR(mode->Helper().SubViews()[0].source.left, 0.255f * 4095.5f, 0.01);
    EXPECT_EQ(created_.size(), 1u);
    // Each inner array describes one sub-view, and its numbers are used unscaled, so the first
    // left edge is exactly 10. Showing the same name again still makes a new mode and sends a
    // second signal.
    ASSERT_EQ(Show("OnePlusThree", "[[10,20,300,400],[100,200,1000,2000],[5,6,700,800]]"), true);
    // Fetched again because the earlier pointer belonged to the mode that has just been replaced.
    mode = dynamic_cast<Avcore::CSubViewSplitMode*>(ctrl_->CurrentMode());
    EXPECT_FLOAT_EQ(mode->Helper().SubViews()[0].source.left, 10);
    EXPECT_EQ(created_.size(), 2u);
    // An empty param is the one-parameter form.
    ASSERT_EQ(Show("OnePlusThree", ""), true);
    EXPECT_EQ(created_.size(), 3u);
}

TEST_F(CSplitModeCtrlTest, RuleAlarmFlagsGoToTheDrawerAndAreSentAgainWhenTheDrawingOpens) {
    // "b" is set before "a" on purpose for the check below: when the drawing opens, the flags are
    // sent in name order, "a" first. This one also leaves out winID, which is accepted.
    Json::Value b;
    b["rule"] = "b";
    b["enable"] = true;
    EXPECT_EQ(Call("SetRuleTrackAlarm", b), true);
    Json::Value a;
    a["winID"] = kWindow;
    a["rule"] = "a";
    a["enable"] = false;
    EXPECT_EQ(Call("SetRuleTrackAlarm", a), true);
    Json::Value none;
    none["rule"] = "";
    none["enable"] = true;
    EXPECT_EQ(Call("SetRuleTrackAlarm", none), false);
    auto flag = Sim<SketchlaySim::GetRuleTrackAlarmFn>(Avcore::kOverlayDrawerModule, "SKETCH_Sim_GetRuleTrackAlarm");
    EXPECT_EQ(flag(players_.port, "b"), 1);
    EXPECT_EQ(flag(players_.port, "a"), 0);
    ClearDrawerLog();
    // Closing the drawing sends nothing; opening it sends the kept flags again.
    ivsDrawOpen_.Emit(kPlayer, false);
    EXPECT_EQ(DrawerLog(), "");
    ivsDrawOpen_.Emit(kPlayer, true);
    const std::string port = std::to_string(players_.port);
    EXPECT_EQ(DrawerLog(), "SKETCH_SetRuleTrackAlarm(" + port + ",\"a\",0)\nSKETCH_SetRuleTrackAlarm(" + port +
                               ",\"b\",1)\n");
    // Without an active player the flag is still kept; the drawer hears of a port nobody has.
    players_.activePlayer = 0;
    Json::Value c;
    c["rule"] = "c";
    c["enable"] = true;
    EXPECT_EQ(Call("SetRuleTrackAlarm", c), true);
    // The three are "a", "b" and "c"; the refused empty name was not stored.
    EXPECT_EQ(ctrl_->RuleAlarms().size(), 3u);
}

TEST_F(CSplitModeCtrlTest, RegionChangesOfTheWindowReachTheMode) {
    ASSERT_EQ(Show("OnePlusFive"), true);
    ClearDrawerLog();
    regionChange_.Emit(kWindow + 2, wpRect{0, 0, 10, 10});
    EXPECT_EQ(DrawerLog(), "") << "another window";
    regionChange_.Emit(kWindow, wpRect{0, 0, 10, 10});
    // The region comes from the mode's layout of the 640 by 480 window, not from the 10 by 10
    // rectangle in the signal: two thirds of each side, with 426.67 cut to 426, and 320.
    EXPECT_EQ(DrawerLog(), "ESKETCH_SetIVSDisplayRegion(" + std::to_string(players_.port) + ",{0,0,426,320},1)\n");
    signals_.localFuncOPExit.Emit();
    RunTasks();
    EXPECT_EQ(ctrl_->CurrentMode(), nullptr);
    EXPECT_TRUE(ctrl_->RuleAlarms().empty());
}

// A mode given up while its player plays on leaves the picture whole: split mode 0, no track
// boxes, the overlay drawer over the whole window, all after the mode's own last word.
TEST_F(CSplitModeCtrlTest, AModeGivenUpWhileItsPlayerPlaysLeavesTheWindowWhole) {
    const std::string port = std::to_string(players_.port);
    struct Case {
        const char* what;
        std::function<void()> giveUp;
    };
    const Case cases[] = {
        {"replaced", [this] { ASSERT_EQ(Show("OnePlusFive"), true); }},
        {"replaced by an unknown mode", [this] { ASSERT_EQ(Show("OnePlusTwelve"), false); }},
        {"released at the exit", [this] { signals_.localFuncOPExit.Emit(); }},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Show("OnePlusThree"), true) << c.what;
        RunTasks();
        // The logs are cleared after the new mode's tasks have run, so what they hold later comes
        // from giving the mode up.
        ClearPlayLibraryLog();
        ClearDrawerLog();
        // An ASSERT that fails inside the lambda returns from the lambda alone, so the checks
        // below still run for that case.
        c.giveUp();
        RunTasks();
        // Up to the next mode's split, nothing of the old mode follows the whole picture.
        const std::string reel = PlayLibraryLog();
        const size_t whole = reel.find("REEL_SplitProc(" + port + ",0)");
        ASSERT_NE(whole, std::string::npos) << c.what << ": " << reel;
        // When a new mode follows, this finds its split and bounds the search. With no later split
        // it is npos, the length becomes huge and substr cuts it at the end of the log, so the
        // whole rest is searched.
        const size_t next = reel.find("REEL_SplitProc(" + port + ",", whole + 1);
        EXPECT_EQ(reel.substr(whole, next - whole).find("REEL_SplitProcUpdate"), std::string::npos)
            << c.what << ": " << reel;
        const std::string drawer = DrawerLog();
        // Both calls are matched as one string: the region must come directly after the track type
        // is set to 0.
        const size_t region = drawer.find("SKETCH_SetShowTrackType(" + port +
                                          ",0)\nESKETCH_SetIVSDisplayRegion(" + port + ",{0,0,640,480},1)");
        EXPECT_NE(region, std::string::npos) << c.what << ": " << drawer;
        // Also fails when the callback was not removed, since npos is not less than a found
        // position.
        EXPECT_LT(drawer.find("SKETCH_SetDrawOneTrackCallback(" + port + ",null,null)"), region)
            << c.what << ": the old mode's track boxes went first: " << drawer;
        // Moves on to a plain mode, so the next case makes its OnePlusThree afresh.
        Show("Original");
    }
}

TEST_F(CSplitModeCtrlTest, AModeWhosePlayerIsNoLongerActiveIsGivenUpWithoutAWordToItsPort) {
    ASSERT_EQ(Show("OnePlusThree"), true);
    // The window now belongs to another player. The parenthesis in the search below limits it to
    // the split call itself and leaves out REEL_SplitProcUpdate.
    players_.activePlayer = kPlayer + 1;
    ClearPlayLibraryLog();
    signals_.localFuncOPExit.Emit();
    RunTasks();
    EXPECT_EQ(PlayLibraryLog().find("REEL_SplitProc("), std::string::npos) << PlayLibraryLog();
}

// The end of the mode's player (status 4) takes the mode with it at once: its draw handler, its
// worker and its player watch go, and nothing more reaches the port.
TEST_F(CSplitModeCtrlTest, AModeEndsWithItsPlayer) {
    using Set = Partsdeck::IPlayerMgrSet;
    // The modes share one controller, so each round after the first also shows that a new mode can
    // be made after the last one ended with its player.
    for (const char* name : {"OnePlusThree", "OnePlusOne", "OnePlusSix", "Pano", "Original"}) {
        ASSERT_EQ(Show(name), true) << name;
        // Neither of these two may end the mode: the first is the right player with another
        // status, the second a close of a different player.
        players_.status.Emit(kWindow, kPlayer, Set::PlayerPlaying, Set::SubStateNone);
        players_.status.Emit(kWindow, kPlayer + 1, Set::PlayerClosed, Set::SubStateNone);
        ASSERT_NE(ctrl_->CurrentMode(), nullptr) << name << ": another status or another player";
        players_.status.Emit(kWindow, kPlayer, Set::PlayerClosed, Set::SubStateNone);
        RunTasks();
        EXPECT_EQ(ctrl_->CurrentMode(), nullptr) << name;
        EXPECT_EQ(players_.draw.SlotCount(), 0u) << name;
        // The watch is gone even though the close arrived through this very signal.
        EXPECT_EQ(players_.status.SlotCount(), 0u) << name;
        EXPECT_TRUE(winEvents_.handlers.empty()) << name;
        // From the close on (a step of the worker may still have run just before it): five periods of
        // the worker.
        ClearPlayLibraryLog();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const std::string reel = PlayLibraryLog();
        // Searched without a parenthesis, so that REEL_SplitProcUpdate, which a running worker
        // could still send, is caught too.
        EXPECT_EQ(reel.find("REEL_SplitProc"), std::string::npos) << name << ": " << reel;
        Json::Value times;
        times["minTime"] = 1;
        times["maxTime"] = 5;
        EXPECT_EQ(Call("SetTrackTime", times), false) << name;
    }
}

}  // namespace
