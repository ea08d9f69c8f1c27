// Sample library uploads against the real device client and the simulated device: the page
// methods and the folders they accept, the folder scan, the statistics, the per-picture events and
// what the device keeps, device errors, a failed transfer, and the threads after the exit signal.
#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/tests/DevlinkHost.h"
#include "framework/ITask.h"
#include "framework/JsonText.h"
#include "media/ptz/ClibrarySamplesMgr.h"
#include "platform/FileDialogs.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kConfig = R"({"GroupID": "7", "GroupName": "Helmets"})";

// Threads of this process.
int ThreadCount() {
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks)) {
            count += entry->d_name[0] != '.' ? 1 : 0;
        }
        closedir(tasks);
    }
    return count;
}

class ClibrarySamplesMgrTest : public DevlinkTesting::DevlinkHost {
  protected:
    void SetUp() override {
        DevlinkHost::SetUp();
        SetSampleLibrary(R"({})");
        registries_.Signals().RegisterSignal("commonComExitSignal", &commonComExit_);
        context_.SendPageText.bind(this, &ClibrarySamplesMgrTest::OnPageText);
        context_.RunAndReleaseTask.bind(this, &ClibrarySamplesMgrTest::RunAndReleaseTask);
        auto customer = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
        customer->GetStoragePathKey.bind(this, &ClibrarySamplesMgrTest::StorageKey);
        customer->GetStoragePath.bind(this, &ClibrarySamplesMgrTest::StoragePath);
        storage_ = (fs::path(tempDir_) / "storage").string();
        fs::create_directories(storage_);
        platform::FileDialogs::reset();
        samples_ = std::make_unique<Avcore::ClibrarySamplesMgr>(&context_);
        StartUp("Protocol2");
        lastLogin_ = LoginFirstDevice();
    }
    void TearDown() override {
        samples_.reset();
        Pump();
        platform::FileDialogs::reset();
        DevlinkHost::TearDown();
    }

    // The simulated device 10.1.0.5 with the given "sampleLibrary".
    static void SetSampleLibrary(const std::string& library) {
        const std::string devices = R"({"devices": [{"address": "10.1.0.5", "port": 37777, "channels": 1,
            "user": "admin", "password": "secret1", "sampleLibrary": )" + library + "}]}";
        ASSERT_EQ(DevlinkTesting::Sim<decltype(&WIRELINK_Sim_SetDevicesText)>("WIRELINK_Sim_SetDevicesText")(
                      devices.c_str()),
                  1);
    }
    static Json::Value DeviceState() {
        auto state = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_SnapState)>("WIRELINK_Sim_SnapState");
        std::string text(1 << 16, '\0');
        const int32_t length = state("10.1.0.5", 37777, text.data(), static_cast<int32_t>(text.size()));
        text.resize(static_cast<size_t>(std::max(length, 0)));
        Json::Value parsed;
        Foundation::ParseJson(text, parsed);
        return parsed;
    }
    // A folder of the storage folder with files of those names (a trailing "/" makes a folder).
    std::string Folder(const std::string& name, const std::vector<std::string>& entries) {
        const fs::path folder = fs::path(storage_) / name;
        fs::create_directories(folder);
        for (const std::string& entry : entries) {
            if (entry.back() == '/') {
                fs::create_directories(folder / entry);
                continue;
            }
            std::ofstream(folder / entry, std::ios::binary) << std::string(3000, static_cast<char>(entry[0]));
        }
        return folder.string();
    }

    bool Upload(const std::string& folder, unsigned token = 5, const char* config = kConfig) {
        return samples_->UploadLibrarySamples("lib", folder.c_str(), token, config);
    }
    void Pump() {
        for (;;) {
            Foundation::ITask* task = nullptr;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (tasks_.empty()) {
                    return;
                }
                task = tasks_.front();
                tasks_.pop_front();
            }
            task->Run();
            task->Release();
        }
    }
    // The events of that name once `count` of them arrived (10 s at most).
    std::vector<Json::Value> WaitForEvents(const std::string& name, size_t count) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            Pump();
            std::vector<Json::Value> found = Events(name);
            if (found.size() >= count || std::chrono::steady_clock::now() > end) {
                return found;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    std::vector<Json::Value> Events(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<Json::Value> events;
        for (const std::string& text : texts_) {
            Json::Value value;
            if (Foundation::ParseJson(text, value) && value["event"] == name) {
                events.push_back(value["params"]);
            }
        }
        return events;
    }

    std::unique_ptr<Avcore::ClibrarySamplesMgr> samples_;
    Foundation::CSignal0<> commonComExit_;
    std::string storage_;

  private:
    const char* StorageKey(int index) { return index == 1 ? "LiveSnapshot" : ""; }
    const char* StoragePath(const char* key) {
        return key != nullptr && std::string(key) == "LiveSnapshot" ? storage_.c_str() : "";
    }
    bool RunAndReleaseTask(Foundation::ITask* task) {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks_.push_back(task);
        return true;
    }
    void OnPageText(const char* text) {
        std::lock_guard<std::mutex> lock(mutex_);
        texts_.push_back(text == nullptr ? "" : text);
    }

    std::mutex mutex_;
    std::deque<Foundation::ITask*> tasks_;
    std::vector<std::string> texts_;
};

TEST_F(ClibrarySamplesMgrTest, UploadRequestsThatAreRefused) {
    const std::string folder = Folder("pictures", {"a.jpg"});
    EXPECT_FALSE(Upload(folder, 0)) << "token 0";
    EXPECT_FALSE(Upload(folder, 5, R"({"GroupID": "7"})")) << "no GroupName";
    EXPECT_FALSE(Upload(folder, 5, R"({"GroupID": 7, "GroupName": "x"})")) << "GroupID not a text";
    EXPECT_FALSE(Upload(folder, 5, "not json"));
    EXPECT_FALSE(samples_->UploadLibrarySamples("lib", nullptr, 5, kConfig));
    EXPECT_FALSE(samples_->StatisticsSampleLibrarySpaceInfo(nullptr, folder.c_str()));
    // Only the storage folders and what a file dialog returned may be read.
    const std::string outside = (fs::path(tempDir_) / "elsewhere").string();
    fs::create_directories(outside);
    EXPECT_FALSE(Upload(outside));
    EXPECT_FALSE(Upload(folder + "/../../elsewhere")) << "out through ..";
    EXPECT_FALSE(samples_->StatisticsSampleLibrarySpaceInfo("lib", "/etc"));
    platform::FileDialogs::queueChoice(outside);
    ASSERT_TRUE(platform::FileDialogs::browseFolder(nullptr).has_value());
    EXPECT_TRUE(samples_->StatisticsSampleLibrarySpaceInfo("lib", outside.c_str())) << "chosen in the dialog";
    EXPECT_TRUE(Upload(folder));
    EXPECT_TRUE(samples_->StopAll());
}

TEST_F(ClibrarySamplesMgrTest, OnlyEntriesWithAJpegExtensionOfTheirOwnCount) {
    std::vector<std::string> pictures;
    int count = 0;
    double size = 0;
    ASSERT_TRUE(Avcore::ClibrarySamplesMgr::ScanSampleFolder(Folder("mixed", {"a.jpg", "b.JPG", "c.Jpg"}), pictures,
                                                            count, size));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(size, 4) << "whole KiB of each 3000-byte file";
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
    reply["error"]["code"] = 77;
    EXPECT_EQ(Avcore::ClibrarySamplesMgr::ErrorCodeOf(reply), 77);
    Json::Value accepted;
    accepted["result"] = true;
    EXPECT_EQ(Avcore::ClibrarySamplesMgr::ErrorCodeOf(accepted), 8) << "no code given";
    accepted["params"]["ErrCode"][0] = 0;
    EXPECT_EQ(Avcore::ClibrarySamplesMgr::ErrorCodeOf(accepted), 0);

    // The simulated device refusing every picture with 0x11340509: each event says 10, the job goes on.
    SetSampleLibrary(R"({"errorCode": 288621833})");
    lastLogin_ = LoginFirstDevice();
    ASSERT_TRUE(Upload(Folder("refused", {"a.jpg", "b.jpg"})));
    const auto events = WaitForEvents("UploadLibrarySmapleResult", 2);
    ASSERT_EQ(events.size(), 2u);
    for (const Json::Value& event : events) {
        EXPECT_EQ(event["errorCode"], 10);
        EXPECT_EQ(event["result"], false);
    }
    EXPECT_EQ(events[1]["state"], true);
}

TEST_F(ClibrarySamplesMgrTest, AFailedTransferOnTheSecondOfThreeEndsTheJobWithOneFailureEvent) {
    auto fail = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_FailNextCall)>("WIRELINK_Sim_FailNextCall");
    fail("WIRELINK_TransmitInfoForWebEx", 0);
    fail("WIRELINK_TransmitInfoForWebEx", 1);
    ASSERT_TRUE(Upload(Folder("broken", {"a.jpg", "b.jpg", "c.jpg"})));
    const auto events = WaitForEvents("UploadLibrarySmapleResult", 2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["curIndex"], 1);
    EXPECT_EQ(events[0]["result"], true);
    EXPECT_EQ(events[1]["curIndex"], 2);
    EXPECT_EQ(events[1]["result"], false);
    EXPECT_EQ(events[1]["errorCode"], 8);
    EXPECT_EQ(events[1]["state"], true);
    samples_->StopAll();
    Pump();
    EXPECT_EQ(Events("UploadLibrarySmapleResult").size(), 2u) << "the third picture is not sent";
    EXPECT_EQ(DeviceState()["samples"].size(), 1u);
}

TEST_F(ClibrarySamplesMgrTest, StatisticsCompareTheFolderWithTheDevicesRoom) {
    SetSampleLibrary(R"({"totalCount": 10, "freeCount": 2, "totalSize": 8, "freeSize": 4})");
    lastLogin_ = LoginFirstDevice();
    ASSERT_TRUE(samples_->StatisticsSampleLibrarySpaceInfo("lib", Folder("count", {"a.jpg", "b.jpg", "c.jpg"}).c_str()));
    auto events = WaitForEvents("SampleLibSpaceInfo", 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["errorCode"], 3) << "three pictures, two free places";
    EXPECT_EQ(events[0]["localFileCnt"], 3);
    EXPECT_EQ(events[0]["localFileSize"], 6.0);
    EXPECT_EQ(events[0]["devFileTotal"], 10);
    EXPECT_EQ(events[0]["devFileFree"], 2);
    EXPECT_EQ(events[0]["devTotalSize"], 8192.0);
    EXPECT_EQ(events[0]["devFreeSize"], 4096.0);

    ASSERT_TRUE(samples_->StatisticsSampleLibrarySpaceInfo("lib", (storage_ + "/missing").c_str()));
    events = WaitForEvents("SampleLibSpaceInfo", 2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1]["errorCode"], 1) << "a folder that cannot be listed";
    EXPECT_EQ(events[1]["devFileTotal"], 0);
}

TEST_F(ClibrarySamplesMgrTest, AfterTheExitSignalNoWorkerThreadIsLeft) {
    const std::string folder = Folder("many", {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"});
    const int before = ThreadCount();
    ASSERT_TRUE(Upload(folder));
    ASSERT_TRUE(samples_->StatisticsSampleLibrarySpaceInfo("lib", folder.c_str())) << "stops the upload first";
    ASSERT_TRUE(Upload(folder));
    commonComExit_.Emit();
    EXPECT_EQ(ThreadCount(), before);
    Pump();
}

}  // namespace
