// The fisheye component's page methods, player status and the stream's install mode.
#include <gtest/gtest.h>

#include "fisheye/CFisheye.h"
#include "fisheye/CFisheyeOpt.h"
#include "fisheye/tests/FisheyeHost.h"

namespace {

using FisheyeTesting::FisheyeHost;
using Status = Partsdeck::IPlayerMgrSet::PlayerStatus;

// Drives the component through its page methods, which act on the node in host.selected, and
// checks the answers, the play library's call log, the page events and the reported statuses.
class FisheyeComponent : public ::testing::Test {
  protected:
    void SetUp() override { fisheye = &host.Create(); }

    bool Call(const std::string& method, Json::Value params) {
        return host.Call(method, params).asBool();
    }
    bool ControlFe(bool enable) {
        Json::Value params;
        params["enable"] = enable;
        return Call("ControlFe", params);
    }
    bool ShowMode(const char* mode) {
        Json::Value params;
        params["mode"] = mode;
        return Call("SetFeShowMode", params);
    }
    // Plays the library's report for port 5 with a fixed 704 x 576 source, then pumps, because the
    // callback just queues its work for the component thread.
    void Info(int flag, int kind) {
        // The callback is static, so the component travels as the last argument.
        Fisheye::CFisheye::OnFishEyeInfo(5, static_cast<uint8_t>(flag), 4096, 4096, 4096, 704, 576, 0, 0,
                                         static_cast<uint8_t>(kind), fisheye);
        host.tasks.Pump();
    }

    FisheyeHost host;
    Fisheye::CFisheye* fisheye = nullptr;
};

// Without a player there is no port to dewarp, and the refusal must not leave an empty window
// entry behind.
TEST_F(FisheyeComponent, ControlFeWithoutAStreamAnswersFalseAndMakesNothing) {
    EXPECT_FALSE(ControlFe(true));
    EXPECT_FALSE(fisheye->HasWindow(0));
    EXPECT_EQ(host.CallLog().find("REEL_StartFisheyeEx"), std::string::npos);
}

TEST_F(FisheyeComponent, ControlFeStartsWithTheReportedInstallKind) {
    host.AddPlayer(0, 7, 5);
    EXPECT_TRUE(ControlFe(true));
    // Nothing has been reported yet, so the second argument is 0.
    EXPECT_NE(host.CallLog().find("REEL_StartFisheyeEx(5,0,0,0)"), std::string::npos);
    Info(1, 4);
    // Cleared so that the start found below is the second one.
    host.ClearCallLog();
    EXPECT_TRUE(ControlFe(true));
    // The reported kind 4 reaches the library as 3. A repeated enable starts again with the new
    // kind instead of being skipped.
    EXPECT_NE(host.CallLog().find("REEL_StartFisheyeEx(5,3,0,0)"), std::string::npos) << host.CallLog();
}

TEST_F(FisheyeComponent, LensDataReportedBeforeDewarpingReachesTheWindow) {
    host.AddPlayer(0, 7, 5);
    // No window exists yet, so the report has to be kept until ControlFe makes one; the stream
    // won't repeat it.
    Info(1, 4);  // the stream reported it once, as its player started
    EXPECT_TRUE(ControlFe(true));
    EXPECT_NE(host.CallLog().find("REEL_StartFisheyeEx(5,3,0,0)"), std::string::npos) << host.CallLog();
    EXPECT_EQ(fisheye->WindowOf(0).Params().sourceWidth, 704);
}

TEST_F(FisheyeComponent, OriginalAfterAnotherModeReportsTheOriginalPictureOnce) {
    host.AddPlayer(0, 7, 5);
    ASSERT_TRUE(ControlFe(true));
    ASSERT_TRUE(ShowMode("BkOnePano"));
    ASSERT_EQ(host.Statuses().size(), 1u);
    // A status holds the kind, the node and whether the picture is dewarped; true here means the
    // original is no longer shown.
    EXPECT_EQ(host.Statuses()[0], std::make_tuple(std::string("fisheye"), 0, true));
    EXPECT_TRUE(ShowMode("Original"));
    // Already on the original: the call still succeeds but adds no third status.
    EXPECT_TRUE(ShowMode("Original"));
    ASSERT_EQ(host.Statuses().size(), 2u);
    EXPECT_EQ(host.Statuses()[1], std::make_tuple(std::string("fisheye"), 0, false));
}

// The refusals go from the outside in: no player, an empty name, an unregistered name, then a good
// name on a window that has no port.
TEST_F(FisheyeComponent, ShowModeRefusals) {
    EXPECT_FALSE(ShowMode("BkOnePano")) << "no player";
    host.AddPlayer(0, 7, 5);
    EXPECT_FALSE(ShowMode("")) << "empty name";
    EXPECT_FALSE(ShowMode("BkOriginal")) << "the name the mode gives itself is not registered";
    EXPECT_FALSE(ShowMode("BkOnePano")) << "dewarping never started: no port";
    // A refused call may create the window, but it must leave it without a mode.
    ASSERT_TRUE(fisheye->HasWindow(0));
    EXPECT_EQ(fisheye->WindowOf(0).Mode(), nullptr);
    EXPECT_TRUE(host.Statuses().empty()) << "the window shows the original picture all along";
}

TEST_F(FisheyeComponent, InstallModeTakesOneToThreeAndAcceptsTheRest) {
    Json::Value params;
    // Outside 1 to 3: the page gets true, yet the window stays at its initial 1.
    params["mode"] = 7;
    EXPECT_TRUE(Call("SetFeInstallMode", params));
    EXPECT_EQ(fisheye->WindowOf(0).InstallMode(), 1);
    params["mode"] = 3;
    EXPECT_TRUE(Call("SetFeInstallMode", params));
    EXPECT_EQ(fisheye->WindowOf(0).InstallMode(), 3);
}

TEST_F(FisheyeComponent, TheStreamsInstallModeReachesThePageWhenItChanges) {
    host.AddPlayer(0, 7, 5);
    ASSERT_TRUE(ControlFe(true));
    Info(1, 2);
    // The same report again is silent, which is why three reports make two events.
    Info(1, 2);
    // With flag 0 the page hears -1, whatever kind comes with it.
    Info(0, 2);
    const auto events = host.EventParams("FeInstallMode");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["installMode"], 2);
    EXPECT_EQ(events[1]["installMode"], -1);
    EXPECT_EQ(fisheye->WindowOf(0).Params().sourceWidth, 704);
    EXPECT_EQ(fisheye->WindowOf(0).Params().sourceHeight, 576);
}

TEST_F(FisheyeComponent, InformationFromThePlayLibrarysThreadIsHandledOnTheComponentThread) {
    host.AddPlayer(0, 7, 5);
    ASSERT_TRUE(ControlFe(true));
    // A real second thread stands for the library's. It is joined before the checks, so its task
    // is queued by then and the empty event list can't be a matter of timing.
    std::thread library([this] {
        // The distinct values 1, 2 and 3 show that the lens numbers keep their order on the way to
        // lensC, lensD and lensE.
        Fisheye::CFisheye::OnFishEyeInfo(5, 1, 1, 2, 3, 640, 480, 0, 0, 1, fisheye);
    });
    library.join();
    EXPECT_TRUE(host.EventParams("FeInstallMode").empty()) << "not before the component thread runs it";
    host.tasks.Pump();
    ASSERT_EQ(host.EventParams("FeInstallMode").size(), 1u);
    EXPECT_EQ(fisheye->WindowOf(0).Params().lensC, 1);
    EXPECT_EQ(fisheye->WindowOf(0).Params().lensD, 2);
    EXPECT_EQ(fisheye->WindowOf(0).Params().lensE, 3);
}

TEST_F(FisheyeComponent, AStartingPlayerGetsTheInformationCallback) {
    host.AddPlayer(0, 7, 5);
    // Only the status is reported here, with no page call before it: the callback must be set when
    // playing starts, or an early lens report would be missed.
    host.ReportStatus(0, 7, Status::PlayerPlaying);
    EXPECT_NE(host.CallLog().find("REEL_SetFishEyeInfoCallBack(5,"), std::string::npos);
}

TEST_F(FisheyeComponent, APlayerClosingStopsItsWindowsDewarping) {
    host.AddPlayer(0, 7, 5);
    host.AddPlayer(1, 8, 6);
    host.selected = 1;
    ASSERT_TRUE(ControlFe(true));
    ASSERT_TRUE(ShowMode("BkOnePano"));
    // The close must be handled by the node it names; going by the selected one would stop port 5
    // instead of 6.
    host.selected = 0;  // another window is selected when node 1's player closes
    host.ClearCallLog();
    host.ReportStatus(1, 8, Status::PlayerClosed);
    EXPECT_NE(host.CallLog().find("REEL_StopFisheye(6)"), std::string::npos) << host.CallLog();
    EXPECT_EQ(fisheye->WindowOf(1).Mode(), nullptr);
    ASSERT_EQ(host.Statuses().size(), 2u);
    // The status names node 1 as well, not the selected 0.
    EXPECT_EQ(host.Statuses()[1], std::make_tuple(std::string("fisheye"), 1, false));
}

TEST_F(FisheyeComponent, EachWindowKeepsItsOwnOriginalState) {
    host.AddPlayer(0, 7, 5);
    host.AddPlayer(1, 8, 6);
    // Both windows leave the original, so a flag shared between them would swallow the second
    // status.
    for (int node : {0, 1}) {
        host.selected = node;
        ASSERT_TRUE(ControlFe(true));
        ASSERT_TRUE(ShowMode("BkOnePano"));
    }
    ASSERT_EQ(host.Statuses().size(), 2u) << "each window reports its own start";
    host.selected = 0;
    ASSERT_TRUE(ShowMode("Original"));
    ASSERT_EQ(host.Statuses().size(), 3u);
    EXPECT_EQ(host.Statuses()[2], std::make_tuple(std::string("fisheye"), 0, false));
    // Window 1 stays dewarped after window 0 went back.
    EXPECT_FALSE(fisheye->OriginalShown(1));
}

TEST_F(FisheyeComponent, ControlFeFalseEndsTheModeAndReportsTheOriginalPicture) {
    host.AddPlayer(0, 7, 5);
    ASSERT_TRUE(ControlFe(true));
    ASSERT_TRUE(ShowMode("BkTwoPano"));
    host.ClearCallLog();
    EXPECT_TRUE(ControlFe(false));
    const std::string log = host.CallLog();
    // A null draw function takes the mode's drawing off the port; leaving it registered would let
    // the library call into a mode that is gone.
    EXPECT_NE(log.find("REEL_RigisterDrawFunEx(5,16,null"), std::string::npos);
    EXPECT_NE(log.find("REEL_StopFisheye(5)"), std::string::npos);
    EXPECT_EQ(fisheye->WindowOf(0).Mode(), nullptr);
    ASSERT_EQ(host.Statuses().size(), 2u);
    EXPECT_FALSE(std::get<2>(host.Statuses()[1]));
}

// Window 0's video closed and opened again on another port, window 1 opened first on its old one:
// dewarping starts, switches and stops on the port window 0 plays now.
TEST_F(FisheyeComponent, DewarpingFollowsThePortTheWindowPlaysNow) {
    host.AddPlayer(0, 7, 5);
    ASSERT_TRUE(ControlFe(true));
    host.ReportStatus(0, 7, Status::PlayerClosed);
    // The old port 5 now belongs to window 1, so a port remembered by window 0 would disturb a
    // foreign picture.
    host.AddPlayer(1, 8, 5, 1);
    host.AddPlayer(0, 9, 6);
    // From here on a 5 in the log can come only from a stale port.
    host.ClearCallLog();
    ASSERT_TRUE(ControlFe(true));
    ASSERT_TRUE(ShowMode("BkOnePano"));
    ASSERT_TRUE(ControlFe(false));
    const std::string log = host.CallLog();
    EXPECT_NE(log.find("REEL_StartFisheyeEx(6,"), std::string::npos) << log;
    EXPECT_NE(log.find("REEL_OptFisheyeParams(6,0,"), std::string::npos) << log;
    EXPECT_NE(log.find("REEL_StopFisheye(6)"), std::string::npos) << log;
    // Two searches, because calls with several arguments log "(5," and those with one log "(5)".
    EXPECT_EQ(log.find("(5,"), std::string::npos) << "window 1's port: " << log;
    EXPECT_EQ(log.find("(5)"), std::string::npos) << "window 1's port: " << log;
}

// A window whose dewarping stopped has no port until it starts again.
TEST_F(FisheyeComponent, AfterAStopAModeWaitsForTheNextStart) {
    host.AddPlayer(0, 7, 5);
    ASSERT_TRUE(ControlFe(true));
    ASSERT_TRUE(ControlFe(false));
    // A new player alone doesn't give the window its port back; the mode below is refused until
    // ControlFe takes port 6.
    host.AddPlayer(0, 9, 6);
    EXPECT_FALSE(ShowMode("BkOnePano"));
    ASSERT_TRUE(ControlFe(true));
    EXPECT_TRUE(ShowMode("BkOnePano"));
    EXPECT_EQ(fisheye->WindowOf(0).Port(), 6);
}

}  // namespace
