// Radar-PTZ point pairs: points placed and dragged in the radar's view and reported in its 1920 x
// 1080 frame, points the page adds, the PTZ view's cross-hair, and the end of a calibration. The
// point editor is the real one over the display and player fakes.
#include "media/analytics/radar/CRadarPtzCalibrationCtrl.h"

#include "framework/ComponentHelpers.h"
#include "interfaces/IPTZLocateSet.h"
#include "media/analytics/radar/tests/RadarEditHost.h"

namespace {

using Avcore::CRadarPtzCalibrationCtrl;

// Stands in for the player and display calls of the two views. It answers with fixed ids, records
// what the control asks for, and keeps the status handler so that a test can play a change of
// state itself.
struct PtzFakes {
    int playerOfWindow30 = 0;  // the PTZ window is view 1: window 31
    std::vector<std::pair<int, bool>> locates;
    std::vector<int> ratios;
    Partsdeck::IPlayerMgrSet::StatusHandler status;

    int PlayerId(int window, const char*) { return window == 30 ? 40 : 41; }
    // For window 31 this answers the field a test sets, with 0 until a video is meant to play
    // there. Other windows have player 40, so the radar's view is live from the start.
    int ActivePlayer(int window) { return window == 31 ? playerOfWindow30 : 40; }
    bool Locate(int window, bool enable) {
        locates.emplace_back(window, enable);
        return true;
    }
    bool Ratio(int mode, int width, int height) {
        ratios = {mode, width, height};
        return true;
    }
    // The handler is kept and not called; a test calls it with the window, player and state it
    // wants to simulate.
    bool ConnectAll(Partsdeck::IPlayerMgrSet::StatusHandler handler) {
        status = handler;
        return true;
    }
};

class RadarPtzTest : public RadarTesting::RadarEditHost {
  protected:
    RadarPtzTest() {
        registries_.Signals().RegisterSignal("UserDisplayCreatedSignal", &displayCreated_);
        registries_.Signals().RegisterSignal("localFuncOPExitSignal", &exit_);
        // The display and player sets were registered by the base constructor. Binding again here
        // replaces some of its functions: GetActivePlayer no longer answers 7 for each window but
        // tells the two views apart.
        auto display = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
        display->SetAllVideoDisplayRadio.bind(&ptz_, &PtzFakes::Ratio);
        auto players = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
        players->GetPlayerID.bind(&ptz_, &PtzFakes::PlayerId);
        players->GetActivePlayer.bind(&ptz_, &PtzFakes::ActivePlayer);
        players->ConnectAllPlayerStatus.bind(&ptz_, &PtzFakes::ConnectAll);
        auto locate = HostTesting::RegisterEmptySet<Partsdeck::IPTZLocateSet>(registries_);
        locate->ActivatePTZLocate.bind(&ptz_, &PtzFakes::Locate);
        ctrl_ = HostTesting::RegisterShared(registries_, new CRadarPtzCalibrationCtrl(&context_));
        loaded_.Emit();
        // The signals were registered before the control was built. The load signal comes first,
        // then the one for the created display.
        displayCreated_.Emit(0, 0);
    }
    WinEventArgs RadarEvent(int kind, float x, float y) {
        WinEventArgs event = Event(kind, x, y);
        // The base event carries key 1, for node 1. The radar is view 0 here, so the key has to be
        // changed for the editor to see a click in its own window.
        event.windowKey = 0;
        return event;
    }
    // Press, optionally move, and release in the radar window, as the display hands them on.
    void Click(float x, float y, float toX, float toY) {
        Avcore::CManualCalibrationData& editor = ctrl_->Editor();
        int primary = 0;
        int secondary = 0;
        WinEventArgs press = RadarEvent(5, x, y);
        // A refused press ends the click quietly instead of failing, so tests can also click where
        // nothing may happen and then check that no report came. Once a press is accepted, the
        // move and the release must be accepted too.
        if (!editor.AcceptLButtonDown(0, &press, &primary, &secondary)) {
            return;
        }
        editor.OnLButtonDown(&press, 0);
        if (toX != x || toY != y) {
            WinEventArgs move = RadarEvent(10, toX, toY);
            ASSERT_TRUE(editor.AcceptMouseMove(0, &move, &primary, &secondary));
            editor.OnMouseMove(&move, 0);
        }
        WinEventArgs release = RadarEvent(6, toX, toY);
        ASSERT_TRUE(editor.AcceptLButtonUp(0, &release, &primary, &secondary));
        editor.OnLButtonUp(&release, 0);
    }
    std::vector<Json::Value> Reports() const { return texts_.EventParams("RadarCalibrationData"); }
    std::vector<std::string> DrawPtz() {
        fakes_.render.calls.clear();
        // Runs the callbacks connected to the player now in window 31. With player 0 none are
        // connected and the result is empty; a cross-hair connected twice would show up as twice
        // the lines.
        for (auto& handler : fakes_.draws[ptz_.playerOfWindow30]) {
            handler(31, 0, nullptr);
        }
        return fakes_.render.calls;
    }

    Foundation::CSignal2<int, int> displayCreated_;
    Foundation::CSignal0<void> exit_;
    PtzFakes ptz_;
    CRadarPtzCalibrationCtrl* ctrl_ = nullptr;
};

TEST_F(RadarPtzTest, TheWindowsAreViewsZeroAndOne) {
    // The fake display numbers its windows 30 + node, so views 0 and 1 are windows 30 and 31.
    EXPECT_EQ(ctrl_->RadarWindow(), 30);
    EXPECT_EQ(ctrl_->PtzWindow(), 31);
    EXPECT_TRUE(ctrl_->EnableRadarCalibrationPtzLocate(true));
    EXPECT_EQ(ptz_.locates, (std::vector<std::pair<int, bool>>{{31, true}}));
}

TEST_F(RadarPtzTest, APointDraggedInTheRadarWindowIsReportedInThe1920x1080Frame) {
    ASSERT_TRUE(ctrl_->ActiveRadarManualCalibration(0, 1));
    EXPECT_EQ(ptz_.ratios, (std::vector<int>{2, 16, 9}));
    EXPECT_EQ(fakes_.draws[40].size(), 1u);  // the editor draws on the radar's live player
    ASSERT_TRUE(ctrl_->AddOnePairRadarCalibrationPts(3, 480, 270, 100, 100));  // (240, 135) in 960 x 540
    ASSERT_EQ(ctrl_->Editor().Points().size(), 1u);
    EXPECT_FLOAT_EQ(ctrl_->Editor().Points()[0].x, 240);
    EXPECT_FLOAT_EQ(ctrl_->Editor().Points()[0].y, 135);
    // The press has to hit the point at (240, 135) to pick it up. Dropped at (480, 270) in the 960
    // x 540 window, it is reported at twice that, (960, 540).
    Click(240, 135, 480, 270);
    ASSERT_FALSE(Reports().empty());
    // The last report is the one that counts, as a drag may send more than one.
    const Json::Value last = Reports().back();
    // The page's key is spelled this way in the control's event, so the lookup has to match it
    // letter for letter.
    EXPECT_EQ(last["nodeInex"], 0);
    EXPECT_EQ(last["id"], 3);
    EXPECT_EQ(last["x"], 960);
    EXPECT_EQ(last["y"], 540);
}

TEST_F(RadarPtzTest, APendingPointIsPlacedByTheNextClick) {
    ASSERT_TRUE(ctrl_->ActiveRadarManualCalibration(0, 1));
    // A point added at (0, 0) counts as not yet placed. It is reported only after a click gives it
    // a position: (96, 54) in the window becomes (192, 108) in the 1920 x 1080 frame.
    ASSERT_TRUE(ctrl_->AddOnePairRadarCalibrationPts(5, 0, 0, 0, 0));
    EXPECT_TRUE(Reports().empty());
    Click(96, 54, 96, 54);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0]["id"], 5);
    EXPECT_EQ(Reports()[0]["x"], 192);
    EXPECT_EQ(Reports()[0]["y"], 108);
    for (const char* key : {"nodeInex", "id", "x", "y"}) {
        EXPECT_TRUE(Reports()[0][key].isInt()) << key;
    }
}

TEST_F(RadarPtzTest, ASecondActivationClearsThePointsAndAQuitEndsDrawingAndClicks) {
    ptz_.playerOfWindow30 = 50;  // the PTZ video already plays
    ASSERT_TRUE(ctrl_->ActiveRadarManualCalibration(0, 1));
    // Two long lines cross at the middle of the 960 x 540 window, (480, 270). Two short ones reach
    // 10 pixels to either side of it.
    EXPECT_EQ(DrawPtz(), (std::vector<std::string>{"line 0 270 960 270 1 2 255 255", "line 480 0 480 540 1 2 255 255",
                                                   "line 470 270 490 270 0 2 0 255",
                                                   "line 480 260 480 280 0 2 0 255"}));
    ctrl_->AddOnePairRadarCalibrationPts(1, 960, 540, 0, 0);
    ctrl_->AddOnePairRadarCalibrationPts(2, 100, 100, 0, 0);
    // Activating again without a quit has to start clean: the two points are gone, and the draw
    // callback is not connected a second time.
    ASSERT_TRUE(ctrl_->ActiveRadarManualCalibration(0, 1));
    EXPECT_TRUE(ctrl_->Editor().Points().empty());
    EXPECT_EQ(fakes_.draws[50].size(), 1u);  // one cross-hair, not two

    // Leaves a point waiting for its click, so that the click after the quit would report it if
    // the editor were still listening.
    ASSERT_TRUE(ctrl_->AddOnePairRadarCalibrationPts(7, 0, 0, 0, 0));
    ASSERT_TRUE(ctrl_->QuitRadarManualCalibration());
    EXPECT_FALSE(ctrl_->IsActive());
    EXPECT_TRUE(DrawPtz().empty());
    EXPECT_TRUE(fakes_.draws[40].empty());
    Click(96, 54, 96, 54);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(RadarPtzTest, ThePtzVideoStartingDuringCalibrationGetsTheCrossHair) {
    ASSERT_TRUE(ctrl_->ActiveRadarManualCalibration(0, 1));
    EXPECT_TRUE(DrawPtz().empty());
    ptz_.playerOfWindow30 = 60;
    ASSERT_FALSE(ptz_.status.empty());
    // The cross-hair waits for two things at once: the status must be for window 31, and the state
    // must be playing. Window 30 playing and window 31 merely opened are both passed over.
    ptz_.status(30, 60, Partsdeck::IPlayerMgrSet::PlayerPlaying, Partsdeck::IPlayerMgrSet::SubStateNone);  // radar
    EXPECT_TRUE(fakes_.draws[60].empty());
    ptz_.status(31, 60, Partsdeck::IPlayerMgrSet::PlayerOpened, Partsdeck::IPlayerMgrSet::SubStateNone);
    EXPECT_TRUE(fakes_.draws[60].empty());
    ptz_.status(31, 60, Partsdeck::IPlayerMgrSet::PlayerPlaying, Partsdeck::IPlayerMgrSet::SubStateNone);
    EXPECT_EQ(DrawPtz().size(), 4u);
    EXPECT_EQ(ctrl_->PtzPlayer(), 60);
}

TEST_F(RadarPtzTest, AZeroSizedRadarWindowReportsNothing) {
    ASSERT_TRUE(ctrl_->ActiveRadarManualCalibration(0, 1));
    ctrl_->AddOnePairRadarCalibrationPts(5, 0, 0, 0, 0);
    // Emptied after the activation. The events copy this rectangle, so the click arrives with a
    // window of no width or height, from which no position in the 1920 x 1080 frame can be worked
    // out.
    fakes_.rect = wpRect{0, 0, 0, 0};
    Click(96, 54, 96, 54);
    EXPECT_TRUE(Reports().empty());
}

}  // namespace
