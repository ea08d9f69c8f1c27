// Sample library uploads against the real device client and the simulated device: the page
// methods and the folders they accept, the folder scan, the statistics, the per-picture events and
// what the device keeps, device errors, a failed transfer, and the threads after the exit signal.
#include "framework/tests/PageArgument.h"
#include "media/ptz/ClibrarySamplesMgr.h"
#include "media/ptz/tests/DeviceLibraryHost.h"

namespace {

namespace fs = std::filesystem;

// Each test starts jobs through one manager object and then pumps the fixture's task queue,
// because the workers' events reach the test's thread only while it pumps. A job is judged twice:
// by the events the page would get and, for some uploads, by what the simulated device says it
// kept. Folder scanning and error-code mapping are static, so they are also checked directly,
// without a job. The object is made before the host's start-up and login, and released before the
// queue is pumped for the last time.
Foundation::FolderPath Dir(const std::string& text) {
    return FoundationTesting::PageArgument<Foundation::FolderPath>(text);
}

// Both fields must be present and GroupID must be a text: the same 7 as a number is refused in the
// first test.
constexpr const char* kConfig = R"({"GroupID": "7", "GroupName": "Helmets"})";

class ClibrarySamplesMgrTest : public LibraryTesting::DeviceLibraryHost {
  protected:
    void LoadObjects() override { samples_ = std::make_unique<Avcore::ClibrarySamplesMgr>(&context_); }
    // TearDown calls this before its own last Pump, so tasks still queued then run with the
    // manager already gone.
    void ReleaseObjects() override { samples_.reset(); }
    // The defaults are values that are accepted, so a refusal test changes one argument and the
    // refusal can be put down to that argument alone.
    bool Upload(const std::string& folder, unsigned token = 5, const char* config = kConfig) {
        return samples_->UploadLibrarySamples("lib", Dir(folder), token, config);
    }

    std::unique_ptr<Avcore::ClibrarySamplesMgr> samples_;
};

TEST_F(ClibrarySamplesMgrTest, UploadRequestsThatAreRefused) {
    const std::string folder = Folder("pictures", {"a.jpg"});
    EXPECT_FALSE(Upload(folder, 0)) << "token 0";
    EXPECT_FALSE(Upload(folder, 5, R"({"GroupID": "7"})")) << "no GroupName";
    EXPECT_FALSE(Upload(folder, 5, R"({"GroupID": 7, "GroupName": "x"})")) << "GroupID not a text";
    EXPECT_FALSE(Upload(folder, 5, "not json"));
    EXPECT_FALSE(samples_->UploadLibrarySamples("lib", Dir(""), 5, kConfig));
    EXPECT_FALSE(samples_->StatisticsSampleLibrarySpaceInfo(nullptr, Dir(folder)));
    // Only the folders a page may use and what a file dialog returned may be read.
    const std::string outside = (fs::path(tempDir_) / "elsewhere").string();
    fs::create_directories(outside);
    EXPECT_FALSE(Upload(outside));
    // Starts inside the permitted folder, yet storage/pictures/../../elsewhere resolves to the
    // sibling made above, so comparing the beginning of the path as text would let it through.
    EXPECT_FALSE(Upload(folder + "/../../elsewhere")) << "out through ..";
    EXPECT_FALSE(samples_->StatisticsSampleLibrarySpaceInfo("lib", Dir("/etc")));
    platform::FileDialogs::queueChoice(outside);
    // The queued choice counts only once the dialog has returned it; after this call the folder
    // refused above is accepted.
    ASSERT_TRUE(platform::FileDialogs::browseFolder(nullptr).has_value());
    EXPECT_TRUE(samples_->StatisticsSampleLibrarySpaceInfo("lib", Dir(outside))) << "chosen in the dialog";
    EXPECT_TRUE(Upload(folder));
    // The two accepted calls above started work that this test does not wait for, so it is stopped
    // here.
    EXPECT_TRUE(samples_->StopAll());
}

TEST_F(ClibrarySamplesMgrTest, OnlyEntriesWithAJpegExtensionOfTheirOwnCount) {
    std::vector<std::string> pictures;
    int count = 0;
    double size = 0;
    // Two of the three count: .jpg and .JPG are taken, the mixed-case .Jpg is not.
    ASSERT_TRUE(Avcore::ClibrarySamplesMgr::ScanSampleFolder(Folder("mixed", {"a.jpg", "b.JPG", "c.Jpg"}),
                                                             pictures, count, size));
    EXPECT_EQ(count, 2);
    // Rounding is done per file, not on the sum: 3000 / 1024 gives 2 for each file, so 4 in total,
    // where 6000 / 1024 would give 5.
    EXPECT_EQ(size, 4) << "whole KiB of each 3000-byte file";
    // The same output variables are passed again on purpose: a count of 1 and a single path show
    // that a scan replaces earlier results and does not add to them.
    ASSERT_TRUE(Avcore::ClibrarySamplesMgr::ScanSampleFolder(
        Folder("holiday.jpg", {"a.jpg", "notes.txt", "inner.jpg/"}), pictures, count, size));
    EXPECT_EQ(count, 1) << "the folder's own name and a folder inside it do not count";
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(fs::path(pictures[0]).filename(), "a.jpg");
    EXPECT_FALSE(Avcore::ClibrarySamplesMgr::ScanSampleFolder(storage_ + "/missing", pictures, count, size));
}

TEST_F(ClibrarySamplesMgrTest, ThreePicturesAcceptedGiveThreeEventsAndTheLastRequestEndsTheBatch) {
    ASSERT_TRUE(Upload(Folder("three", {"a.jpg", "b.jpg", "c.JPG"})));
    const auto events = WaitForEvents("UploadLibrarySmapleResult", 3);
    ASSERT_EQ(events.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i]["curIndex"], i + 1);
        EXPECT_EQ(events[i]["totalCnt"], 3);
        EXPECT_EQ(events[i]["result"], true);
        // Only the last event of a batch has state true, which tells the page that no more will
        // follow.
        EXPECT_EQ(events[i]["state"], i == 2);
        EXPECT_EQ(events[i]["svrName"], "lib");
    }
    EXPECT_EQ(fs::path(events[2]["meterialName"].asString()).filename(), "c.JPG");
    const Json::Value kept = DeviceState()["samples"];
    ASSERT_EQ(kept.size(), 3u) << DeviceState();
    EXPECT_EQ(kept[0]["BigName"], "a.jpg");
    EXPECT_EQ(kept[0]["GroupID"], "7");
    EXPECT_EQ(kept[0]["PictureBytes"], 3000);
    EXPECT_EQ(kept[0]["Token"], 5);
    EXPECT_EQ(kept[0]["State"], false);
    EXPECT_EQ(kept[1]["State"], false);
    EXPECT_EQ(kept[2]["State"], true) << "the third request carries Info.State true";
}

TEST_F(ClibrarySamplesMgrTest, TheDevicesLibraryCodesBecomeNineAndTen) {
    Json::Value reply;
    reply["result"] = false;
    reply["error"]["code"] = 0x11340509u;
    EXPECT_EQ(Avcore::ClibrarySamplesMgr::ErrorCodeOf(reply), 10);
    reply["error"]["code"] = 0x11340508u;
    EXPECT_EQ(Avcore::ClibrarySamplesMgr::ErrorCodeOf(reply), 9);
    // Codes other than the two library ones pass through unchanged.
    reply["error"]["code"] = 77;
    EXPECT_EQ(Avcore::ClibrarySamplesMgr::ErrorCodeOf(reply), 77);
    Json::Value accepted;
    accepted["result"] = true;
    EXPECT_EQ(Avcore::ClibrarySamplesMgr::ErrorCodeOf(accepted), 8) << "no code given";
    // An accepted reply carries its code in the first element of params.ErrCode, not in
    // error.code; a 0 there replaces the default 8.
    accepted["params"]["ErrCode"][0] = 0;
    EXPECT_EQ(Avcore::ClibrarySamplesMgr::ErrorCodeOf(accepted), 0);

    // The simulated device refusing every picture with 0x11340509: each event says 10, the job goes on.
    SetSampleLibrary(R"({"errorCode": 288621833})");
    // SetUp logged in with an empty library. The device list has been replaced since, so the test
    // logs in again and keeps the new login.
    lastLogin_ = LoginFirstDevice();
    ASSERT_TRUE(Upload(Folder("refused", {"a.jpg", "b.jpg"})));
    const auto events = WaitForEvents("UploadLibrarySmapleResult", 2);
    ASSERT_EQ(events.size(), 2u);
    for (const Json::Value& event : events) {
        EXPECT_EQ(event["errorCode"], 10);
        EXPECT_EQ(event["result"], false);
    }
    // A refusal by the device does not cut the batch short: state is true here because b.jpg is
    // the last picture. A failed transfer, tested next, ends the job at once.
    EXPECT_EQ(events[1]["state"], true);
}

TEST_F(ClibrarySamplesMgrTest, AFailedTransferOnTheSecondOfThreeEndsTheJobWithOneFailureEvent) {
    auto fail = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_FailNextCall)>("WIRELINK_Sim_FailNextCall");
    // The results are used up one per call: 0 lets the first transfer through, 1 makes the second
    // fail.
    fail("WIRELINK_TransmitInfoForWebEx", 0);
    fail("WIRELINK_TransmitInfoForWebEx", 1);
    ASSERT_TRUE(Upload(Folder("broken", {"a.jpg", "b.jpg", "c.jpg"})));
    const auto events = WaitForEvents("UploadLibrarySmapleResult", 2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["curIndex"], 1);
    EXPECT_EQ(events[0]["result"], true);
    EXPECT_EQ(events[1]["curIndex"], 2);
    EXPECT_EQ(events[1]["result"], false);
    // The same 8 that ErrorCodeOf gives for a reply without a code.
    EXPECT_EQ(events[1]["errorCode"], 8);
    EXPECT_EQ(events[1]["state"], true);
    // Two events having arrived does not prove that a third will not. The job is stopped and the
    // queue pumped once more before counting again.
    samples_->StopAll();
    Pump();
    EXPECT_EQ(Events("UploadLibrarySmapleResult").size(), 2u) << "the third picture is not sent";
    EXPECT_EQ(DeviceState()["samples"].size(), 1u);
}

TEST_F(ClibrarySamplesMgrTest, AFailedTransferOfTheLastPictureGivesItsFailureEvent) {
    auto fail = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_FailNextCall)>("WIRELINK_Sim_FailNextCall");
    fail("WIRELINK_TransmitInfoForWebEx", 1);
    ASSERT_TRUE(Upload(Folder("last", {"a.jpg"})));
    const auto events = WaitForEvents("UploadLibrarySmapleResult", 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["curIndex"], 1);
    EXPECT_EQ(events[0]["result"], false);
    EXPECT_EQ(events[0]["errorCode"], 8);
    EXPECT_EQ(events[0]["state"], true);
}

TEST_F(ClibrarySamplesMgrTest, AnUnreadablePictureEndsTheJobWithOneFailureEvent) {
    const std::string folder = Folder("holes", {"a.jpg", "c.jpg"});
    // The name puts the empty file between the two good ones, so the failure falls on the second
    // picture and c.jpg would show whether the job went on.
    std::ofstream(fs::path(folder) / "b.jpg", std::ios::binary);  // empty
    ASSERT_TRUE(Upload(folder));
    const auto events = WaitForEvents("UploadLibrarySmapleResult", 2);
    samples_->StopAll();
    Pump();
    ASSERT_EQ(Events("UploadLibrarySmapleResult").size(), 2u) << "c.jpg is not sent";
    EXPECT_EQ(events[0]["curIndex"], 1);
    EXPECT_EQ(events[0]["result"], true);
    EXPECT_EQ(events[0]["state"], false);
    EXPECT_EQ(events[1]["curIndex"], 2);
    EXPECT_EQ(fs::path(events[1]["meterialName"].asString()).filename(), "b.jpg");
    EXPECT_EQ(events[1]["result"], false);
    EXPECT_EQ(events[1]["errorCode"], 8);
    EXPECT_EQ(events[1]["state"], true);
    const Json::Value kept = DeviceState()["samples"];
    ASSERT_EQ(kept.size(), 1u) << DeviceState();
    EXPECT_EQ(kept[0]["BigName"], "a.jpg");
}

TEST_F(ClibrarySamplesMgrTest, StatisticsCompareTheFolderWithTheDevicesRoom) {
    SetSampleLibrary(R"({"totalCount": 10, "freeCount": 2, "totalSize": 8, "freeSize": 4})");
    lastLogin_ = LoginFirstDevice();
    ASSERT_TRUE(
        samples_->StatisticsSampleLibrarySpaceInfo("lib", Dir(Folder("count", {"a.jpg", "b.jpg", "c.jpg"}))));
    auto events = WaitForEvents("SampleLibSpaceInfo", 1);
    ASSERT_EQ(events.size(), 1u);
    // The count alone decides this: 3 pictures exceed 2 free places, while their 6 KiB would fit
    // in the 4096 reported as free.
    EXPECT_EQ(events[0]["errorCode"], 3) << "three pictures, two free places";
    EXPECT_EQ(events[0]["localFileCnt"], 3);
    EXPECT_EQ(events[0]["localFileSize"], 6.0);
    EXPECT_EQ(events[0]["devFileTotal"], 10);
    EXPECT_EQ(events[0]["devFileFree"], 2);
    // The device's sizes are multiplied by 1024 for the event: 8 becomes 8192 and 4 becomes 4096.
    EXPECT_EQ(events[0]["devTotalSize"], 8192.0);
    EXPECT_EQ(events[0]["devFreeSize"], 4096.0);

    // The missing folder lies inside the permitted one, so the call itself succeeds and the
    // failure arrives as an event.
    ASSERT_TRUE(samples_->StatisticsSampleLibrarySpaceInfo("lib", Dir((storage_ + "/missing"))));
    // Events are kept from the start of the test, so the second one is awaited as a total of 2.
    events = WaitForEvents("SampleLibSpaceInfo", 2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1]["errorCode"], 1) << "a folder that cannot be listed";
    EXPECT_EQ(events[1]["devFileTotal"], 0);
}

TEST_F(ClibrarySamplesMgrTest, AfterTheExitSignalNoWorkerThreadIsLeft) {
    const std::string folder = Folder("many", {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"});
    // The device's own worker, which the jobs' calls go through, stays with the device: it is made
    // before the count.
    ASSERT_TRUE(samples_->StatisticsSampleLibrarySpaceInfo("lib", Dir(folder)));
    ASSERT_EQ(WaitForEvents("SampleLibSpaceInfo", 1).size(), 1u);
    const auto before = LibraryTesting::ThreadIds();
    ASSERT_TRUE(Upload(folder));
    ASSERT_TRUE(samples_->StatisticsSampleLibrarySpaceInfo("lib", Dir(folder))) << "stops the upload first";
    ASSERT_TRUE(Upload(folder));
    commonComExit_.Emit();
    // Uses the list taken before the jobs, and allows half a second because a joined thread can
    // stay listed briefly.
    EXPECT_TRUE(LibraryTesting::ThreadsBesides(before).empty()) << "a worker thread is left";
    Pump();
}

}  // namespace
