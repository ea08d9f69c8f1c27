// The radar map picture: downloaded into the user's folder or named by the page, shown in a window of
// the display, its size reported and handed to the data manager, repainted on a timer while a device
// activation lasts, the other radar controls told; and the mouse locate in the 1920 x 1080 frame.
#include "framework/tests/ScopedPageFileFolders.h"
#include "media/analytics/radar/CRadarMapCalibration.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/ICXImageSet.h"
#include "interfaces/IRemoteFileManagerSet.h"
#include "media/analytics/radar/CRadarDataManager.h"
#include "media/analytics/radar/CRadarManualLocate.h"
#include "media/core/CPageWorker.h"
#include "media/core/CxImage.h"
#include "media/core/tests/PageWorkerHold.h"
#include "media/players/CPicturePlayer.h"
#include "media/players/CPicturePlayerCtrl.h"
#include "media/players/CPlayerMgr.h"
#include "media/players/tests/DisplayHost.h"
#include "platform/Raster.h"
#include "platform/RunFolder.h"

namespace {

namespace fs = std::filesystem;

// The device's files (a download copies a local picture) and the timers the map starts.
struct RadarFakes {
    std::string devicePicture;
    std::vector<std::string> downloads;
    std::vector<uint64_t> intervals;
    std::vector<uint64_t> killed;
    const Partsdeck::ITimerSet::Handler* handler = nullptr;
    std::string userFolder;
    int joins = 0;
    int leaves = 0;

    bool Download(int device, const char* path, const char* local) {
        downloads.push_back(std::to_string(device) + " " + path + " " + local);
        std::error_code error;
        return std::string(path) == "/mnt/appdata/radarmap.jpg" &&
               fs::copy_file(devicePicture, local, fs::copy_options::overwrite_existing, error);
    }
    static bool Decode(CxImage* image, const char* path, int type) { return image->Load(path, type); }
    uint64_t AddTimer(uint64_t interval, const Partsdeck::ITimerSet::Handler* h) {
        intervals.push_back(interval);
        handler = h;
        return 40 + intervals.size();
    }
    bool KillTimer(uint64_t id) {
        killed.push_back(id);
        return true;
    }
    const char* UserDirectory() { return userFolder.c_str(); }
    bool Join(int, Foundation::IWinEventHandler*) {
        ++joins;
        return true;
    }
    bool Leave(int, Foundation::IWinEventHandler*) {
        ++leaves;
        return true;
    }
    // The later download: held until the test lets the device's worker answer.
    struct Held {
        std::string path;
        std::string local;
        Partsdeck::LaterAnswer answer;
    };
    std::vector<Held> held;
    bool DownloadLater(int, const char* path, const char* local, const Partsdeck::LaterAnswer* answer) {
        held.push_back({path, local, *answer});
        return true;
    }
    // The held download at index comes back with result (1: the picture came).
    void Finish(size_t index, int result) {
        const Held& download = held.at(index);
        if (result == 1) {
            std::error_code error;
            fs::copy_file(devicePicture, download.local, fs::copy_options::overwrite_existing, error);
        }
        if (download.answer.Wanted()) {
            download.answer.done(result, nullptr);
        }
    }
};

// What the map tells the other radar controls.
struct Heard {
    std::vector<std::string> active;
    std::vector<int> ready;
    void OnActive(bool shown, int device, int window) {
        active.push_back(std::string(shown ? "on " : "off ") + std::to_string(device) + " " +
                         std::to_string(window));
    }
    void OnReady(int value) { ready.push_back(value); }
};

class RadarMapTest : public WindowsTesting::DisplayHost {
  protected:
    void LoadObjects() override {
        // The maps the page loads lie in a folder it may use.
        pageFolders_ = std::make_unique<FoundationTesting::ScopedPageFileFolders>(
            (folder_ / "settings.json").string(), std::vector<std::string>{folder_.string()});
        fakes_.userFolder = folder_.string();
        fakes_.devicePicture = (folder_ / "device.png").string();
        ASSERT_TRUE(platform::Raster(640, 360).savePng(fakes_.devicePicture));
        customer_->GetUserDirectory.bind(&fakes_, &RadarFakes::UserDirectory);
        timers_->AddTimer.bind(&fakes_, &RadarFakes::AddTimer);
        timers_->KillTimer.bind(&fakes_, &RadarFakes::KillTimer);
        auto files = RegisterEmpty<Partsdeck::IRemoteFileManagerSet>();
        files->DownloadFile.bind(&fakes_, &RadarFakes::Download);
        auto images = RegisterEmpty<Partsdeck::ICXImageSet>();
        images->DecodeImageFile.bind(&RadarFakes::Decode);
        Load<Avcore::CPlayerMgr>();
        pictures_ = Load<Avcore::CPicturePlayerCtrl>();
        data_ = Load<Avcore::CRadarDataManager>();
        map_ = Load<Avcore::CRadarMapCalibration>();
        locate_ = Load<Avcore::CRadarManualLocate>();
        map_->MapActiveSignal.ConnectDelegate({&heard_, &Heard::OnActive});
        map_->MapReadySignal.ConnectDelegate({&heard_, &Heard::OnReady});
    }
    void SetUp() override {
        DisplayHost::SetUp();
        CreateDisplay(4);
    }
    void TearDown() override { DisplayHost::TearDown(); }
    Json::Value Activate(const Json::Value& pixelLine,
                         const std::string& path = "/mnt/appdata/radarmap.jpg") {
        Json::Value params;
        params["deviceID"] = 5;
        params["nodeIndex"] = 2;
        params["path"] = path;
        params["activePixelLine"] = pixelLine;
        return Call("ActiveRadarMapCalibration", params);
    }
    Json::Value LoadMap(const std::string& path) {
        Json::Value params;
        params["path"] = path;
        return Call("LoadRadarMap", params);
    }
    bool Shown(int node) {
        Avcore::CPicturePlayer* player = pictures_->PlayerOf(Window(node).windowId);
        return player != nullptr && player->IsShown();
    }

    const platform::RunFolder own_{"radar-map"};
    const fs::path& folder_ = own_.Path();
    std::unique_ptr<FoundationTesting::ScopedPageFileFolders> pageFolders_;
    RadarFakes fakes_;
    Heard heard_;
    Avcore::CPicturePlayerCtrl* pictures_ = nullptr;
    Avcore::CRadarDataManager* data_ = nullptr;
    Avcore::CRadarMapCalibration* map_ = nullptr;
    Avcore::CRadarManualLocate* locate_ = nullptr;
};

TEST_F(RadarMapTest, PathsLongerThan256CharactersAreRefusedByBothMethods) {
    // Paths of 256 and 257 characters inside the page's folder.
    const std::string prefix = folder_.string() + "/";
    const std::string longest = prefix + std::string(256 - prefix.size(), 'p');
    const std::string tooLong = prefix + std::string(257 - prefix.size(), 'p');
    EXPECT_EQ(LoadMap(tooLong), false);
    EXPECT_EQ(Activate(true, tooLong), false);
    EXPECT_EQ(LoadMap(""), false);
    EXPECT_TRUE(fakes_.downloads.empty());
    EXPECT_FALSE(map_->IsActive());
    EXPECT_EQ(LoadMap(longest), false);  // not a picture: not shown, no size sent
    EXPECT_TRUE(Events("MapImportSize").empty());
    EXPECT_FALSE(map_->IsActive());
    fs::copy_file(fakes_.devicePicture, longest);
    EXPECT_EQ(LoadMap(longest), true);
    EXPECT_EQ(map_->GetMapFilePath(), longest);
    ASSERT_EQ(Events("MapImportSize").size(), 1u);
    EXPECT_EQ(Events("MapImportSize")[0]["Width"], 640);
    EXPECT_EQ(Activate(true, longest), false);  // the device has no such file
    EXPECT_EQ(fakes_.downloads.size(), 1u);
}

TEST_F(RadarMapTest, ALoadBeforeAnyActivationShowsNodeZeroAndTellsTheOtherControls) {
    EXPECT_EQ(LoadMap(fakes_.devicePicture), true);
    EXPECT_TRUE(Shown(0));
    EXPECT_EQ(heard_.active, std::vector<std::string>{"on 0 0"});
    EXPECT_EQ(heard_.ready, std::vector<int>{1});
    const auto sizes = Events("MapImportSize");
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0]["Width"], 640);
    EXPECT_EQ(sizes[0]["Height"], 360);
    EXPECT_EQ(data_->mapWidth, 640);
    EXPECT_EQ(data_->mapHeight, 360);
    EXPECT_TRUE(fakes_.intervals.empty());  // no repaint timer for a local file
}

TEST_F(RadarMapTest, AnActivationDownloadsIntoTheUsersFolderAndRepaintsUntilTheQuit) {
    EXPECT_EQ(Activate("yes"), true);  // a flag that is no boolean counts as false
    const std::string local = (folder_ / "RadarMap.jpg").string();
    EXPECT_EQ(fakes_.downloads, std::vector<std::string>{"5 /mnt/appdata/radarmap.jpg " + local});
    EXPECT_EQ(map_->GetMapFilePath(), local);
    EXPECT_TRUE(map_->IsActive());
    EXPECT_TRUE(Shown(2));
    EXPECT_TRUE(heard_.active.empty());
    EXPECT_EQ(fakes_.intervals, std::vector<uint64_t>{500});
    ASSERT_NE(fakes_.handler, nullptr);
    EXPECT_EQ((*fakes_.handler)(map_->RefreshTimer()), 1);
    EXPECT_EQ(data_->mapWidth, 640);

    EXPECT_EQ(Call("QuitRadarMapCalibration", Json::Value(Json::objectValue)), true);
    EXPECT_EQ(fakes_.killed, std::vector<uint64_t>{41});
    EXPECT_FALSE(Shown(2));
    EXPECT_FALSE(map_->IsActive());
    EXPECT_EQ(map_->GetMapFilePath(), local);  // the path survives the quit
}

TEST_F(RadarMapTest, APixelLineActivationTellsTheOtherControlsAndASecondOneQuitsTheFirst) {
    ASSERT_EQ(Activate(true), true);
    const int window = Window(2).windowId;
    ASSERT_EQ(heard_.active, std::vector<std::string>{"on 5 " + std::to_string(window)});
    EXPECT_EQ(heard_.ready, std::vector<int>{1});
    fakes_.devicePicture = (folder_ / "missing.png").string();
    EXPECT_EQ(Activate(true), false);  // the download fails after the first activation was quit
    EXPECT_EQ(heard_.active.back(), "off 5 " + std::to_string(window));
    EXPECT_EQ(fakes_.killed, std::vector<uint64_t>{41});
    EXPECT_FALSE(map_->IsActive());
}

// Answered later: an activation waits for its map on the device's worker. The map that comes is shown
// and answered true; a quit, a later activation, a map the page loads or the login's end meanwhile
// answer false and show nothing.
TEST_F(RadarMapTest, AnActivationWaitingForItsMapIsAnsweredWhenItComesAndOnlyWhileItIsCurrent) {
    Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteFileManagerSet>(&context_, "")
        ->DownloadFileLater.bind(&fakes_, &RadarFakes::DownloadLater);
    const auto activate = [this] {
        Activate(false);
        return nextId_;
    };
    const int shown = activate();
    ASSERT_EQ(fakes_.held.size(), 1u);
    EXPECT_TRUE(texts_.Reply(shown).isNull()) << "no answer while the map is on its way";
    EXPECT_FALSE(map_->IsActive());
    fakes_.Finish(0, 1);
    EXPECT_EQ(texts_.Reply(shown)["result"], true);
    EXPECT_TRUE(map_->IsActive());
    EXPECT_TRUE(Shown(2));
    EXPECT_EQ(Events("MapImportSize").size(), 1u);
    EXPECT_TRUE(fakes_.downloads.empty()) << "nothing waited on the component thread";

    struct Case {
        const char* meanwhile;
        std::function<void()> come;
        int result;
    } cases[] = {
        {"a quit", [this] { Call("QuitRadarMapCalibration", Json::Value(Json::objectValue)); }, 1},
        {"the login's end", [] {}, Partsdeck::IRemoteFileManagerSet::kLoginEnded},
        {"a map the page loaded", [this] { EXPECT_EQ(LoadMap(fakes_.devicePicture), true); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meanwhile);
        Call("QuitRadarMapCalibration", Json::Value(Json::objectValue));
        ClearTexts();
        const int id = activate();
        c.come();
        const bool loaded = map_->IsActive();
        fakes_.Finish(fakes_.held.size() - 1, c.result);
        EXPECT_EQ(texts_.Reply(id)["result"], false);
        EXPECT_EQ(map_->IsActive(), loaded) << "the late map changed nothing";
        EXPECT_EQ(Events("MapImportSize").size(), loaded ? 1u : 0u);
    }

    // A second activation while the first waits: the first is answered false at once.
    const int first = activate();
    const int second = activate();
    EXPECT_EQ(texts_.Reply(first)["result"], false);
    EXPECT_TRUE(texts_.Reply(second).isNull());
    fakes_.Finish(fakes_.held.size() - 1, 1);
    EXPECT_EQ(texts_.Reply(second)["result"], true);
}

TEST_F(RadarMapTest, PressesAreReportedInTheMapFrame) {
    display_->RegisterWinEventHandler.bind(&fakes_, &RadarFakes::Join);
    display_->UnregisterWinEventHandler.bind(&fakes_, &RadarFakes::Leave);
    Json::Value params;
    params["enable"] = true;
    params["event"] = "RadarPoint";
    ASSERT_EQ(Call("EnableMouseLocation", params), true);
    EXPECT_EQ(Call("EnableMouseLocation", params), true);
    EXPECT_EQ(fakes_.joins, 2);
    EXPECT_EQ(fakes_.leaves, 1);  // the second enable left and joined again once
    params["enable"] = 1;
    EXPECT_NE(Call("EnableMouseLocation", params), true);  // no such method for a number

    WinEventArgs press{};
    press.kind = 5;
    press.windowKey = 0;  // the selected window is node 0's
    press.windowRect = wpRect{0, 0, 640, 480};
    int primary = 0;
    int secondary = 0;
    ASSERT_TRUE(locate_->AcceptLButtonDown(0, &press, &primary, &secondary));
    EXPECT_EQ(primary, 4);
    for (auto [x, y] : {std::pair{640, 480}, std::pair{320, 240}}) {
        press.x = x;
        press.y = y;
        EXPECT_EQ(locate_->OnLButtonDown(&press, 0), 1);
    }
    const auto points = Events("RadarPoint");
    ASSERT_EQ(points.size(), 2u);
    EXPECT_TRUE(points[0]["x"].isDouble());
    EXPECT_EQ(points[0]["x"].asDouble(), 1920);
    EXPECT_EQ(points[0]["y"].asDouble(), 1080);
    EXPECT_EQ(points[1]["x"].asDouble(), 960);
    EXPECT_EQ(points[1]["y"].asDouble(), 540);

    params["enable"] = false;
    EXPECT_EQ(Call("EnableMouseLocation", params), true);
    EXPECT_EQ(fakes_.leaves, 2);
    EXPECT_FALSE(locate_->AcceptLButtonDown(0, &press, &primary, &secondary));
}

// With the page's worker: the map is decoded there and the page's answer comes once the component
// thread ran the decode's result.
class RadarMapLaterTest : public RadarMapTest {
  protected:
    void LoadObjects() override {
        ComponentContext workerContext{};
        ComponentContext::CopyFrom(workerContext, context_);
        workerContext.RunAndReleaseTask.bind(&tasks_, &HostTesting::TaskQueue::RunAndRelease);
        worker_ = HostTesting::RegisterShared(registries_, new Avcore::CPageWorker(&workerContext));
        RadarMapTest::LoadObjects();
    }
    // Nothing is handed to the test's queue once it is gone.
    void TearDown() override {
        worker_->Close();
        RadarMapTest::TearDown();
    }
    // Sends the load; its reply, null while none came.
    int SendLoad(const std::string& path) {
        Json::Value params;
        params["path"] = path;
        HostTesting::DispatchCall(registries_, ++nextId_, "LoadRadarMap", params);
        return nextId_;
    }
    Json::Value ReplyOnceSettled(int id) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (texts_.Reply(id).isNull() && std::chrono::steady_clock::now() < until) {
            tasks_.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return texts_.Reply(id);
    }
    // Runs what the worker handed back until it is idle.
    void Settle() {
        for (int i = 0; i < 200 && (worker_->DecodesWaiting() > 0 || i < 20); ++i) {
            tasks_.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        tasks_.Pump();
    }

    HostTesting::TaskQueue tasks_;
    Avcore::CPageWorker* worker_ = nullptr;
    AvcoreTesting::PageWorkerHold hold_;
};

TEST_F(RadarMapLaterTest, TheMapIsDecodedOnTheWorkerAndAnswersWhatTheWaitingCallAnswers) {
    ASSERT_TRUE(hold_.Hold(*worker_));
    const int id = SendLoad(fakes_.devicePicture);
    tasks_.Pump();
    EXPECT_TRUE(texts_.Reply(id).isNull());  // nothing decoded yet: nothing shown, nothing sent
    EXPECT_FALSE(map_->IsActive());
    EXPECT_TRUE(Events("MapImportSize").empty());
    hold_.Release();
    EXPECT_EQ(ReplyOnceSettled(id)["result"], true);
    EXPECT_TRUE(Shown(0));
    ASSERT_EQ(Events("MapImportSize").size(), 1u);
    EXPECT_EQ(Events("MapImportSize")[0]["Width"], 640);
    EXPECT_EQ(data_->mapHeight, 360);
    EXPECT_EQ(heard_.ready, std::vector<int>{1});

    // A file that is no picture: false, the map shown stays.
    const std::string junk = (folder_ / "junk.jpg").string();
    std::FILE* file = std::fopen(junk.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("no picture", file);
    std::fclose(file);
    EXPECT_EQ(ReplyOnceSettled(SendLoad(junk))["result"], false);
    EXPECT_EQ(map_->GetMapFilePath(), fakes_.devicePicture);
    EXPECT_EQ(Events("MapImportSize").size(), 1u);
    // Refused before anything is queued: outside the page folders.
    EXPECT_EQ(ReplyOnceSettled(SendLoad("/etc/hostname"))["result"], false);
}

TEST_F(RadarMapLaterTest, AFifthDecodeIsRefusedAtOnceAndAPageThatClosedHearsNothing) {
    ASSERT_TRUE(hold_.Hold(*worker_, Avcore::CPageWorker::kMaxDecodesWaiting, true));
    const int refused = SendLoad(fakes_.devicePicture);
    EXPECT_EQ(texts_.Reply(refused)["result"], false);  // at once, with the worker still held
    hold_.Release();
    Settle();
    EXPECT_EQ(worker_->DecodesWaiting(), 0);

    ASSERT_TRUE(hold_.Hold(*worker_));
    const int waiting = SendLoad(fakes_.devicePicture);
    worker_->Close();  // the page's close while the decode waits
    hold_.Release();
    Settle();
    EXPECT_TRUE(texts_.Reply(waiting).isNull());
    EXPECT_FALSE(map_->IsActive());
    EXPECT_TRUE(Events("MapImportSize").empty());
    EXPECT_FALSE(Shown(0));
}

}  // namespace
