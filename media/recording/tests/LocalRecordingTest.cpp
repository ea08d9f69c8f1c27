// Local recording of a live window: the page's methods, the names of the files, the transcoder's
// ownership and the file that plays back through the play library.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>

#include "interfaces/IAVOperationSet.h"
#include "media/core/CCustomerInfor.h"
#include "media/core/CMultiChannelSpecialImpl.h"
#include "media/players/CPlayerMgr.h"
#include "media/players/CRealtimeStreamPlayerMgr.h"
#include "media/players/CVisibleDecodeDataPublisherMgr.h"
#include "media/recording/CRecordVideoCtrl.h"
#include "media/recording/tests/RecordingHost.h"
#include "media/recording/tests/TimersFake.h"
#include "platform/tests/SmallFolder.h"
#include "sdkshelf/panekit/PanekitApi.h"
#include "sdkshelf/streamformat/tests/WholeFrames.h"

namespace {

namespace fs = std::filesystem;
using StreamformatTesting::WholeFramesOf;

const char* AddressOf(int) {
    return "10.0.0.7";
}

// The display's tool-bar button maker: one button per call, keeping the click handler and state.
class FakeButton final : public Panekit::IButton {
  public:
    explicit FakeButton(int id) : id_(id) {}
    Panekit::ILayoutItem* GetLayoutItem() override { return nullptr; }
    int GetId() override { return id_; }
    void SetClickHandler(const Panekit::ButtonClickHandler*) override {}
    void Place(float, float, float, float) override {}
    void SetBackground(float, float, float, float) override {}
    void SetTipProvider(Panekit::TipProvider) override {}
    bool SetPictures(int, const char*, const char*, const char*) override { return true; }
    void SetState(int state) override { state_ = state; }
    void Show(bool) override {}
    bool OfferInput(WinEventArgs*, wpRect*) override { return false; }
    bool IsVisible() override { return true; }
    int GetState() override { return state_; }
    // A click as the window library passes it on.
    void Click() { state_ = click_(id_, 0, state_); }
    Partsdeck::IMultiNodeDisplayMgrSet::ButtonClickHandler click_;
    Partsdeck::IMultiNodeDisplayMgrSet::TipProvider tip_;
    std::string name_;

  private:
    int id_;
    int state_ = 2;
};

struct FakeToolbar {
    std::vector<std::unique_ptr<FakeButton>> buttons;
    Panekit::IButton* CreateImageButton(int, int, const char* name,
                                        Partsdeck::IMultiNodeDisplayMgrSet::TipProvider tip,
                                        const Partsdeck::IMultiNodeDisplayMgrSet::ButtonClickHandler* click,
                                        int) {
        buttons.push_back(std::make_unique<FakeButton>(900 + static_cast<int>(buttons.size())));
        buttons.back()->click_ = *click;
        buttons.back()->tip_ = tip;
        buttons.back()->name_ = name;
        return buttons.back().get();
    }
    FakeButton* Named(const std::string& name) {
        for (auto& button : buttons) {
            if (button->name_ == name) {
                return button.get();
            }
        }
        return nullptr;
    }
};

class LocalRecordingTest : public RecordingTesting::RecordingHost {
  protected:
    void SetUp() override {
        RecordingHost::SetUp();
        avOperations_ = RegisterEmpty<Partsdeck::IAVOperationSet>("");
        auto logins = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
        logins->GetDeviceAddress.bind(&AddressOf);
        // Before the page's initialisation the live view takes the streams of "Protocol3".
        auto early =
            Foundation::QueryInterfaceSetOf<Partsdeck::IRealtimeStreamMgrSet>(&context_, "Protocol3");
        early->StartRealPlay.bind(&fakes_, &PlayersTesting::LiveFakes::StartRealPlay);
        early->StopRealPlay.bind(&fakes_, &PlayersTesting::LiveFakes::StopRealPlay);
        early->GetFlux.bind(&fakes_, &PlayersTesting::LiveFakes::GetFlux);
        RegisterObject(new Avcore::CCustomerInfor(&context_));
        RegisterObject(new Avcore::CMultiChannelSpecialImpl(&context_));
        RegisterObject(new Avcore::CPlayerMgr(&context_));
        RegisterObject(new Avcore::CVisibleDecodeDataPublisherMgr(&context_));
        RegisterObject(new Avcore::CRealtimeStreamPlayerMgr(&context_));
        display_->CreateImageButton.bind(&toolbar_, &FakeToolbar::CreateImageButton);
        recorder_ = new Avcore::CRecordVideoCtrl(&context_);
        RegisterObject(recorder_);
        StartUp();
        customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
        customer_->SetNetProtocolType("Protocol2");
        customer_->SetStoragePath("LiveRecord", (folder_ / "live").c_str());
        livePlayerSet_->SetPlayWithoutWindow(1);
    }
    void TearDown() override {
        Call("DisConnectAllRealVideo", Json::Value(Json::objectValue));
        Pump();
        RecordingHost::TearDown();
    }

    // A live player of `stream` of `channel` in window `node` (the selected one by default) with
    // pictures decoded.
    int ConnectLive(int node = 0, int stream = 0, int channel = 0) {
        Json::Value params;
        params["deviceID"] = 1;
        params["nodeIndex"] = node;
        params["viewIndex"] = 0;
        params["channel"] = channel;
        params["stream"] = stream;
        params["protocol"] = 0;
        const int playerId = Call("ConnectRealVideo", params).asInt();
        EXPECT_GT(playerId, 0);
        handles_[node] = fakes_.nextHandle;
        EXPECT_TRUE(FeedLive(3, node));
        return playerId;
    }
    // Frames from the device until the live port of window `node` decoded `count` more, and then until
    // it has taken every frame sent: under load the decoder lags the 20 ms feed, and a frame still
    // queued would reach a recording started after this answers (its demux hook runs as it decodes).
    bool FeedLive(uint64_t count, int node = 0) {
        const int port =
            playerSet_->GetPlayPort(playerSet_->GetActivePlayer(PlayersTesting::FakeWindowId(node, 0)));
        const auto taken = [&] {
            const ReelcastSim::PortState state = PortState(port);
            return state.framesDecoded + state.decodeFailures;
        };
        const uint64_t first = taken();
        const uint64_t target = PortState(port).framesDecoded + count;
        uint64_t sent = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            Pump();
            if (PortState(port).framesDecoded >= target) {
                while (taken() < first + sent && std::chrono::steady_clock::now() < end) {
                    Pump();
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                return taken() >= first + sent;
            }
            ++sent;
            const std::vector<uint8_t> frame = RecordingTesting::StreamFrame(++sequence_);
            Partsdeck::IRealtimeStreamMgrSet::StreamDataHandler data;
            {
                std::lock_guard<std::mutex> lock(fakes_.mutex);
                data = fakes_.streams[handles_[node]];
            }
            std::thread([&] {
                data(1, 0, const_cast<unsigned char*>(frame.data()), static_cast<int>(frame.size()));
            }).join();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    std::vector<fs::path> Files(const fs::path& folder) {
        std::vector<fs::path> files;
        if (fs::exists(folder)) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                files.push_back(entry.path());
            }
        }
        return files;
    }
    Json::Value Control(int format, bool enable) {
        Json::Value params;
        params["format"] = format;
        params["enable"] = enable;
        return Call("ControlRecordingVideo", params);
    }

    Foundation::CSharedPtr<Partsdeck::IAVOperationSet> avOperations_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    Avcore::CRecordVideoCtrl* recorder_ = nullptr;
    FakeToolbar toolbar_;
    std::map<int, int> handles_;  // the live stream of each window
    uint32_t sequence_ = 0;
};

TEST_F(LocalRecordingTest, AfterThePagesInitialisationADavRecordingIsNamedByChannelAndPlaysBack) {
    NoticeInitialized("Protocol2");
    const int player = ConnectLive();
    EXPECT_EQ(Control(0, true), Json::Value(true));
    EXPECT_TRUE(recorder_->IsRecording(player));
    ASSERT_TRUE(FeedLive(4));
    const std::vector<fs::path> writing = Files(folder_ / "live");
    ASSERT_EQ(writing.size(), 1u);
    EXPECT_EQ(writing[0].filename().string(), "10.0.0.7-channel1-20261217-020304.dav.part")
        << "written under its .part name until it is whole";
    EXPECT_EQ(Control(0, false), Json::Value(true));
    EXPECT_FALSE(recorder_->IsRecording(player));

    const std::vector<fs::path> files = Files(folder_ / "live");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::regex_match(files[0].filename().string(),
                                 std::regex(R"(10\.0\.0\.7-channel1-20261217-020304\.dav)")))
        << files[0];
    EXPECT_GT(PlayBackFrames(files[0]), 0);
    // The key frame was asked of the recorded player's own device.
    ASSERT_FALSE(fakes_.deviceCalls.empty());
    EXPECT_EQ(fakes_.deviceCalls.back(),
              std::string("1 ") + R"({"method":"devVideoEncode.setIFrame","params":null})");
}

// The names of the customer facts by product field and by the page's initialisation.
struct NameCase {
    const char* productField;
    bool initialised;
    int format;
    const char* name;
};

class LocalRecordingNameTest : public LocalRecordingTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(LocalRecordingNameTest, TheFileNameFollowsTheProductAndTheInitialisation) {
    const NameCase& c = GetParam();
    Json::Value field;
    field["field"] = c.productField;
    Call("SetProductField", field);
    if (c.initialised) {
        NoticeInitialized("Protocol2");
    }
    ConnectLive();
    ASSERT_EQ(Control(c.format, true), Json::Value(true));
    ASSERT_TRUE(FeedLive(2));  // a recording that holds nothing leaves no file
    Control(c.format, false);
    const std::vector<fs::path> files = Files(folder_ / "live");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename().string(), c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Names, LocalRecordingNameTest,
    ::testing::Values(NameCase{"", false, 0, "10.0.0.720261217_020304.dav"},
                      NameCase{"", true, 0, "10.0.0.7-channel1-20261217-020304.dav"},
                      NameCase{"Camera", false, 3, "10.0.0.7-channel1-20261217-020304.mp4"},
                      NameCase{"ZORA", false, 1, "ZORA-channel1main-20261217020304.avi"},
                      NameCase{"ZORA", true, 5, "ZORA-channel1main-20261217020304.ts"},
                      NameCase{"Other", true, 4, "10.0.0.7-channel1-20261217-020304.ps"}),
    [](const ::testing::TestParamInfo<NameCase>& info) {
        return std::string(info.param.productField[0] == '\0' ? "NoField" : info.param.productField) +
               (info.param.initialised ? "Initialised" : "Early") + std::to_string(info.param.format);
    });

TEST_F(LocalRecordingTest, AnAsfOrUnknownFormatAnswersFalseAndLeavesNoEntry) {
    const int player = ConnectLive();
    for (int format : {2, 6, -1}) {
        EXPECT_EQ(Control(format, true), Json::Value(false)) << format;
        EXPECT_FALSE(recorder_->IsRecording(player));
    }
    EXPECT_TRUE(Files(folder_ / "live").empty());
}

TEST_F(LocalRecordingTest, OpenVideoRecordingTakesTheLiveRecordFolderForAnEmptyPathAndRefusesLongOnes) {
    const int player = ConnectLive();
    Json::Value tooLong;
    tooLong["format"] = "dav";
    tooLong["path"] = (folder_ / std::string(261, 'a')).string().substr(0, 261);
    EXPECT_EQ(Call("OpenVideoRecording", tooLong), Json::Value(false));
    EXPECT_FALSE(recorder_->IsRecording(player));

    Json::Value empty;
    empty["format"] = "avi";
    empty["path"] = "";
    EXPECT_EQ(Call("OpenVideoRecording", empty), Json::Value(true));
    EXPECT_TRUE(recorder_->IsRecording(player));
    ASSERT_TRUE(FeedLive(2));
    EXPECT_EQ(Call("CloseVideoRecording", Json::Value(Json::objectValue)), Json::Value(true));
    ASSERT_EQ(Files(folder_ / "live").size(), 1u);
    EXPECT_EQ(Files(folder_ / "live")[0].extension(), ".avi");
}

// A format is a part of the file's name: one with a separator or "..", and one that is a name part
// but no format a recording is written in, is refused before the window's running recording is
// touched.
TEST_F(LocalRecordingTest, ARefusedFormatLeavesTheRunningRecordingAsItIs) {
    const int player = ConnectLive();
    Json::Value start;
    start["format"] = "dav";
    start["path"] = "";
    ASSERT_EQ(Call("OpenVideoRecording", start), Json::Value(true));
    ASSERT_TRUE(FeedLive(2));
    for (const char* format : {"../dav", "sub/dav", "..", "d\\av", "mkv", "DAV"}) {
        Json::Value refused;
        refused["format"] = format;
        refused["path"] = "";
        EXPECT_EQ(Call("OpenVideoRecording", refused), Json::Value(false)) << format;
        EXPECT_TRUE(recorder_->IsRecording(player)) << format;
    }
    ASSERT_TRUE(FeedLive(2));
    EXPECT_EQ(Call("CloseVideoRecording", Json::Value(Json::objectValue)), Json::Value(true));
    ASSERT_EQ(Files(folder_ / "live").size(), 1u) << "one recording, written whole";
    EXPECT_EQ(Files(folder_ / "live")[0].extension(), ".dav");
    EXPECT_GT(PlayBackFrames(Files(folder_ / "live")[0]), 0);
}

TEST_F(LocalRecordingTest, APagePathWithBackslashesIsAFolderOfThisMachine) {
    const int player = ConnectLive();
    Json::Value params;
    params["path"] = (folder_.string() + "\\clips\\day");
    params["format"] = 0;
    params["enable"] = true;
    EXPECT_EQ(Call("ControlRecordingVideo", params), Json::Value(true));
    ASSERT_TRUE(FeedLive(2));
    recorder_->StopRecording(player);
    EXPECT_EQ(Files(folder_ / "clips" / "day").size(), 1u);
}

TEST_F(LocalRecordingTest, ASecondStartOfARecordingPlayerEndsTheFirstFile) {
    const int player = ConnectLive();
    ASSERT_EQ(recorder_->StartRecording(0, player, (folder_ / "first").c_str()), 0);
    ASSERT_TRUE(FeedLive(3));
    ASSERT_EQ(recorder_->StartRecording(0, player, (folder_ / "second").c_str()), 0);
    const std::vector<fs::path> first = Files(folder_ / "first");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_GT(PlayBackFrames(first[0]), 0);
    recorder_->StopRecording(player);
}

TEST_F(LocalRecordingTest, ClosingTheRecordingPlayerStopsItsRecording) {
    const int player = ConnectLive();
    ASSERT_EQ(recorder_->StartRecording(0, player, ""), 0);
    EXPECT_TRUE(playerSet_->ClosePlayer(player));
    Pump();
    EXPECT_FALSE(recorder_->IsRecording(player));
    const int port = playerSet_->GetPlayPort(player);
    EXPECT_EQ(PortState(port).recording, 0);
}

// A frame signal that keeps the transcoder's owner, as the player manager's does, and can drop the
// connection (deleting the transcoder) before the recording is stopped.
struct HeldFrameConnection {
    Partsdeck::IPlayerMgrSet::Destructor* owner = nullptr;
    int disconnects = 0;
    bool Connect(int, Partsdeck::IPlayerMgrSet::FrameDataHandler,
                 Partsdeck::IPlayerMgrSet::Destructor* kept) {
        owner = kept;
        return true;
    }
    bool Disconnect(int, Partsdeck::IPlayerMgrSet::FrameDataHandler) {
        ++disconnects;
        return true;
    }
};

TEST_F(LocalRecordingTest, ARecordingWhoseTranscoderTheSignalDeletedStopsWithoutTouchingIt) {
    const int player = ConnectLive();
    HeldFrameConnection held;
    playerSet_->ConnectFrameData.bind(&held, &HeldFrameConnection::Connect);
    playerSet_->DisconnectFrameData.bind(&held, &HeldFrameConnection::Disconnect);
    ASSERT_EQ(recorder_->StartRecording(0, player, ""), 0);
    ASSERT_NE(held.owner, nullptr);
    held.owner->Notify();  // the connection went: the transcoder is deleted
    delete held.owner;
    EXPECT_TRUE(recorder_->StopRecording(player));
    EXPECT_EQ(held.disconnects, 0) << "no handler asked of the deleted transcoder";
    EXPECT_FALSE(recorder_->IsRecording(player));
}

TEST_F(LocalRecordingTest, RecordingOfAllVideoAnswersTrueWithNoWindowPlaying) {
    display_->GetVisibleCount.bind(+[]() { return 4; });
    display_->IsDisplayReady.bind(+[]() { return 1; });
    EXPECT_EQ(Call("ControlRecordingOfAllVideo",
                   [] {
                       Json::Value p;
                       p["enable"] = true;
                       p["format"] = 0;
                       p["path"] = "";
                       return p;
                   }()),
              Json::Value(true));
    EXPECT_TRUE(Files(folder_ / "live").empty());
}

struct ButtonCase {
    const char* productField;
    size_t eventsOnStart;
};

class LocalRecordingButtonTest : public LocalRecordingTest,
                                 public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(LocalRecordingButtonTest, TheButtonRecordsAndReportsItsStop) {
    Json::Value field;
    field["field"] = GetParam().productField;
    Call("SetProductField", field);
    const int player = ConnectLive();
    creatingButton_.Emit(0, 0);
    FakeButton* button = toolbar_.Named("LocalRecord");
    ASSERT_NE(button, nullptr);
    button->Click();
    EXPECT_EQ(button->GetState(), 3);
    EXPECT_TRUE(recorder_->IsRecording(player));
    EXPECT_EQ(Events("RecordVideoEvent").size(), GetParam().eventsOnStart);
    ASSERT_EQ(Files(folder_ / "live").size(), 1u);
    EXPECT_EQ(Files(folder_ / "live")[0].stem().extension(), ".mp4");
    button->Click();
    EXPECT_EQ(button->GetState(), 2);
    EXPECT_FALSE(recorder_->IsRecording(player));
    const std::vector<Json::Value> events = Events("RecordVideoEvent");
    ASSERT_EQ(events.size(), GetParam().eventsOnStart + 1);
    EXPECT_EQ(events.back()["params"]["BtStatus"], 2);
    EXPECT_EQ(events.back()["params"]["Index"], 0);
    EXPECT_EQ(events.back()["params"]["Path"].asString(), (folder_ / "live").string());
}

INSTANTIATE_TEST_SUITE_P(Products, LocalRecordingButtonTest,
                         ::testing::Values(ButtonCase{"ZORA", 1}, ButtonCase{"Camera", 0}),
                         [](const ::testing::TestParamInfo<ButtonCase>& info) {
                             return std::string(info.param.productField);
                         });

TEST_F(LocalRecordingTest, ClosingARecordingWindowResetsItsButton) {
    const int player = ConnectLive();
    creatingButton_.Emit(0, 0);
    FakeButton* button = toolbar_.Named("LocalRecord");
    ASSERT_NE(button, nullptr);
    button->Click();
    ASSERT_EQ(button->GetState(), 3);
    EXPECT_TRUE(playerSet_->ClosePlayer(player));
    Pump();
    EXPECT_EQ(button->GetState(), 2);
    ASSERT_FALSE(Events("RecordVideoEvent").empty());
    EXPECT_EQ(Events("RecordVideoEvent").back()["params"]["BtStatus"], 2);
}

TEST_F(LocalRecordingTest, TheSetSlotRecordsTheWindowGivenByNodeAndView) {
    const int player = ConnectLive();
    customer_->SetStoragePath("VideoClips", (folder_ / "clips").c_str());
    EXPECT_TRUE(avOperations_->ControlLiveRecord(0, 0, "VideoClips", 1, true));
    EXPECT_TRUE(recorder_->IsRecording(player));
    ASSERT_TRUE(FeedLive(2));
    EXPECT_TRUE(avOperations_->ControlLiveRecord(0, 0, "VideoClips", 1, false));
    EXPECT_FALSE(recorder_->IsRecording(player));
    EXPECT_EQ(Files(folder_ / "clips").size(), 1u);
}

// Names carry the channel and the picture's second: a restart within that second, and two windows
// on one channel, make one name twice. The later recording takes the next free name, so every
// recording keeps a file of its own that plays back.
TEST_F(LocalRecordingTest, OneNameMadeTwiceGivesTwoFiles) {
    const int player = ConnectLive();
    const fs::path restarted = folder_ / "restarted";
    ASSERT_EQ(recorder_->StartRecording(0, player, restarted.c_str()), 0);
    ASSERT_TRUE(FeedLive(3));
    ASSERT_EQ(recorder_->StartRecording(0, player, restarted.c_str()), 0);
    ASSERT_TRUE(FeedLive(3));
    recorder_->StopRecording(player);

    const int other = ConnectLive(1, 1);  // one channel shows once per stream
    ASSERT_NE(other, player);
    const fs::path shared = folder_ / "shared";
    ASSERT_EQ(recorder_->StartRecording(0, player, shared.c_str()), 0);
    ASSERT_EQ(recorder_->StartRecording(0, other, shared.c_str()), 0);
    ASSERT_TRUE(FeedLive(3, 0));
    ASSERT_TRUE(FeedLive(3, 1));
    recorder_->StopRecording(player);
    recorder_->StopRecording(other);

    for (const fs::path& folder : {restarted, shared}) {
        SCOPED_TRACE(folder.filename().string());
        std::vector<fs::path> files = Files(folder);
        std::sort(files.begin(), files.end());
        ASSERT_EQ(files.size(), 2u);
        EXPECT_EQ(files[1].stem().string(), files[0].stem().string() + "_1");
        for (const fs::path& file : files) {
            EXPECT_GT(PlayBackFrames(file), 0) << file;
        }
    }
}

// The free space of the folder, as the control's probe sees it: plenty until the test takes it.
struct FreeSpace {
    std::atomic<uint64_t> bytes{uint64_t{1} << 40};
    Avcore::CRecordVideoCtrl::FreeSpaceProbe Probe() {
        return [this](const std::string&) { return bytes.load(); };
    }
};

class LocalRecordingDiskTest : public LocalRecordingTest {
  protected:
    void SetUp() override {
        LocalRecordingTest::SetUp();
        auto timers = Foundation::QueryInterfaceSetOf<Partsdeck::ITimerSet>(&context_, "");
        timers->AddTimer.bind(&timers_, &DownloadTesting::TimersFake::AddTimer);
        timers->KillTimer.bind(&timers_, &DownloadTesting::TimersFake::KillTimer);
        recorder_->SetFreeSpaceProbe(space_.Probe());
    }
    void TearDown() override {
        // The recorder outlives this fixture's timers: its last kill goes to the host's fake.
        auto timers = Foundation::QueryInterfaceSetOf<Partsdeck::ITimerSet>(&context_, "");
        timers->AddTimer.bind(&fakes_, &PlayersTesting::LiveFakes::AddTimer);
        timers->KillTimer.bind(&fakes_, &PlayersTesting::LiveFakes::KillTimer);
        LocalRecordingTest::TearDown();
    }
    uint64_t Watch() { return timers_.Of(Avcore::CRecordVideoCtrl::kDiskWatchMs); }
    // Until the player's recording ended: the news of a refused frame comes from the play library's
    // thread (a converting port writes on its own), a moment after the feed.
    void AwaitEnd(int player) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (recorder_->IsRecording(player) && std::chrono::steady_clock::now() < end) {
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

  public:
    int VisibleCount() { return visible_; }

  protected:
    FreeSpace space_;
    DownloadTesting::TimersFake timers_;
    int visible_ = 4;
};

// Too little free space: no start, no file, for the page's methods and the set slot alike.
TEST_F(LocalRecordingDiskTest, AFullFolderStartsNoRecording) {
    const int player = ConnectLive();
    space_.bytes = Avcore::CRecordVideoCtrl::kMinFreeBytes - 1;
    EXPECT_EQ(recorder_->StartRecording(0, player, ""), -1);
    EXPECT_FALSE(Control(0, true).asBool());
    EXPECT_FALSE(avOperations_->ControlLiveRecord(0, 0, "LiveRecord", 0, true));
    EXPECT_FALSE(recorder_->IsRecording(player));
    EXPECT_TRUE(Files(folder_ / "live").empty());
    EXPECT_EQ(Watch(), 0u);
}

// The disk fills while the window records: the recording stops as a closed player's does (button
// back to 2, "RecordVideoEvent" BtStatus 2), "RecordDiskFull" names the folder once, and the file
// keeps the frames it got.
TEST_F(LocalRecordingDiskTest, ARecordingWhoseDiskFillsStopsAndKeepsItsFrames) {
    const int player = ConnectLive();
    creatingButton_.Emit(0, 0);
    FakeButton* button = toolbar_.Named("LocalRecord");
    ASSERT_NE(button, nullptr);
    button->Click();
    ASSERT_EQ(button->GetState(), 3);
    ASSERT_TRUE(FeedLive(5));
    ASSERT_NE(Watch(), 0u);
    EXPECT_EQ(timers_.Fire(Watch()), 1) << "room enough: the watch goes on";
    EXPECT_TRUE(recorder_->IsRecording(player));

    space_.bytes = 1024;
    EXPECT_EQ(timers_.Fire(Watch()), -1) << "nothing left to watch";
    EXPECT_FALSE(recorder_->IsRecording(player));
    EXPECT_EQ(button->GetState(), 2);
    const auto events = Events("RecordVideoEvent");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["params"]["BtStatus"], 2);
    EXPECT_EQ(events.back()["params"]["Index"], 0);
    const auto full = Events("RecordDiskFull");
    ASSERT_EQ(full.size(), 1u);
    EXPECT_EQ(full[0]["params"]["path"].asString(), (folder_ / "live").string());
    const std::vector<fs::path> files = Files(folder_ / "live");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_GT(PlayBackFrames(files[0]), 0);
}

// A recording that got no frame (the disk took none) leaves no empty file behind.
TEST_F(LocalRecordingDiskTest, ARecordingThatHoldsNothingLeavesNoFile) {
    const int player = ConnectLive();
    ASSERT_EQ(recorder_->StartRecording(0, player, ""), 0);
    ASSERT_EQ(Files(folder_ / "live").size(), 1u);
    ASSERT_EQ(fs::file_size(Files(folder_ / "live")[0]), 0u) << "no frame fed since the start";
    recorder_->StopRecording(player);
    EXPECT_TRUE(Files(folder_ / "live").empty());
}

// Four windows record; the layout then shows one. Off stops all four, whose files stop growing.
TEST_F(LocalRecordingDiskTest, RecordingOfAllVideoOffStopsWindowsNoLongerShown) {
    std::vector<int> players;
    for (int node = 0; node < 4; ++node) {
        players.push_back(ConnectLive(node, 0, node));
    }
    display_->GetVisibleCount.bind(this, &LocalRecordingDiskTest::VisibleCount);
    display_->IsDisplayReady.bind(+[]() { return 1; });
    Json::Value params;
    params["enable"] = true;
    params["format"] = 0;
    params["path"] = "";
    EXPECT_TRUE(Call("ControlRecordingOfAllVideo", params).asBool());
    for (int node = 0; node < 4; ++node) {
        EXPECT_TRUE(recorder_->IsRecording(players[node])) << node;
        ASSERT_TRUE(FeedLive(2, node));
    }
    visible_ = 1;
    params["enable"] = false;
    EXPECT_TRUE(Call("ControlRecordingOfAllVideo", params).asBool());
    const std::vector<fs::path> files = Files(folder_ / "live");
    ASSERT_EQ(files.size(), 4u);
    std::map<fs::path, uintmax_t> sizes;
    for (const fs::path& file : files) {
        sizes[file] = fs::file_size(file);
    }
    for (int node = 0; node < 4; ++node) {
        EXPECT_FALSE(recorder_->IsRecording(players[node])) << node;
        ASSERT_TRUE(FeedLive(2, node));
    }
    for (const fs::path& file : files) {
        EXPECT_EQ(fs::file_size(file), sizes[file]) << file << " grew after the stop";
    }
}

}  // namespace

// A recording whose disk fills (a real small disk filled while the window records, in the stream's
// own format and in one the play library converts to), stopped by the page before the next watch or
// by the watch: the stop answers true, the frames written before the refused one keep the
// recording's name and play (the refused frame's part is cut off), no .part is left, "RecordDiskFull"
// names the folder once, and the recording made before it in the same folder stays as it was.
TEST_F(LocalRecordingDiskTest, ARecordingWhoseDiskFillsKeepsItsWholeFramesUnderItsName) {
    for (const bool byTheWatch : {false, true}) {
        for (const int format : {0, 3}) {
            SCOPED_TRACE(std::string(byTheWatch ? "the watch" : "the page") + " stops format " +
                         std::to_string(format));
            PlatformTesting::SmallFolder disk(2u << 20);
            if (!disk.Mounted()) {
                GTEST_SKIP() << disk.Why();
            }
            // The small disk is a folder the page may use as well.
            const std::string settings = folder_.string() + ".small.settings.json";
            FoundationTesting::ScopedPageFileFolders folders(settings, {folder_.string(), disk.Path()});
            space_.bytes = uint64_t{1} << 40;
            ClearTexts();
            const int player = ConnectLive();
            ASSERT_EQ(recorder_->StartRecording(format, player, disk.Path().c_str()), 0);
            ASSERT_TRUE(FeedLive(3));
            ASSERT_TRUE(recorder_->StopRecording(player));
            const auto before = disk.Files();
            ASSERT_EQ(before.size(), 1u);
            EXPECT_EQ(fs::path(before.begin()->first).extension(), format == 0 ? ".dav" : ".mp4");

            ASSERT_EQ(recorder_->StartRecording(format, player, disk.Path().c_str()), 0);
            ASSERT_TRUE(FeedLive(4));
            disk.Fill();
            ASSERT_TRUE(FeedLive(12));
            if (byTheWatch) {
                space_.bytes = 1024;
                timers_.Fire(Watch());
            } else {
                EXPECT_TRUE(recorder_->StopRecording(player));
            }
            EXPECT_FALSE(recorder_->IsRecording(player));
            const auto after = disk.Files();
            ASSERT_EQ(after.size(), 2u) << "the earlier recording and the one cut short";
            for (const auto& [name, size] : after) {
                EXPECT_NE(fs::path(name).extension(), ".part") << name;
                EXPECT_GT(PlayBackFrames(disk.Path() / name), 0) << name;
                EXPECT_GT(WholeFramesOf(disk.Path() / name), 0) << name << ": whole frames, no cut one";
            }
            EXPECT_TRUE(std::includes(after.begin(), after.end(), before.begin(), before.end()));
            const auto full = Events("RecordDiskFull");
            ASSERT_EQ(full.size(), 1u);
            EXPECT_EQ(full[0]["params"]["path"].asString(), disk.Path().string());
        }
    }
}

// A disk full for a moment only, between two watches: the refused frame ends the recording at once
// (the watch would find the room back), as the watch ends one: "RecordVideoEvent" BtStatus 2 and
// "RecordDiskFull" once. The whole frames before it keep the recording's name; a recording that held
// no whole frame then leaves neither its name nor its .part.
TEST_F(LocalRecordingDiskTest, AFrameTheDiskRefusedEndsTheRecordingAtOnce) {
    for (const uint64_t framesBefore : {uint64_t{4}, uint64_t{0}}) {
        for (const int format : {0, 3}) {
            SCOPED_TRACE(std::to_string(framesBefore) + " frames before, format " + std::to_string(format));
            PlatformTesting::SmallFolder disk(2u << 20);
            if (!disk.Mounted()) {
                GTEST_SKIP() << disk.Why();
            }
            const std::string settings = folder_.string() + ".small.settings.json";
            FoundationTesting::ScopedPageFileFolders folders(settings, {folder_.string(), disk.Path()});
            ClearTexts();
            const int player = ConnectLive();
            ASSERT_EQ(recorder_->StartRecording(format, player, disk.Path().c_str()), 0);
            ASSERT_TRUE(framesBefore == 0 || FeedLive(framesBefore));
            disk.Fill();
            ASSERT_TRUE(FeedLive(3));
            AwaitEnd(player);
            disk.Empty();
            EXPECT_FALSE(recorder_->IsRecording(player)) << "ended without a watch";
            const auto events = Events("RecordVideoEvent");
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0]["params"]["BtStatus"], 2);
            const auto full = Events("RecordDiskFull");
            ASSERT_EQ(full.size(), 1u);
            EXPECT_EQ(full[0]["params"]["path"].asString(), disk.Path().string());
            const auto files = disk.Files();
            ASSERT_EQ(files.size(), framesBefore == 0 ? 0u : 1u);
            EXPECT_TRUE(recorder_->StopRecording(player)) << "nothing left to stop";
            EXPECT_EQ(Events("RecordDiskFull").size(), 1u);
            if (files.empty()) {
                continue;
            }
            const fs::path kept = disk.Path() / files.begin()->first;
            EXPECT_NE(kept.extension(), ".part");
            EXPECT_GT(WholeFramesOf(kept), 0);
            EXPECT_GT(PlayBackFrames(kept), 0);
        }
    }
}
