// A window's fisheye operations: the order of play-library calls of a mode switch, failures,
// layouts kept across switches and dewarped serial snapshots.
#include <gtest/gtest.h>

#include <chrono>

#include "fisheye/CFisheye.h"
#include "fisheye/CFisheyeMode.h"
#include "fisheye/CFisheyeOpt.h"
#include "fisheye/FisheyeLog.h"
#include "fisheye/tests/FisheyeHost.h"

namespace {

using FisheyeTesting::FisheyeHost;

class FisheyeWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        fisheye = &host.Create();
        host.AddPlayer(0, 7, 5);
        Json::Value enable;
        enable["enable"] = true;
        ASSERT_TRUE(host.Call("ControlFe", enable).asBool());
        Fisheye::ClearRecentFailures();
    }
    bool ShowMode(const char* mode) {
        Json::Value params;
        params["mode"] = mode;
        return host.Call("SetFeShowMode", params).asBool();
    }
    Fisheye::CFisheyeOpt& Window() { return fisheye->WindowOf(0); }

    FisheyeHost host;
    Fisheye::CFisheye* fisheye = nullptr;
};

// Positions of the texts in the log, in order; npos when one is missing or out of order.
size_t InOrder(const std::string& log, std::initializer_list<const char*> texts) {
    size_t at = 0;
    for (const char* text : texts) {
        at = log.find(text, at);
        if (at == std::string::npos) {
            return at;
        }
        ++at;
    }
    return at;
}

TEST_F(FisheyeWindow, OnePanoramaStartsWithTheFixedOrderOfCalls) {
    host.ClearCallLog();
    ASSERT_TRUE(ShowMode("BkOnePano"));
    const std::string log = host.CallLog();
    EXPECT_NE(InOrder(log, {"REEL_RigisterDrawFunEx(5,16,null", "REEL_OptFisheyeParams(5,0,",
                            "REEL_OptFisheyeParams(5,1,"}),
              std::string::npos)
        << log;
    // Before any picture the library goes by the lens data's 4000 x 3000: a 6000 x 1500 panorama.
    EXPECT_EQ(Window().OutputWidth(), 6000);
    EXPECT_EQ(Window().OutputHeight(), 1500);
    ASSERT_FALSE(host.ratios.empty());
    EXPECT_EQ(host.ratios.back(), std::make_pair(6000, 1500));
    EXPECT_EQ(Window().Params().displayCode, 0) << "the window's own record stays as it was";
}

TEST_F(FisheyeWindow, AFailedGetIsLoggedAndKeepsTheOutputSize) {
    ASSERT_TRUE(ShowMode("BkOnePano"));
    host.InjectFailure("REEL_OptFisheyeParams", 0);  // the set goes through
    host.InjectFailure("REEL_OptFisheyeParams", 7);  // the get fails
    ASSERT_TRUE(ShowMode("BkTwoPano"));
    EXPECT_EQ(Window().OutputWidth(), 6000);
    EXPECT_EQ(Window().OutputHeight(), 1500);
    const auto failures = Fisheye::RecentFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "REEL_OptFisheyeParams FISHEYE_GETPARAM Failed : 7\n");
}

TEST_F(FisheyeWindow, AFailedSetAnswersFalseAndKeepsTheModeAttached) {
    host.InjectFailure("REEL_OptFisheyeParams", 9);
    EXPECT_FALSE(ShowMode("BkOnePano"));
    ASSERT_NE(Window().Mode(), nullptr);
    EXPECT_STREQ(Window().Mode()->GetName(), "BkOnePano");
    EXPECT_EQ(Fisheye::RecentFailures().at(0), "REEL_OptFisheyeParams FISHEYE_SETPARAM Failed : 9\n");
}

TEST_F(FisheyeWindow, LeavingOnePanoramaAndComingBackRestoresItsValue) {
    ASSERT_TRUE(ShowMode("BkOnePano"));
    // A horizontal turn of the panorama: its value is the turn.
    Fisheye::EptzRecord record{};
    record.command = Fisheye::kEptzRight;
    record.arg8 = 5000;
    Window().Mode()->CallEptzUpdate(record);
    const int value = Window().Mode()->GetEptzValue(0, 5, false);
    ASSERT_NE(value, 0);
    ASSERT_TRUE(ShowMode("BkTwoPano"));
    EXPECT_EQ(Window().Params().eptz.values.valid, 0) << "another mode starts with an empty table";
    ASSERT_TRUE(ShowMode("BkOnePano"));
    EXPECT_EQ(Window().Params().eptz.values.panoramaValue, value);
    EXPECT_EQ(Window().Params().eptz.values.valid, 1);
    EXPECT_EQ(Window().Mode()->GetEptzValue(0, 5, false), value) << "the library took it back";
}

TEST_F(FisheyeWindow, LayoutModesTakeOverTheSerialSnapshotUntilDewarpingStops) {
    ASSERT_TRUE(ShowMode("BkOnePano"));
    Json::Value disable;
    disable["enable"] = false;
    ASSERT_TRUE(host.Call("ControlFe", disable).asBool());
    ASSERT_TRUE(host.crab->crabPicture(7, 1, 0, "x", false));
    EXPECT_EQ(host.snapshotCalls.load(), 1) << "the media component's own snapshot again";
}

TEST_F(FisheyeWindow, SerialSnapshotsWaitForEveryPictureAtTheSourceSize) {
    ASSERT_TRUE(ShowMode("BkOnePano"));
    host.pictureWidth = 4000;  // the dewarped picture at the source size
    host.pictureHeight = 3000;
    host.ClearCallLog();
    ASSERT_TRUE(host.crab->crabPicture(7, 3, 0, "x", false));
    EXPECT_EQ(host.snapshotCalls.load(), 1);
    EXPECT_EQ(host.picturesWritten.load(), 3);
    const std::string log = host.CallLog();
    EXPECT_NE(InOrder(log, {"REEL_StopFisheye(5)", "REEL_StartFisheyeEx(5,0,2,0)", "REEL_OptFisheyeParams(5,0,",
                            "REEL_StopFisheye(5)", "REEL_StartFisheyeEx(5,0,0,0)", "REEL_OptFisheyeParams(5,0,"}),
              std::string::npos)
        << log;
    EXPECT_EQ(Window().OutputWidth(), 6000) << "back at the panorama's size";
}

TEST_F(FisheyeWindow, ASnapshotWithoutAPictureSizeIsRefused) {
    ASSERT_TRUE(ShowMode("BkOnePano"));
    host.pictureWidth = 0;
    EXPECT_FALSE(host.crab->crabPicture(7, 3, 0, "x", false));
    EXPECT_EQ(host.snapshotCalls.load(), 0);
}

// Window 0 keeps its layout; window 1 plays player 8 on port 6 without dewarping.
TEST_F(FisheyeWindow, AnotherWindowsSnapshotGoesStraightToTheMediaComponent) {
    host.AddPlayer(1, 8, 6, 1);
    host.pictureWidth = 704;  // no dewarped size: a detour through window 0 would wait for it
    host.pictureHeight = 576;
    const auto plainRoad = [&] {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(host.crab->crabPicture(8, 3, 0, "x", false));
        return std::chrono::steady_clock::now() - start;
    };
    const auto withoutFisheye = plainRoad();
    ASSERT_TRUE(ShowMode("BkOnePano"));
    host.ClearCallLog();
    host.snapshotCalls = 0;
    host.pictureSizeCalls = 0;
    const auto withFisheye = plainRoad();
    EXPECT_EQ(host.snapshotCalls.load(), 1);
    EXPECT_EQ(host.pictureSizeCalls.load(), 0) << "no wait for window 0's picture size";
    const std::string log = host.CallLog();
    EXPECT_EQ(log.find("REEL_StopFisheye(5)"), std::string::npos) << log;
    EXPECT_EQ(log.find("REEL_StartFisheyeEx(5"), std::string::npos) << log;
    // A hang guard more than a timing: the detour waited 3 s for the size.
    EXPECT_LT(withFisheye, withoutFisheye + std::chrono::seconds(1));
}

// Two windows keep their layouts: each one's player takes its own dewarped road, slot 0 to the
// media component's slot 0 and slot 1 to its slot 1, and stays so once the other window stops.
TEST_F(FisheyeWindow, TwoLayoutWindowsTakeTheirOwnSnapshots) {
    host.AddPlayer(1, 8, 6, 1);
    ASSERT_TRUE(ShowMode("BkOnePano"));
    host.selected = 1;
    Json::Value enable;
    enable["enable"] = true;
    ASSERT_TRUE(host.Call("ControlFe", enable).asBool());
    ASSERT_TRUE(ShowMode("BkOnePano"));
    host.pictureWidth = 4000;  // the dewarped picture at the source size
    host.pictureHeight = 3000;
    const auto road = [&](bool localGrab, int player) {
        host.ClearCallLog();
        const int local = host.localSnapshotCalls.load();
        auto& slot = localGrab ? host.crab->crabPicture2 : host.crab->crabPicture;
        EXPECT_TRUE(slot(player, 3, 0, "x", false));
        EXPECT_EQ(host.localSnapshotCalls.load() - local, localGrab ? 1 : 0);
        return host.CallLog();
    };
    std::string log = road(false, 7);
    EXPECT_NE(log.find("REEL_StartFisheyeEx(5,0,2,0)"), std::string::npos) << log;
    EXPECT_EQ(log.find("REEL_StopFisheye(6)"), std::string::npos) << log;
    log = road(true, 8);
    EXPECT_NE(log.find("REEL_StartFisheyeEx(6,0,2,0)"), std::string::npos) << log;
    EXPECT_EQ(log.find("REEL_StopFisheye(5)"), std::string::npos) << log;

    host.selected = 0;
    Json::Value disable;
    disable["enable"] = false;
    ASSERT_TRUE(host.Call("ControlFe", disable).asBool());
    log = road(false, 8);
    EXPECT_NE(log.find("REEL_StartFisheyeEx(6,0,2,0)"), std::string::npos) << log;
    log = road(false, 7);
    EXPECT_EQ(log.find("Fisheye"), std::string::npos) << "window 0 plays plainly again: " << log;
}

}  // namespace
