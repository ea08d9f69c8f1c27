// Multi-record downloads against the device client and the simulated device: parse errors, a batch
// worked record by record, a stalled transfer, a stop and a failed one.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "framework/tests/FillingFileService.h"
#include "interfaces/IRemoteInfoQueryingSet.h"
#include "media/recording/CDownloadMultiRecordCtrl.h"
#include "media/recording/RecordingPaths.h"
#include "media/recording/tests/DeviceDownloadHost.h"

namespace {

// Seconds of channel 0 recorded on 2026-12-01 from 08:00:00, 08:00:10 and 08:00:20.
std::string Element(int second, int length = 1, int channel = 0, const char* day = "2026-12-01 08:00:") {
    char text[256];
    std::snprintf(text, sizeof(text),
                  R"({"Channel": %d, "StartTime": "%s%02d", "EndTime": "%s%02d", "UTC": 1796112000,)"
                  R"( "PlateNumber": "P%d", "Event": "Gate"})",
                  channel, day, second, day, second + length, second);
    return text;
}

class MultiRecordDownloadTest : public DownloadTesting::DeviceDownloadHost {
  protected:
    void SetUp() override {
        DeviceDownloadHost::SetUp();
        control_ = std::make_unique<Avcore::CDownloadMultiRecordCtrl>(&context_);
        StartAndLogin();
    }
    void TearDown() override {
        control_.reset();
        DeviceDownloadHost::TearDown();
    }
    int Download(const std::string& fileInfo, const std::string& infoEx = "") {
        const std::string extra =
            infoEx.empty() ? R"({"Format": "dav", "SaveDir": ")" + folder_.string() + R"("})" : infoEx;
        return control_->DownloadMultiRecords(static_cast<unsigned int>(lastLogin_), fileInfo.c_str(),
                                              extra.c_str());
    }
    std::vector<Json::Value> Outcomes() {
        std::vector<Json::Value> outcomes;
        for (const Json::Value& event : Events("RelateVideoDownProcess")) {
            if (event["code"] != 0 && event["code"] != -2) {
                outcomes.push_back(event);
            }
        }
        return outcomes;
    }
    // Fires the watch tick once a second's worth of pumping went by.
    bool TickUntil(const std::function<bool()>& done, int limit = 2000) {
        for (int i = 0; i < limit; ++i) {
            Pump();
            if (done()) {
                return true;
            }
            if (i % 20 == 0) {
                timers_.Fire(timers_.Of(1000));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    HostTesting::FillingFileService disk_;  // bound only by the tests of a folder that fills
    std::unique_ptr<Avcore::CDownloadMultiRecordCtrl> control_;
};

TEST_F(MultiRecordDownloadTest, ParseErrorsAnswerAtOnce) {
    const std::string folder = folder_.string();
    struct Case {
        std::string fileInfo;
        std::string infoEx;
        int result;
    };
    const Case cases[] = {
        {"", R"({"Format": "dav"})", -101},
        {"[" + Element(0) + "]", "[1]", -102},
        {"[" + Element(0) + "]", R"({"SaveDir": "x"})", -103},
        {"[]", R"({"Format": "dav"})", -104},
        {"{}", R"({"Format": "dav"})", -104},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(control_->DownloadMultiRecords(static_cast<unsigned int>(lastLogin_), c.fileInfo.c_str(),
                                                 c.infoEx.c_str()),
                  c.result)
            << c.fileInfo << " " << c.infoEx;
    }
    EXPECT_TRUE(Events("RelateVideoDownProcess").empty());
}

// The batch is read and checked whole first: a record linked to a picture outside the page folders
// refuses it before its folder is made.
TEST_F(MultiRecordDownloadTest, ARecordLinkedOutsideThePageFoldersRefusesTheBatchBeforeItsFolderIsMade) {
    const std::filesystem::path made = folder_ / "made";
    const auto linked = [](const std::string& picture) {
        std::string element = Element(0);
        element.insert(element.size() - 1, R"(, "localVideoPath": ")" + picture + "\"");
        return element;
    };
    const std::string infoEx =
        R"({"Format": "dav", "VideoLinkWithPic": true, "SaveDir": ")" + made.string() + R"("})";
    EXPECT_EQ(
        Download("[" + linked((made / "a.jpg").string()) + "," + linked("/etc/passwd.jpg") + "]", infoEx),
        -104);
    EXPECT_FALSE(std::filesystem::exists(made));
    EXPECT_TRUE(Events("RelateVideoDownProcess").empty());
}

// Three records, each with progress events and one outcome, "index" 1, 2, 3; an element without
// "UTC" is skipped; a second batch while one is being handled is refused.
TEST_F(MultiRecordDownloadTest, ABatchIsDownloadedRecordByRecord) {
    std::string noUtc = Element(30);
    noUtc.replace(noUtc.find("\"UTC\""), 5, "\"utc\"");
    const int call = Download("[" + Element(0) + "," + noUtc + "," + Element(10) + "," + Element(20) + "]");
    ASSERT_EQ(call, 1);
    EXPECT_EQ(Download("[" + Element(0) + "]"), -1) << "a batch is in progress";
    ASSERT_TRUE(TickUntil([&] { return Outcomes().size() == 3; }));
    const auto outcomes = Outcomes();
    for (unsigned int i = 0; i < 3; ++i) {
        EXPECT_EQ(outcomes[i]["index"].asUInt(), i + 1);
        EXPECT_EQ(outcomes[i]["code"], 1);
        EXPECT_EQ(outcomes[i]["process"], 1000);
    }
    const auto files = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0], "Gate_20261201080000[1]_P0_1.dav");
    EXPECT_EQ(FramesOf(folder_ / files[2]).size(), 50u);
    EXPECT_EQ(Download("[" + Element(0) + "]"), 3) << "the next call number once the batch is done";
    ASSERT_TRUE(PumpUntil([&] { return Outcomes().size() == 4; }));
}

// A transfer that stands still: the 13th unchanged watch tick sends code -2, the record's file goes
// and the rest of the batch is dropped without outcomes.
TEST_F(MultiRecordDownloadTest, AStalledTransferIsGivenUpAfterThirteenTicks) {
    const int call = Download("[" + Element(0, 100, 1, "2026-12-02 00:00:") + "," + Element(0) + "]");
    ASSERT_GT(call, 0);
    ASSERT_TRUE(TickUntil([&] {
        const auto events = Events("RelateVideoDownProcess");
        return !events.empty() && events.back()["process"].asInt() > 0;
    }));
    auto stall = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_StallDevice)>("WIRELINK_Sim_StallDevice");
    ASSERT_EQ(stall("10.1.0.5", 37777, 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the last reports settle
    for (int tick = 0; tick < 40 && Events("RelateVideoDownProcess").back()["code"] != -2; ++tick) {
        PumpUntil([] { return true; });
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        Pump();
        timers_.Fire(timers_.Of(1000));
    }
    const auto events = Events("RelateVideoDownProcess");
    ASSERT_EQ(events.back()["code"], -2);
    ASSERT_GE(events.size(), 13u);
    for (size_t i = events.size() - 13; i < events.size(); ++i) {
        EXPECT_EQ(events[i]["process"], events.back()["process"]) << "13 ticks without a change";
    }
    EXPECT_EQ(events.back()["index"].asUInt(), 1u);
    EXPECT_EQ(timers_.Of(1000), 0u) << "the watch ends with the stall";
    stall("10.1.0.5", 37777, 0);
    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::is_empty(folder_); })) << "the partial file goes";
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    Pump();
    EXPECT_TRUE(Outcomes().empty()) << "no outcome for the stopped record, none for the dropped one";
    EXPECT_EQ(Download("[" + Element(0) + "]"), call + 1);
}

// Nothing in the folder but ".part" files, once the writer let them go.
bool OnlyPartFiles(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".part" || Avcore::IsWritingPath(entry.path().string())) {
            return false;
        }
    }
    return true;
}

TEST_F(MultiRecordDownloadTest, AStopEndsTheBatchWithoutOutcome) {
    ASSERT_GT(Download("[" + Element(0, 100, 1, "2026-12-02 00:00:") + "," + Element(0) + "]"), 0);
    ASSERT_TRUE(TickUntil([&] { return !Events("RelateVideoDownProcess").empty(); }));
    EXPECT_TRUE(control_->StopDownloadMultiRecords(99));
    ASSERT_TRUE(PumpUntil([&] { return OnlyPartFiles(folder_); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    Pump();
    EXPECT_TRUE(Outcomes().empty());
}

// The page stops a batch and starts the next one 100 ms later, while the stopped record still winds
// down: the new batch keeps every record it names, and no outcome of the stopped record arrives.
TEST_F(MultiRecordDownloadTest, ABatchStartedRightAfterAStopKeepsEveryRecord) {
    ASSERT_GT(Download("[" + Element(0, 100, 1, "2026-12-02 00:00:") + "," + Element(0) + "]"), 0);
    ASSERT_TRUE(TickUntil([&] { return !Events("RelateVideoDownProcess").empty(); }));
    EXPECT_TRUE(control_->StopDownloadMultiRecords(99));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the page's own pause
    const int call = Download("[" + Element(0) + "," + Element(10) + "," + Element(20) + "]");
    ASSERT_GT(call, 0) << "the stopped batch holds no records any more";
    ASSERT_TRUE(TickUntil([&] { return Outcomes().size() >= 3; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));  // a late outcome would come by now
    Pump();
    const auto outcomes = Outcomes();
    ASSERT_EQ(outcomes.size(), 3u) << "one outcome per record of the new batch, none of the stopped one";
    for (unsigned int i = 0; i < 3; ++i) {
        EXPECT_EQ(outcomes[i]["index"].asUInt(), i + 1);
        EXPECT_EQ(outcomes[i]["code"], 1);
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{
                         "Gate_20261201080000[1]_P0_1.dav", "Gate_20261201080000[1]_P10_2.dav",
                         "Gate_20261201080000[1]_P20_3.dav", "Gate_20261201080000[2]_P0_1.dav.part"}))
        << "every record of the new batch, and the stopped one only as its .part";
}

// Without "SaveDir" the records go to the clips folder, and that is where the partial clip of a
// stopped record stays, as its .part only.
TEST_F(MultiRecordDownloadTest, WithoutASaveDirAStoppedRecordLeavesOnlyItsPart) {
    const std::filesystem::path clips = folder_ / "clips";
    storage_["VideoClips"] = clips.string();
    ASSERT_GT(Download("[" + Element(0, 100, 1, "2026-12-02 00:00:") + "]", R"({"Format": "dav"})"), 0);
    ASSERT_TRUE(TickUntil([&] {
        return std::filesystem::exists(clips) && !std::filesystem::is_empty(clips) &&
               !Events("RelateVideoDownProcess").empty() &&
               Events("RelateVideoDownProcess").back()["process"].asInt() > 0;
    }));
    EXPECT_TRUE(control_->StopDownloadMultiRecords(99));
    EXPECT_TRUE(PumpUntil([&] { return OnlyPartFiles(clips); })) << "the partial clip is marked";
}

// The record query the control opens for a record serves that record only and is ended after it.
TEST_F(MultiRecordDownloadTest, EachRecordsQueryIsClosedWhenItHasServed) {
    ASSERT_GT(Download("[" + Element(0) + "]"), 0);
    ASSERT_TRUE(TickUntil([&] { return Outcomes().size() == 1; }));
    auto queries = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteInfoQueryingSet>(&context_, "Protocol2");
    ASSERT_TRUE(queries);
    EXPECT_STREQ(queries->FindNextToJson(1, 16), "") << "the record's query is over";
}

// A device that drops during a record: the download ends with -1, which the outcome reports as a
// failure, not as a finished record.
TEST_F(MultiRecordDownloadTest, AFailedTransferIsReportedAsAFailure) {
    ASSERT_GT(Download("[" + Element(0, 100, 1, "2026-12-02 00:00:") + "]"), 0);
    ASSERT_TRUE(TickUntil([&] { return !Events("RelateVideoDownProcess").empty(); }));
    auto drop = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_DropDevice)>("WIRELINK_Sim_DropDevice");
    ASSERT_EQ(drop("10.1.0.5", 37777), 1);
    ASSERT_TRUE(TickUntil([&] { return !Outcomes().empty(); }));
    EXPECT_EQ(Outcomes()[0]["code"], -3);
    EXPECT_EQ(Outcomes()[0]["process"], 0);
    EXPECT_TRUE(std::filesystem::is_empty(folder_));
    DevlinkTesting::Sim<decltype(&WIRELINK_Sim_RestoreDevice)>("WIRELINK_Sim_RestoreDevice")("10.1.0.5",
                                                                                             37777);
}

// The batch's device logs out during its first record: that record fails with its download, the two
// left fail at once, and no call of the batch reaches the device after the logout. A batch for a
// device not logged in (that one now, one never seen) is refused with its own number.
TEST_F(MultiRecordDownloadTest, ALogoutEndsTheBatchAndNoRecordAsksTheDeviceAfterIt) {
    ASSERT_GT(
        Download("[" + Element(0, 100, 1, "2026-12-02 00:00:") + "," + Element(0) + "," + Element(10) + "]"),
        0);
    ASSERT_TRUE(TickUntil([&] { return !Events("RelateVideoDownProcess").empty(); }));
    preLogout_.Emit(static_cast<unsigned int>(lastLogin_));
    deviceSet_->LogoutDevice(lastLogin_);
    const std::string before = CallLog();
    ASSERT_TRUE(TickUntil([&] { return Outcomes().size() == 3; }));
    for (unsigned int i = 0; i < 3; ++i) {
        EXPECT_EQ(Outcomes()[i]["index"].asUInt(), i + 1);
        EXPECT_EQ(Outcomes()[i]["code"], -3);
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder_)) << "the failed record's .part is gone";
    const std::string after = CallLog().substr(before.size());
    EXPECT_EQ(after.find("login="), std::string::npos) << after;
    EXPECT_EQ(Download("[" + Element(0) + "]"), Avcore::CDownloadMultiRecordCtrl::kDeviceNotLoggedIn);
    EXPECT_EQ(control_->DownloadMultiRecords(4321, ("[" + Element(0) + "]").c_str(), R"({"Format": "dav"})"),
              Avcore::CDownloadMultiRecordCtrl::kDeviceNotLoggedIn);
    loggedIn_.Emit(static_cast<unsigned int>(LoginFirstDevice()));
    EXPECT_GT(Download("[" + Element(0) + "]"), 0) << "a new login takes batches again";
    ASSERT_TRUE(TickUntil([&] { return Outcomes().size() == 4; }));
    EXPECT_EQ(Outcomes()[3]["code"], 1);
}

// A record's search and its download's start wait on the device's worker, not on the component thread;
// a logout while the start waits fails the record and leaves no stream on the device.
TEST_F(MultiRecordDownloadTest, ALogoutWhileARecordsStartWaitsOnTheDeviceFailsItAndLeavesNoStream) {
    ASSERT_TRUE(SlowDevice(300));
    const std::string said = CallsOnComponentThread([&] {
        ASSERT_GT(Download("[" + Element(0) + "]"), 0);
        ASSERT_TRUE(PumpUntil([&] {
            return CallLog().find("WIRELINK_PlayBackByTimeEx") != std::string::npos;
        })) << CallLog();
    });
    EXPECT_EQ(said, "");
    preLogout_.Emit(static_cast<unsigned int>(lastLogin_));
    deviceSet_->LogoutDevice(lastLogin_);
    ASSERT_TRUE(SlowDevice(0));
    ASSERT_TRUE(TickUntil([&] { return Outcomes().size() == 1; }));
    EXPECT_EQ(Outcomes()[0]["code"], -3);
    ASSERT_TRUE(SettleDeviceCalls());
    EXPECT_EQ(DevlinkTesting::Sim<decltype(&WIRELINK_Sim_ActiveStreams)>("WIRELINK_Sim_ActiveStreams")(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(folder_));
}

// A batch ended by a logout is freed at once: a new login's batch is taken without waiting for the
// old worker's tail, and the old batch's records still end with their failure, apart from it.
TEST_F(MultiRecordDownloadTest, ABatchEndedByALogoutLetsTheNextBatchBeTakenAtOnce) {
    ASSERT_GT(Download("[" + Element(0, 100, 1, "2026-12-02 00:00:") + "," + Element(0) + "]"), 0);
    ASSERT_TRUE(TickUntil([&] { return !Events("RelateVideoDownProcess").empty(); }));
    preLogout_.Emit(static_cast<unsigned int>(lastLogin_));
    deviceSet_->LogoutDevice(lastLogin_);
    loggedIn_.Emit(static_cast<unsigned int>(LoginFirstDevice()));
    EXPECT_GT(Download("[" + Element(10) + "]"), 0) << "taken at once";
    ASSERT_TRUE(TickUntil([&] { return Outcomes().size() == 3; }));
    EXPECT_EQ(Outcomes()[0]["code"], -3);
    EXPECT_EQ(Outcomes()[1]["code"], -3);
    EXPECT_EQ(Outcomes()[2]["code"], 1);
}

// The folder fills while the first of two records comes: each record ends with a failure code, not
// 1, and neither leaves a file.
TEST_F(MultiRecordDownloadTest, AFolderThatFillsFailsEveryRecordItCannotHold) {
    disk_.roomBytes = 20000;
    disk_.Bind(*Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, ""));
    ASSERT_GT(Download("[" + Element(0) + "," + Element(10) + "]"), 0);
    ASSERT_TRUE(TickUntil([&] { return Outcomes().size() == 2; }));
    for (const Json::Value& outcome : Outcomes()) {
        EXPECT_EQ(outcome["code"], -3);
    }
    EXPECT_GT(Events("DownLoadError").size(), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(folder_));
}

}  // namespace
