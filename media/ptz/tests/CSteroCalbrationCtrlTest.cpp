// The stereo calibration check through its page methods: a fixed number of points placed, picked,
// dragged and deleted with the mouse, loaded from the page, kept through window changes, reported on
// the 0..8191 grid, and the check point with the page's verdict; drawn with the window library.
#include <gtest/gtest.h>

#include "media/overlays/tests/OverlayHost.h"
#include "media/ptz/CSteroCalbrationCtrl.h"

namespace {

using OverlayTesting::OverlayHost;

constexpr platform::ColorRef kYellow = platform::rgb(255, 255, 0);
constexpr platform::ColorRef kBlue = platform::rgb(0, 0, 255);
constexpr platform::ColorRef kRed = platform::rgb(255, 0, 0);
constexpr int kPlayer = 7;

// Each test starts with the control registered and started but without an operator for the player;
// SetCalbrationNumType or EnableCheckCalibrate has to run before Op() is used.
class SteroCalibrationTest : public OverlayHost {
  protected:
    SteroCalibrationTest() {
        control_ = new Avcore::CSteroCalbrationCtrl(&context_);
        RegisterObject(control_);
        StartUp();
    }

    // Sends the page's number and type of points. A true answer does not prove that the count was
    // taken over: it also comes while the calibration is switched off and the count stays as it
    // was.
    bool SetCount(int num, int type = 0) {
        Json::Value params;
        params["Num"] = num;
        params["Type"] = type;
        return Call("SetCalbrationNumType", params).asBool();
    }
    Json::Value CallWith(const char* method, const char* name, const Json::Value& value) {
        Json::Value params;
        params[name] = value;
        return Call(method, params);
    }
    Avcore::CSteroCalbrationOP& Op() {
        Avcore::CSteroCalbrationOP* op = control_->OperatorOf(kPlayer);
        EXPECT_NE(op, nullptr);
        return *op;
    }
    void Click(int x, int y) {
        Press(x, y);
        Release(x, y);
    }
    // The points of the last "SteroCalibrationData", as grid pairs.
    std::vector<std::pair<double, double>> LastReport() {
        std::vector<std::pair<double, double>> points;
        const std::vector<Json::Value> events = Events("SteroCalibrationData");
        if (events.empty()) {
            return points;
        }
        for (const Json::Value& point : events.back()["SteroCalibrationData"]) {
            points.emplace_back(point[0].asDouble(), point[1].asDouble());
        }
        return points;
    }
    void UseWindow(float width, float height) {
        fakes_.screenRects[fakes_.selectedWindow] = wpRect{0, 0, width, height};
    }

    Avcore::CSteroCalbrationCtrl* control_ = nullptr;
};

TEST_F(SteroCalibrationTest, ThePointsAreReportedOnEveryReleaseOnceAllArePlaced) {
    ASSERT_TRUE(SetCount(3, 4));
    EXPECT_EQ(Op().Type(), 4);
    EXPECT_EQ(Op().State(), Avcore::CSteroCalbrationOP::kPlacing);
    Click(32, 24);
    Click(160, 120);
    EXPECT_TRUE(Events("SteroCalibrationData").empty()) << "not before all are placed";
    Click(288, 216);
    // (32, 24), (160, 120) and (288, 216) of a 320 x 240 window on the 0..8191 grid.
    const std::vector<std::pair<double, double>> expected = {{32 * 8191.0 / 320, 24 * 8191.0 / 240},
                                                             {160 * 8191.0 / 320, 4095.5},
                                                             {288 * 8191.0 / 320, 216 * 8191.0 / 240}};
    ASSERT_EQ(LastReport().size(), 3u);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(LastReport()[i].first, expected[i].first, 1e-3) << i;
        EXPECT_NEAR(LastReport()[i].second, expected[i].second, 1e-3) << i;
    }
    // A release with no press before it is enough: it adds no point, yet a second report follows
    // the one from the third click.
    Release(10, 10);
    EXPECT_EQ(Events("SteroCalibrationData").size(), 2u) << "every release once all are placed";
}

TEST_F(SteroCalibrationTest, AFourthPressOfThreePointsAnswersMinusOneAndAddsNothing) {
    ASSERT_TRUE(SetCount(3));
    Click(30, 30);
    Click(100, 30);
    Click(200, 30);
    WinEventArgs press{};
    press.kind = 5;
    press.windowKey = fakes_.selectedWindow;
    press.windowRect = wpRect{0, 0, kWidth, kHeight};
    press.x = 150;
    press.y = 150;
    int primary = 0;
    int secondary = 0;
    ASSERT_TRUE(Op().AcceptLButtonDown(0, &press, &primary, &secondary));
    EXPECT_EQ(primary, 2);
    // The value that the accept step left in secondary is passed on unchanged, so the two calls
    // form one press. It lands at (150, 150), far from the three points on row 30, so it cannot
    // pick one of them and is a real attempt at a fourth.
    EXPECT_EQ(Op().OnLButtonDown(&press, secondary), -1);
    EXPECT_EQ(Op().State(), Avcore::CSteroCalbrationOP::kAllPlaced);
    EXPECT_EQ(Op().Points().size(), 3u);
    const size_t reports = Events("SteroCalibrationData").size();
    Release(150, 150);
    ASSERT_EQ(Events("SteroCalibrationData").size(), reports + 1)
        << "the next release sends the three points";
    EXPECT_EQ(LastReport().size(), 3u);
}

TEST_F(SteroCalibrationTest, APressNearAPointPicksItAndDraggingMovesIt) {
    ASSERT_TRUE(SetCount(2));
    Click(50, 50);
    Move(120, 90);  // the button is up: nothing follows the pointer
    EXPECT_EQ(Op().Points()[0].x, 50);
    Click(200, 100);
    Press(53, 47);  // within 4 pixels of the first point
    EXPECT_EQ(Op().State(), Avcore::CSteroCalbrationOP::kPicked);
    EXPECT_EQ(Op().CurrentIndex(), 0);
    EXPECT_EQ(Op().Points().size(), 2u) << "picked, not added";
    // The point takes the pointer's position itself, not its travel: pressed at (53, 47) and moved
    // to x 80 it ends at 80, while adding the travel of 27 to its old 50 would give 77.
    Move(80, 60);
    Release(80, 60);
    EXPECT_EQ(Op().Points()[0].x, 80);
    EXPECT_EQ(Op().Points()[0].y, 60);
    EXPECT_NEAR(LastReport().at(0).first, 80 * 8191.0 / 320, 1e-3);
    // From the point at (80, 60) a difference of 4 in x and in y is still a hit. 84.9 - 80 = 4.9
    // is cut to 4 and hits too, while 65 - 60 = 5 misses.
    EXPECT_EQ(Op().HitTest(84, 56), 0);
    EXPECT_EQ(Op().HitTest(84.9f, 64.9f), 0) << "differences cut to whole pixels";
    EXPECT_EQ(Op().HitTest(84, 65), -1) << "5 pixels away in y";
}

TEST_F(SteroCalibrationTest, TheRightButtonDeletesThePickedPointAndTheNextPressAddsAgain) {
    ASSERT_TRUE(SetCount(2));
    Click(50, 50);
    Click(200, 100);
    Press(50, 50);
    Release(50, 50);
    // The pointer is far from both points, so it is the picked point that goes, not one under the
    // pointer. The list closes up: index 0 is now the point at 200, and with one of two points
    // left the state returns to placing.
    RightPress(10, 10);
    ASSERT_EQ(Op().Points().size(), 1u);
    EXPECT_EQ(Op().Points()[0].x, 200);
    EXPECT_EQ(Op().CurrentIndex(), -1);
    EXPECT_EQ(Op().State(), Avcore::CSteroCalbrationOP::kPlacing);
    Click(120, 120);
    EXPECT_EQ(Op().Points().size(), 2u);
}

TEST_F(SteroCalibrationTest, ThePagesPointsArePlacedOnTheWindow) {
    UseWindow(704, 576);
    ASSERT_TRUE(SetCount(5));
    // The list replaces the count as well as the points: five were asked for, two come, and two is
    // the new count. Full scale, 8191, lands on the window's width and height themselves, 704 and
    // 576.
    EXPECT_TRUE(CallWith("SetCalbrationConfig", "Config", "[[0, 0], [8191, 8191]]").asBool());
    ASSERT_EQ(Op().Points().size(), 2u);
    EXPECT_EQ(Op().PointCount(), 2);
    EXPECT_EQ(Op().Points()[0].x, 0);
    EXPECT_EQ(Op().Points()[1].x, 704);
    EXPECT_EQ(Op().Points()[1].y, 576);
    EXPECT_TRUE(CallWith("SetCalbrationConfig", "Config", R"({"not": "a list"})").asBool());
    EXPECT_EQ(Op().Points().size(), 2u) << "ignored";
    EXPECT_FALSE(CallWith("SetCalbrationConfig", "Config", "").asBool());
}

TEST_F(SteroCalibrationTest, PointsFollowTheWindowsSize) {
    UseWindow(704, 576);
    ASSERT_TRUE(SetCount(1));
    Click(101, 51);
    // Half the size gives 101 / 2 = 50.5 and 51 / 2 = 25.5; the expected 51 and 26 show that
    // positions are rounded, not cut.
    regionChange_.Emit(fakes_.selectedWindow, wpRect{0, 0, 352, 288});
    EXPECT_EQ(Op().Points()[0].x, 51);
    EXPECT_EQ(Op().Points()[0].y, 26);
    regionChange_.Emit(fakes_.selectedWindow, wpRect{0, 0, 8, 288});        // too small: ignored
    regionChange_.Emit(fakes_.selectedWindow + 1, wpRect{0, 0, 704, 576});  // another window
    // Applying the 8 pixel width would have brought x down to about 1, and applying only the other
    // window's size would have doubled it to 102.
    EXPECT_EQ(Op().Points()[0].x, 51);
}

TEST_F(SteroCalibrationTest, PointsAreDrawnWithTheCurrentOneInYellow) {
    if (!UseWindowLibrary()) {
        GTEST_SKIP() << "no window library";
    }
    ASSERT_TRUE(SetCount(2));
    Click(60, 60);
    Click(200, 120);
    ASSERT_GE(DrawFrame(), 1);
    EXPECT_EQ(Pixel(200 + 15, 120), kYellow) << "the point placed last is the current one";
    EXPECT_EQ(Pixel(60, 60 + 15), kBlue);
    // (130, 90) is the midpoint of (60, 60) and (200, 120): black here means that no line joins
    // the two points.
    EXPECT_EQ(Pixel(130, 90), platform::rgb(0, 0, 0));
}

TEST_F(SteroCalibrationTest, CheckModeReportsTheClickAndDrawsTheVerdictBesideIt) {
    if (!UseWindowLibrary()) {
        GTEST_SKIP() << "no window library";
    }
    ASSERT_TRUE(CallWith("EnableCheckCalibrate", "bEnable", true).asBool());
    EXPECT_TRUE(Op().CheckMode());
    // The click is reported on the press, before the release. x is the middle, 160 * 8191 / 320 =
    // 4095.5, and y is 60 * 8191 / 240 = 2047.75.
    Press(160, 60);
    const std::vector<Json::Value> checks = Events("checkCalibrate");
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_NEAR(checks[0]["CheckPoint"][0].asDouble(), 4095.5, 1e-3);
    EXPECT_NEAR(checks[0]["CheckPoint"][1].asDouble(), 60 * 8191.0 / 240, 1e-3);
    Release(160, 60);
    EXPECT_TRUE(Events("SteroCalibrationData").empty()) << "no points in check mode";
    ASSERT_TRUE(CallWith("SetCheckCalibrateResult", "result", "OK 0.3").asBool());
    ASSERT_GE(DrawFrame(), 1);
    EXPECT_EQ(Pixel(160 + 15, 60), kRed) << "the check point";
    int red = 0;
    // The scan starts 5 pixels right of and below the check point, which keeps the red on the
    // point's own row out. Pixels are counted because their exact places depend on the font.
    for (int y = 65; y < 80; ++y) {
        for (int x = 165; x < 230; ++x) {
            red += Pixel(x, y) == kRed ? 1 : 0;
        }
    }
    EXPECT_GT(red, 10) << "the verdict right below and beside the point";
}

TEST_F(SteroCalibrationTest, MethodsWithoutAnOperatorAndSwitchingItOff) {
    EXPECT_TRUE(Call("ClearAllCalbrarionConfig").asBool());
    EXPECT_TRUE(CallWith("SetCheckCalibrateResult", "result", "x").asBool());
    EXPECT_TRUE(CallWith("DiseableCalbration", "bEnable", false).asBool());
    EXPECT_TRUE(CallWith("SetCalbrationConfig", "Config", "[[1, 1]]").asBool());
    EXPECT_EQ(control_->OperatorOf(kPlayer), nullptr) << "only two methods make one";
    ASSERT_TRUE(SetCount(2));
    Click(10, 10);
    // The argument decides, whatever the method is called: false switches the calibration off,
    // true switches it on.
    EXPECT_TRUE(CallWith("DiseableCalbration", "bEnable", false).asBool());
    EXPECT_TRUE(SetCount(5)) << "refused quietly while off";
    EXPECT_EQ(Op().PointCount(), 2);
    Click(100, 100);
    EXPECT_EQ(Op().Points().size(), 1u) << "the window no longer asks it";
    // Switching on again resumes with what was there: the point at (10, 10) was kept, so the next
    // click makes the second of two.
    EXPECT_TRUE(CallWith("DiseableCalbration", "bEnable", true).asBool());
    Click(100, 100);
    EXPECT_EQ(Op().Points().size(), 2u);
    // Clearing removes the points and the mouse handler but keeps the operator, which is why Op()
    // can still be asked.
    EXPECT_TRUE(Call("ClearAllCalbrarionConfig").asBool());
    EXPECT_TRUE(Op().Points().empty());
    EXPECT_EQ(Op().State(), Avcore::CSteroCalbrationOP::kInactive);
    EXPECT_TRUE(fakes_.handlers.HandlersOf(fakes_.selectedWindow).empty());
}

TEST_F(SteroCalibrationTest, LeavingAtTheExitSignal) {
    ASSERT_TRUE(SetCount(2));
    // One mouse handler and one draw callback have to be there first; otherwise the empty lists
    // after the exit signal would prove nothing.
    ASSERT_EQ(fakes_.handlers.HandlersOf(fakes_.selectedWindow).size(), 1u);
    ASSERT_EQ(fakes_.draws.size(), 1u);
    localFuncExit_.Emit();
    EXPECT_TRUE(fakes_.handlers.HandlersOf(fakes_.selectedWindow).empty());
    EXPECT_TRUE(fakes_.draws.empty());
}

}  // namespace
