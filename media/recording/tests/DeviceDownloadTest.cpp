// Record downloads against the device client and the simulated device: the record is written through
// the packager and plays back; a device that drops in the middle ends the download as a failure.
#include <gtest/gtest.h>

#include "framework/tests/FillingFileService.h"

#include <memory>

#include "framework/tests/FillingFileService.h"

#include "media/recording/CDownloadRemoteRecordCtrl.h"
#include "media/recording/tests/DeviceDownloadHost.h"
#include "sdkshelf/streamformat/JpegCodec.h"
#include "sdkshelf/streamformat/Picture.h"

namespace {

// Two recorded seconds of channel 0 at 50 frames a second; a hundred seconds of channel 1.
const char* kShortRecord =
    R"({"Channel": 0, "StartTime": "2026-12-01 08:00:00", "EndTime": "2026-12-01 08:00:02"})";
const char* kLongRecord =
    R"({"Channel": 1, "StartTime": "2026-12-02 00:00:00", "EndTime": "2026-12-02 00:01:40"})";

Json::Value Parsed(const char* text) {
    Json::Value value;
    Foundation::ParseJson(text, value);
    return value;
}

class DeviceDownloadTest : public DownloadTesting::DeviceDownloadHost {
  protected:
    void SetUp() override {
        DeviceDownloadHost::SetUp();
        control_ = std::make_unique<Avcore::CDownloadRemoteRecordCtrl>(&context_);
        StartAndLogin();
    }
    void TearDown() override {
        control_.reset();
        DeviceDownloadHost::TearDown();
    }
    int ByFile(const char* record, const char* name) {
        return control_->DownloadByFileObject(Parsed(record), folder_.string().c_str(), name, "dav");
    }
    // Asks the registry as the page does until the download answers other than in progress.
    int ProgressUntilDone(int id) {
        int progress = 0;
        PumpUntil([&] {
            progress = registry_->GetDownoadProgress(static_cast<unsigned int>(id));
            return progress == 1000 || progress == -1;
        });
        return progress;
    }

    HostTesting::FillingFileService disk_;  // bound only by the tests of a folder that fills
    std::unique_ptr<Avcore::CDownloadRemoteRecordCtrl> control_;
};

TEST_F(DeviceDownloadTest, ByFileWritesTheRecordThatPlaysBack) {
    productType_ = "XVR";
    const int id = ByFile(kShortRecord, "record");
    ASSERT_GT(id, 0);
    const uint64_t poll = timers_.Of(100);
    ASSERT_NE(poll, 0u) << "an XVR product polls every 100 ms";
    std::vector<int> percents;
    ASSERT_TRUE(PumpUntil([&] {
        timers_.Fire(poll);
        const auto positions = Events("DownloadPos");
        return !positions.empty() && positions.back()["percent"] == 100;
    }));
    for (const Json::Value& position : Events("DownloadPos")) {
        EXPECT_EQ(position["id"], id);
        percents.push_back(position["percent"].asInt());
    }
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(std::count(percents.begin(), percents.end(), 100), 1) << "completion is reported once";
    EXPECT_EQ(registry_->GetDownoadProgress(id), 1000) << "done, asked again";
    EXPECT_FALSE(std::filesystem::exists(folder_ / "record.dav.part")) << "renamed when whole";

    // Every frame the device recorded in those two seconds, in order, as the play library reads them.
    const auto frames = FramesOf(folder_ / "record.dav");
    ASSERT_EQ(frames.size(), 100u);
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].header.sequence, i);
        EXPECT_EQ(frames[i].header.hour, 8);
        EXPECT_EQ(frames[i].header.second, static_cast<int>(i / 50));
    }
    Streamformat::Picture picture(1, 1, {0, 0, 0});
    ASSERT_TRUE(Streamformat::JpegCodec::Decode(frames[0].payload.data(), frames[0].payload.size(), picture));
    EXPECT_EQ(picture.Width(), 64);
    EXPECT_GT(PlayBackFrames(folder_ / "record.dav"), 0);
}

TEST_F(DeviceDownloadTest, ByTimeWritesTheSpanOnceTheRightAllows) {
    const auto clip = [&](const char* name) {
        return control_->DownloadByTimeText(R"([{"Channel": 0}])", folder_.string().c_str(), name,
                                            "2026-12-01 08:00:00", "2026-12-01 08:00:01", "dav");
    };
    rights_.clear();
    EXPECT_EQ(clip("refused"), 0);
    rights_.insert("AuthBackup");
    const int id = clip("clip");
    ASSERT_GT(id, 0);
    EXPECT_EQ(ProgressUntilDone(id), 1000);
    const auto frames = FramesOf(folder_ / "clip.dav");
    ASSERT_EQ(frames.size(), 50u);
    EXPECT_EQ(frames.back().header.second, 0);
    EXPECT_GT(PlayBackFrames(folder_ / "clip.dav"), 0);
}

// The device drops while the download runs: "DownLoadError" type -3, no file that looks complete,
// a progress of -1; once the device is back and logged in again the next download completes.
TEST_F(DeviceDownloadTest, ADroppedDeviceFailsTheDownloadAndTheNextOneWorks) {
    const int id = ByFile(kLongRecord, "long");
    ASSERT_GT(id, 0);
    ASSERT_TRUE(PumpUntil([&] { return registry_->GetDownoadProgress(id) > 0; }));
    ASSERT_TRUE(std::filesystem::exists(folder_ / "long.dav.part"));
    ASSERT_EQ(DevlinkTesting::Sim<decltype(&WIRELINK_Sim_DropDevice)>("WIRELINK_Sim_DropDevice")("10.1.0.5", 37777),
              1);
    ASSERT_TRUE(PumpUntil([&] { return !Events("DownLoadError").empty(); }));
    const Json::Value error = Events("DownLoadError")[0];
    EXPECT_EQ(error["type"], -3);
    EXPECT_EQ(error["id"], id);
    EXPECT_NE(error["state"], 0);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "long.dav"));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "long.dav.part"));
    EXPECT_EQ(registry_->GetDownoadProgress(id), -1);

    DevlinkTesting::Sim<decltype(&WIRELINK_Sim_RestoreDevice)>("WIRELINK_Sim_RestoreDevice")("10.1.0.5", 37777);
    ASSERT_EQ(deviceSet_->LoginDevice(lastLogin_, "secret1", 0, 10), 0);
    const int next = ByFile(kShortRecord, "after");
    ASSERT_GT(next, id);
    EXPECT_EQ(ProgressUntilDone(next), 1000);
    EXPECT_EQ(FramesOf(folder_ / "after.dav").size(), 100u);
    EXPECT_EQ(Events("DownLoadError").size(), 1u);
}

// A logout in the middle fails the download as a loss does: "DownLoadError" type -3, -1, no file.
TEST_F(DeviceDownloadTest, ALogoutFailsTheDownloadAndLeavesNoFile) {
    const int id = ByFile(kLongRecord, "cut");
    ASSERT_GT(id, 0);
    ASSERT_TRUE(PumpUntil([&] { return registry_->GetDownoadProgress(id) > 0; }));
    preLogout_.Emit(static_cast<unsigned int>(lastLogin_));
    const auto errors = Events("DownLoadError");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]["type"], -3);
    EXPECT_EQ(errors[0]["id"], id);
    EXPECT_EQ(registry_->GetDownoadProgress(id), -1);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "cut.dav"));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "cut.dav.part"));
    preLogout_.Emit(static_cast<unsigned int>(lastLogin_));
    EXPECT_EQ(Events("DownLoadError").size(), 1u) << "nothing runs any more";
}

// Each request ID answers its own download: the stopped one -1 (its ".part" kept), the other climbs to
// 1000 and answers 1000 when asked again.
TEST_F(DeviceDownloadTest, TwoDownloadsOneStoppedEachAnswersItsOwn) {
    const int stopped = ByFile(kLongRecord, "stopped");
    const int whole = ByFile(kShortRecord, "whole");
    ASSERT_GT(stopped, 0);
    ASSERT_GT(whole, stopped);
    ASSERT_TRUE(PumpUntil([&] { return registry_->GetDownoadProgress(stopped) > 0; }));
    EXPECT_TRUE(registry_->StopDownload(static_cast<unsigned int>(stopped)));
    EXPECT_EQ(registry_->GetDownoadProgress(stopped), -1);
    int last = 0;
    ASSERT_TRUE(PumpUntil([&] {
        const int progress = registry_->GetDownoadProgress(whole);
        EXPECT_GE(progress, last) << "climbs";
        last = progress;
        EXPECT_EQ(registry_->GetDownoadProgress(stopped), -1);
        return progress == 1000 || progress == -1;
    }));
    EXPECT_EQ(last, 1000);
    EXPECT_EQ(registry_->GetDownoadProgress(whole), 1000);
    EXPECT_EQ(FramesOf(folder_ / "whole.dav").size(), 100u);
    EXPECT_TRUE(std::filesystem::exists(folder_ / "stopped.dav.part"));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "stopped.dav"));
}

// The folder fills after the start, or the finished file fails at its close: "DownLoadError" type -3,
// a progress of -1 and no file, however far the device got.
TEST_F(DeviceDownloadTest, AFolderThatFillsFailsTheDownloadAndLeavesNoFile) {
    disk_.Bind(*Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, ""));
    struct Case {
        const char* name;
        int64_t room;
        bool failClose;
    };
    const Case cases[] = {{"full after a few frames", 20000, false}, {"failed close", INT64_MAX, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = Events("DownLoadError").size();
        disk_.Empty();
        disk_.roomBytes = c.room;
        disk_.failClose = c.failClose;
        const int id = ByFile(kShortRecord, "full");
        ASSERT_GT(id, 0);
        EXPECT_EQ(ProgressUntilDone(id), -1);
        Pump();
        const auto errors = Events("DownLoadError");
        ASSERT_EQ(errors.size(), before + 1);
        EXPECT_EQ(errors.back()["type"], -3);
        EXPECT_EQ(errors.back()["id"], id);
        EXPECT_FALSE(std::filesystem::exists(folder_ / "full.dav"));
        EXPECT_FALSE(std::filesystem::exists(folder_ / "full.dav.part"));
        EXPECT_EQ(registry_->GetDownoadProgress(id), -1);
    }
}

// Two clips of different lengths to one name: the second is refused while the first is written
// ("DownLoadError" type -2 shortly after), and the first file stays whole.
TEST_F(DeviceDownloadTest, AClipToANameStillBeingWrittenIsRefused) {
    storage_["VideoClips"] = (folder_ / "clips").string();
    const auto clip = [&](const char* end) {
        return control_->ClipRemoteVideoFiles(0, R"([{"Channel": 0}])", "2026-12-01 08:00:00", end, "same",
                                              "dav");
    };
    const int first = clip("2026-12-01 08:00:02");
    ASSERT_GT(first, 0);
    EXPECT_EQ(clip("2026-12-01 08:00:01"), 0);
    ASSERT_NE(timers_.Of(30), 0u);
    timers_.Fire(timers_.Of(30));
    const auto errors = Events("DownLoadError");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]["type"], -2);
    EXPECT_EQ(ProgressUntilDone(first), 1000);
    EXPECT_EQ(FramesOf(folder_ / "clips" / "same.dav").size(), 100u);
    const int again = clip("2026-12-01 08:00:01");
    ASSERT_GT(again, 0) << "written and closed: the name is free again";
    EXPECT_EQ(ProgressUntilDone(again), 1000);
    EXPECT_EQ(FramesOf(folder_ / "clips" / "same.dav").size(), 50u);
}

}  // namespace
