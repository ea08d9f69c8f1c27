/*
 * Google Test cases for CGPSvCameraCalibration, whose points are added by call, drawn over a
 * picture window, moved by mouse and reported in events on a scale up to 8191. One window shows
 * the snapshot and the other plays the video it is taken from. Type 0 points live in one editor
 * and the other types in a second. Tasks the component posts go to a queue, so tests that report a
 * player status wait with RunUntil before they look at the outcome. The closing test checks the
 * region arithmetic without the fixture.
 */
#include "media/calibration/CGPSvCameraCalibration.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "framework/ITask.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "media/calibration/tests/CalibrationHost.h"
#include "media/calibration/tests/ComponentQueue.h"
#include "media/players/CPicturePlayerCtrl.h"
#include "platform/FileUtf8.h"
#include "platform/RunFolder.h"

namespace {

using namespace CalibrationTesting;
using Avcore::CGPSvCameraCalibration;

// SetUp ties these together: window 7 has player 21, window 9 has player 22, and the snapshot is
// read from the latter's port 5.
constexpr int kPictureWindow = 7;
constexpr int kVideoWindow = 9;
constexpr int kPicturePlayer = 21;
constexpr int kVideoPlayer = 22;
constexpr int kVideoPort = 5;

// The play library's snapshot of the video port: a small BMP the test sets.
struct FakeGrab {
    static inline int width = 0;
    static inline int height = 0;
    // Still answers 1 when the width is 0, so an empty picture passes this query and has to be
    // caught later, while an unknown port is refused here.
    static int QueryInfo(int port, int kind, char* buffer, int size, int* returned) {
        if (port != kVideoPort || kind != 3 || size < 24) return 0;
        const int32_t record[6] = {width, height, 0, 0, 0, 0};
        std::memcpy(buffer, record, sizeof record);
        *returned = 24;
        return 1;
    }
    static int GetPicBMP(int port, char* buffer, int size, int* written) {
        // Adds no row padding, so the size fits only widths whose rows fill whole groups of four
        // bytes: 4 x 2 gives 12 bytes a row and 54 + 24 = 78 in all. After the two letters the
        // content is mere filler.
        const int bytes = 54 + width * height * 3;
        if (port != kVideoPort || size < bytes) return 0;
        std::memset(buffer, 7, static_cast<size_t>(bytes));
        buffer[0] = 'B';
        buffer[1] = 'M';
        *written = bytes;
        return 1;
    }
    void* Resolve(const char* module, const char* name) {
        if (std::string(module) != "Sdkshelf\\Reelcast") return nullptr;
        if (std::string(name) == "REEL_QueryInfo") return reinterpret_cast<void*>(&QueryInfo);
        if (std::string(name) == "REEL_GetPicBMP") return reinterpret_cast<void*>(&GetPicBMP);
        return nullptr;
    }
};

// The host's file service over the real file system.
struct RealFiles {
    bool CreateDirectoryPath(const char*, const char* folder) { return MakeDirectoryPath(folder); }
    FILE* OpenFile(const char*, const char* folder, const char* name, const char* mode) {
        // A null or empty folder leaves name as the whole path.
        const std::string path = folder != nullptr && *folder != '\0' ? std::string(folder) + "/" + name : name;
        return std::fopen(path.c_str(), mode);
    }
    int WriteFile(FILE* file, const void* data, int size, int count) {
        return static_cast<int>(std::fwrite(data, static_cast<size_t>(size), static_cast<size_t>(count), file));
    }
    int CloseFile(FILE* file) { return std::fclose(file); }
};

class GpsCalibrationTest : public CalibrationHost {
  protected:
    // XDG_DATA_HOME is set before the objects are loaded, so that the debug log lands in the run
    // folder and not in the user's own data. setenv copies the text, so a later change to folder_
    // does not reach it. pictures_ and gps_ are null until this has run.
    void LoadObjects() override {
        setenv("XDG_DATA_HOME", folder_.c_str(), 1);
        context_.ResolveFunction.bind(&grab_, &FakeGrab::Resolve);
        context_.RunAndReleaseTask.bind(&queue_, &ComponentQueue::Post);
        customer_->GetStoragePath.bind(this, &GpsCalibrationTest::StoragePath);
        auto files = RegisterEmpty<Partsdeck::ILocalFileSystemSet>();
        files->CreateDirectoryPath.bind(&files_, &RealFiles::CreateDirectoryPath);
        files->OpenFile.bind(&files_, &RealFiles::OpenFile);
        files->WriteFile.bind(&files_, &RealFiles::WriteFile);
        files->CloseFile.bind(&files_, &RealFiles::CloseFile);
        players_->GetPictureSize.bind(this, &GpsCalibrationTest::PictureSize);
        players_->GetPlayPort.bind(static_cast<PtzTesting::FakePlayers*>(&players), &PtzTesting::FakePlayers::GetPlayPort);
        pictures_ = Load<Avcore::CPicturePlayerCtrl>();
        gps_ = Load<CGPSvCameraCalibration>();
    }
    void SetUp() override {
        CalibrationHost::SetUp();
        // Windows and players are entered before displayCreated_ is emitted, so that a handler
        // looking them up finds them.
        display.windowIds[{0, 0}] = kPictureWindow;
        display.windowIds[{1, 0}] = kVideoWindow;
        display.rects[kPictureWindow] = wpRect{0, 0, 800, 600};
        display.rects[kVideoWindow] = wpRect{800, 0, 1600, 600};
        players.players[kPicturePlayer] = {kPictureWindow, 11, 0};
        players.players[kVideoPlayer] = {kVideoWindow, 11, 2, kVideoPort};
        displayCreated_.Emit(2, 2);
        FakeGrab::width = 4;
        FakeGrab::height = 2;
    }
    void TearDown() override {
        CalibrationHost::TearDown();
        // The variable belongs to the whole process; left set, it would lead later tests to this
        // test's folder.
        unsetenv("XDG_DATA_HOME");
    }

    const char* StoragePath(const char* key) { return std::string(key) == "LiveSnapshot" ? folder_.c_str() : ""; }
    int PictureSize(int player, int* width, int* height) {
        // Each read counts, even one for another player. Until firstGoodRead_ is reached the
        // answer is 0 and the sizes stay untouched; the counter is atomic so that reads on another
        // thread are counted correctly.
        const int attempt = ++sizeReads_;
        if (player != kVideoPlayer || attempt < firstGoodRead_) return 0;
        *width = 1920;
        *height = 1080;
        return 1;
    }
    // Enabling comes first, and if it is refused the channel is not opened.
    bool EnableAndOpen(int channel = 2) {
        return Call("EnableGPSvCameraCalibration", Params({{"bFlag", true}})).asBool() &&
               Call("OpenGPSvCameraCalibrationChannel", Params({{"qmvChannel", channel}})).asBool();
    }
    // x and y are on the 8191 scale, not in pixels: in the 800 x 600 picture window 4095, 4095
    // lands at 400, 300.
    bool Add(int id, int type, int x, int y, int channel = 2) {
        return Call("AddOneGpsvCamCalibrationPt",
                    Params({{"channel", channel}, {"id", id}, {"nType", type}, {"x", x}, {"y", y}}))
            .asBool();
    }
    std::vector<RecordingRender::Line> DrawPicture() {
        display.render.Clear();
        players.DrawFrame(kPicturePlayer, nullptr);
        std::lock_guard<std::mutex> lock(display.render.mutex);
        return display.render.lines;
    }
    // The player status as the video player reports it, on the thread that plays it.
    void ReportStatus(Partsdeck::IPlayerMgrSet::PlayerStatus status) {
        // Reaches only handlers that are already subscribed; without one the report has no effect
        // and a RunUntil that waits for its result cannot succeed.
        for (auto& handler : players.statuses[kVideoPlayer]) {
            handler(kVideoWindow, kVideoPlayer, status, Partsdeck::IPlayerMgrSet::SubStateNone);
        }
    }

    bool Shown() { return pictures_->PlayerOf(kPictureWindow) != nullptr && pictures_->PlayerOf(kPictureWindow)->IsShown(); }

    const platform::RunFolder own_{"gps-calibration"};
    std::string folder_ = own_.Path().string();
    FakeGrab grab_;
    RealFiles files_;
    ComponentQueue queue_;
    std::atomic<int> sizeReads_{0};
    int firstGoodRead_ = 1;
    Avcore::CPicturePlayerCtrl* pictures_ = nullptr;
    CGPSvCameraCalibration* gps_ = nullptr;
};

TEST_F(GpsCalibrationTest, AFixedPointIsAGreenSmallerCrossTheMouseCannotMove) {
    ASSERT_TRUE(EnableAndOpen());
    ASSERT_TRUE(Add(4, 1, 4095, 4095));
    ASSERT_TRUE(Add(5, 0, 2048, 2048));
    const std::vector<RecordingRender::Line> lines = DrawPicture();
    ASSERT_EQ(lines.size(), 4u);
    // Newest first: the movable point 5 at (200, 150), then the fixed point 4 at (400, 300).
    EXPECT_FLOAT_EQ(lines[0].from.x, 200 - 14);
    EXPECT_FLOAT_EQ(lines[0].colour.red, 255);
    EXPECT_FLOAT_EQ(lines[0].width, 1.0f);
    EXPECT_FLOAT_EQ(lines[2].from.x, 400 - 9);
    EXPECT_FLOAT_EQ(lines[2].to.x, 400 + 9);
    EXPECT_FLOAT_EQ(lines[2].colour.red, 0);
    EXPECT_FLOAT_EQ(lines[2].colour.green, 255);
    const wpRect area{0, 0, 800, 600};
    ClearTexts();
    // The same 5, 10, 6 sequence moves a type 0 point in ADragIsReportedOnceWhenItEnds. Here it
    // starts exactly on the fixed point and must leave no move, event or drag flag.
    Mouse(kPictureWindow, 5, 400, 300, area);
    Mouse(kPictureWindow, 10, 450, 350, area);
    Mouse(kPictureWindow, 6, 450, 350, area);
    const auto& fixed = gps_->OtherTypeEditor().Points();
    ASSERT_EQ(fixed.size(), 1u);
    EXPECT_FLOAT_EQ(fixed[0].x, 400);
    EXPECT_FLOAT_EQ(fixed[0].y, 300);
    EXPECT_TRUE(Events("GPSvCameraCalibrationData").empty());
    EXPECT_TRUE(display.dragFlags.empty());
}

TEST_F(GpsCalibrationTest, APendingPointIsDrawnAtTheCornerAndPlacedByAClick) {
    ASSERT_TRUE(EnableAndOpen());
    ASSERT_TRUE(Add(3, 0, 0, 0));
    // A point added at 0, 0 counts as not yet placed, and its cross is centred on the window's
    // corner, which puts the start of the first line at -14.
    EXPECT_EQ(gps_->TypeZeroEditor().Points()[0].state, Avcore::kPointPending);
    std::vector<RecordingRender::Line> lines = DrawPicture();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FLOAT_EQ(lines[0].from.x, -14);
    EXPECT_FLOAT_EQ(lines[0].from.y, 0);
    const wpRect area{0, 0, 800, 600};
    ClearTexts();
    // The click is far from the drawn cross and still places the point. 400 * 8191 / 800 and 300 *
    // 8191 / 600 are both 4095.5, cut to 4095 in the event.
    ASSERT_TRUE(Mouse(kPictureWindow, 5, 400, 300, area));
    Mouse(kPictureWindow, 6, 400, 300, area);
    const std::vector<Json::Value> placed = Events("GPSvCameraCalibrationData");
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0]["channel"].asInt(), 2);
    EXPECT_EQ(placed[0]["sensor"].asInt(), 0);
    EXPECT_EQ(placed[0]["id"].asInt(), 3);
    EXPECT_EQ(placed[0]["x"].asInt(), 4095);
    EXPECT_EQ(placed[0]["y"].asInt(), 4095);
}

TEST_F(GpsCalibrationTest, ADragIsReportedOnceWhenItEnds) {
    ASSERT_TRUE(EnableAndOpen());
    ASSERT_TRUE(Add(6, 0, 4095, 4095));
    const wpRect area{0, 0, 800, 600};
    ClearTexts();
    ASSERT_TRUE(Mouse(kPictureWindow, 5, 400, 300, area));
    Mouse(kPictureWindow, 10, 420, 300, area);
    Mouse(kPictureWindow, 10, 440, 300, area);
    EXPECT_TRUE(Events("GPSvCameraCalibrationData").empty());
    Mouse(kPictureWindow, 6, 440, 300, area);
    const std::vector<Json::Value> moved = Events("GPSvCameraCalibrationData");
    ASSERT_EQ(moved.size(), 1u);
    // Only the end position is reported: 440 * 8191 / 800 = 4505.05, cut to 4505. The stop at 420
    // leaves no trace.
    EXPECT_EQ(moved[0]["x"].asInt(), static_cast<int>(440.0 * 8191 / 800));
    ASSERT_EQ(display.dragFlags.size(), 2u);
    // The drag flag is written twice, and the last write has to be 0, or the window would be left
    // in its dragging state.
    EXPECT_EQ(display.dragFlags[1].second, 0);
}

TEST_F(GpsCalibrationTest, AnotherChannelIsRefusedAndDeletesStillClearTheOtherTypes) {
    ASSERT_TRUE(EnableAndOpen());
    EXPECT_FALSE(Add(1, 0, 100, 100, 5));
    ASSERT_TRUE(Add(2, 1, 100, 100));
    // The delete answers false for a channel that is not open, yet the type 1 point is gone
    // afterwards. The last call answers true although its channel is 5 and point 2 has just been
    // removed.
    EXPECT_FALSE(Call("DeleteAllGpsvCamCalibrationPts", Params({{"channel", 5}})).asBool());
    EXPECT_TRUE(gps_->OtherTypeEditor().Points().empty());
    EXPECT_TRUE(Call("UnDetermineOneGpsvCamCalibrationPt", Params({{"channel", 5}, {"id", 2}})).asBool());
}

TEST_F(GpsCalibrationTest, CrabWritesTheSnapshotAndShowsIt) {
    ASSERT_TRUE(EnableAndOpen());
    ASSERT_TRUE(Call("CrabCalibrationPic", Json::Value(Json::objectValue)).asBool());
    const std::string path = folder_ + "/Calibration/CrabPicture.bmp";
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(bytes.size(), 54u + 4 * 2 * 3);
    EXPECT_EQ(bytes[0], 'B');
    ASSERT_NE(pictures_->PlayerOf(kPictureWindow), nullptr);
    EXPECT_TRUE(pictures_->PlayerOf(kPictureWindow)->IsShown());
    // Placement 1 goes with the snapshot; the background for a closed video is expected with 2.
    EXPECT_EQ(pictures_->PlayerOf(kPictureWindow)->GetPlacement(), 1);
}

TEST_F(GpsCalibrationTest, SnapshotFailuresGiveTheirCodes) {
    std::string path;
    // The faults pile up, so the codes also show the order of the steps. Width 0 passes the size
    // query and gives -3; port 99 then fails in the query with -2 though the width is still 0; the
    // blocked folder gives -1 ahead of both.
    FakeGrab::width = 0;
    EXPECT_EQ(gps_->CaptureSnapshot(path), -3);
    players.players[kVideoPlayer].port = 99;
    EXPECT_EQ(gps_->CaptureSnapshot(path), -2);
    folder_ += "/blocker";
    std::ofstream(folder_) << "a file";
    EXPECT_EQ(gps_->CaptureSnapshot(path), -1);
    EXPECT_FALSE(Call("CrabCalibrationPic", Json::Value(Json::objectValue)).asBool());
}

TEST_F(GpsCalibrationTest, WhenAllResolutionReadsFailOneEventWithMinusOneIsSent) {
    firstGoodRead_ = 1000;
    ASSERT_TRUE(EnableAndOpen());
    ASSERT_TRUE(Call("SwitchGPSvCameraCalibrationChannel", Params({{"qmvChannel", 2}})).asBool());
    ReportStatus(Partsdeck::IPlayerMgrSet::PlayerPlaying);
    ASSERT_TRUE(queue_.RunUntil([&] { return !Events("GPSvCameraCalibrationResolution").empty(); }));
    // The reads stop at the limit, and the failed ones before the last send no event of their own.
    EXPECT_EQ(sizeReads_.load(), CGPSvCameraCalibration::kResolutionAttempts);
    const std::vector<Json::Value> sent = Events("GPSvCameraCalibrationResolution");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["width"].asInt(), -1);
    EXPECT_EQ(sent[0]["height"].asInt(), -1);
    EXPECT_EQ(sent[0]["channel"].asInt(), 2);
    // Then the snapshot is shown and both editors listen to the picture window.
    ASSERT_TRUE(queue_.RunUntil([&] { return Shown(); }));
    EXPECT_EQ(gps_->TypeZeroEditor().Player(), kPicturePlayer);
    EXPECT_TRUE(gps_->TypeZeroEditor().IsActive());
    EXPECT_TRUE(gps_->OtherTypeEditor().IsActive());
}

TEST_F(GpsCalibrationTest, AReadSucceedingOnTheLastAttemptReportsTheRealResolutionOnly) {
    // The edge case: every read but the last permitted one fails.
    firstGoodRead_ = CGPSvCameraCalibration::kResolutionAttempts;
    ASSERT_TRUE(EnableAndOpen());
    ASSERT_TRUE(Call("SwitchGPSvCameraCalibrationChannel", Params({{"qmvChannel", 2}})).asBool());
    ReportStatus(Partsdeck::IPlayerMgrSet::PlayerPlaying);
    // The snapshot is shown after the resolution event, so by the end of this wait a stray event
    // with -1 would be in the list as well.
    ASSERT_TRUE(queue_.RunUntil([&] { return Shown(); }));
    const std::vector<Json::Value> sent = Events("GPSvCameraCalibrationResolution");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["width"].asInt(), 1920);
    EXPECT_EQ(sent[0]["height"].asInt(), 1080);
}

TEST_F(GpsCalibrationTest, AClosedVideoShowsTheBackgroundAndStopsTheEditors) {
    ASSERT_TRUE(EnableAndOpen());
    ASSERT_TRUE(Call("SwitchGPSvCameraCalibrationChannel", Params({{"qmvChannel", 2}})).asBool());
    ASSERT_EQ(video.opened.size(), 1u);
    EXPECT_EQ(video.opened[0], "11 1 0 2 0 0");
    // The switch alone starts the editors, before a status arrives. Without this check the wait
    // below could pass on editors that had never been active.
    EXPECT_TRUE(gps_->TypeZeroEditor().IsActive());
    ReportStatus(Partsdeck::IPlayerMgrSet::PlayerClosed);
    ASSERT_TRUE(queue_.RunUntil([&] { return !gps_->TypeZeroEditor().IsActive(); }));
    EXPECT_FALSE(gps_->OtherTypeEditor().IsActive());
    ASSERT_NE(pictures_->PlayerOf(kPictureWindow), nullptr);
    EXPECT_EQ(pictures_->PlayerOf(kPictureWindow)->GetPlacement(), 2);
}

TEST_F(GpsCalibrationTest, TheDebugLogLiesInTheUsersDataFolder) {
    ASSERT_TRUE(EnableAndOpen());
    ASSERT_TRUE(Add(4, 1, 4095, 4095));
    // The path follows the XDG_DATA_HOME set in LoadObjects. The point's entry must be the first
    // line, so enabling and opening may not log anything ahead of it.
    const std::string path = CGPSvCameraCalibration::DebugLogPath();
    EXPECT_EQ(path.rfind(folder_, 0), 0u);
    std::ifstream in(path);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_NE(line.find("[info] [info] Add Calibration Pt:ch=2, id=4, x=4095, y=4095"), std::string::npos);
}

TEST(GpsRegionTest, RegionsOfTheSameSizeMoveByTheirOffsetOverTheWindow) {
    const wpRect window{0, 0, 800, 600};
    // Same size: offset scaled by window / region, then the size ratio (1).
    const Avcore::wpPoint moved = Avcore::ConvertRegionPoint(Avcore::wpPoint{100, 100}, wpRect{100, 50, 500, 350},
                                                     wpRect{0, 0, 400, 300}, window);
    // Both regions are 400 x 300 in a window of 800 x 600, so the factor is 2: the offset of 100,
    // 50 becomes 200, 100 and the point ends at 300, 200.
    EXPECT_FLOAT_EQ(moved.x, 100 * 2 + 100);
    EXPECT_FLOAT_EQ(moved.y, 50 * 2 + 100);
    // An empty region leaves the point alone.
    const Avcore::wpPoint same = Avcore::ConvertRegionPoint(Avcore::wpPoint{7, 9}, wpRect{0, 0, 0, 0}, window, window);
    EXPECT_FLOAT_EQ(same.x, 7);
    EXPECT_FLOAT_EQ(same.y, 9);
    // The order of the arguments counts: with the larger region first the pair is comparable,
    // swapped it is not.
    EXPECT_TRUE(Avcore::RegionsComparable(wpRect{0, 0, 800, 600}, wpRect{0, 0, 400, 300}));
    EXPECT_FALSE(Avcore::RegionsComparable(wpRect{0, 0, 400, 300}, wpRect{0, 0, 800, 600}));
}

}  // namespace
