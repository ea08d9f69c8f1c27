// The local file player against the play library stand-in: a recording written by the library
// from a stream of the device's format plays in the selected window, changes speed, steps, seeks
// and reports its end to the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "framework/ModuleManager.h"
#include "framework/tests/ScopedPageFileFolders.h"
#include "interfaces/ILocalPlayMrgSet.h"
#include "media/players/CLocalPlayerMrg.h"
#include "media/players/CPlayerMgr.h"
#include "media/players/CRealtimeStreamPlayerMgr.h"
#include "media/players/PlayLibrary.h"
#include "media/players/tests/LiveHost.h"
#include "media/players/tests/ReelcastStandIn.h"
#include "platform/RunFolder.h"
#include "sdkshelf/reelcast/ReelcastSim.h"
#include "sdkshelf/streamformat/FrameWriter.h"
#include "sdkshelf/streamformat/JpegCodec.h"
#include "sdkshelf/streamformat/Picture.h"

namespace {

using namespace std::chrono_literals;

// 126 frames have 125 gaps between them, and 125 * 40 ms is exactly 5000 ms; with 125 frames the
// file would be 40 ms short of the 5 seconds the tests expect.
constexpr int kFrames = 126;  // 40 ms apart: a file of 5 seconds

// Sequences start at 1, which gets timestamp 1000; frame 126 gets 1000 + 125 * 40 = 6000. Each
// frame is a whole JPEG marked as a key frame, so a seek can show the frame it lands on without
// the ones before it.
std::vector<uint8_t> Frame(uint32_t sequence) {
    Streamformat::Picture picture(64, 48, {30, 100, 50});
    Streamformat::FrameHeader header{};
    header.kind = Streamformat::kFrameVideoJpeg;
    header.sequence = sequence;
    header.width = 64;
    header.height = 48;
    header.timestampMs = 1000 + (sequence - 1) * 40u;
    header.year = 2026;
    header.month = 12;
    header.day = 17;
    header.frameRate = 25;
    header.flags = Streamformat::kFlagKeyFrame;
    return Streamformat::FrameWriter::Write(header, Streamformat::JpegCodec::Encode(picture, 80));
}

// Polls every 5 ms and gives up after 10 s. The condition runs on the test's thread and is tried
// before the clock is looked at, so it may also do work, such as pumping the component thread's
// queue.
template <class Condition>
bool WaitUntil(Condition condition) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class LocalPlayerTest : public PlayersTesting::LiveHost {
  protected:
    // Declared ahead of path_, whose initializer asks this folder for a file name: members are
    // initialized in the order of their declaration.
    const platform::RunFolder own_{"local-player"};
    std::unique_ptr<FoundationTesting::ScopedPageFileFolders> pageFolders_;
    // The managers are registered before StartUp, which brings them to life together. The live
    // view is added only when withLiveView_ is set, and since this method reads the flag, a
    // derived fixture has to set it in its constructor.
    void SetUp() override {
        library_.Bind(context_);
        localSet_ = RegisterEmpty<Partsdeck::ILocalPlayMrgSet>("");
        RegisterObject(new Avcore::CPlayerMgr(&context_));
        RegisterObject(new Avcore::CLocalPlayerMrg(&context_));
        if (withLiveView_) {
            RegisterObject(new Avcore::CRealtimeStreamPlayerMgr(&context_));
        }
        StartUp();
        // The test's folder is the folder a page may use.
        pageFolders_ = std::make_unique<FoundationTesting::ScopedPageFileFolders>(
            own_.File("settings.json"), std::vector<std::string>{own_.Path().string()});
    }
    // Playback is stopped before the library under it is reset. The answer is ignored, because a
    // test may have stopped the file already or never opened one.
    void TearDown() override {
        Call("StopLocalFile", Json::Value(Json::objectValue));
        library_.Reset();
    }

    // A local recording as the library writes it from a device's stream.
    void Record(int frames) {
        int port = 0;
        ASSERT_EQ(Avcore::Reel::GetFreePort(&context_, &port), 1);
        ASSERT_EQ(Avcore::Reel::SetStreamOpenMode(&context_, port, ReelcastApi::kStreamModeFile), 1);
        ASSERT_EQ(Avcore::Reel::OpenStream(&context_, port, nullptr, 0, 4 * 1024 * 1024), 1);
        ASSERT_EQ(Avcore::Reel::StartDataRecord(&context_, port, path_.c_str(), ReelcastApi::kContainerDav),
                  1);
        for (int i = 1; i <= frames; ++i) {
            const std::vector<uint8_t> frame = Frame(static_cast<uint32_t>(i));
            ASSERT_EQ(Avcore::Reel::InputData(&context_, port, reinterpret_cast<const char*>(frame.data()),
                                              static_cast<int>(frame.size())),
                      1);
        }
        ASSERT_EQ(Avcore::Reel::StopDataRecord(&context_, port), 1);
        Avcore::Reel::CloseStream(&context_, port);
        Avcore::Reel::ReleasePort(&context_, port);
    }
    bool Do(const char* method) { return Call(method, Json::Value(Json::objectValue)).asBool(); }
    bool Play(const std::string& path) {
        Json::Value params;
        params["filePath"] = path;
        return Call("PlayLocalFile", params).asBool();
    }
    bool Seek(int offset, int total) {
        Json::Value params;
        params["offset"] = offset;
        params["total"] = total;
        return Call("SetLocalPlayTime", params).asBool();
    }
    ReelcastSim::PortState PortOf(int port) { return library_.PortOf(port); }
    // Looks the port up anew through the selected window's active player, so the result changes
    // when the selection or the player does; a test that needs the port after a stop keeps it in a
    // variable.
    int Port() { return playerSet_->GetPlayPort(playerSet_->GetActivePlayer(fakes_.selectedWindow)); }
    std::string CallLog() { return library_.CallLog(); }
    std::vector<double> Speeds() {
        std::vector<double> speeds;
        for (const Json::Value& event : Events("LocalPlaySpeedChange")) {
            speeds.push_back(event["params"]["speed"].asDouble());
        }
        return speeds;
    }

    PlayersTesting::ReelcastStandIn library_;
    Foundation::CSharedPtr<Partsdeck::ILocalPlayMrgSet> localSet_;
    std::string path_ = own_.File("local-player.dav");
    bool withLiveView_ = false;
};

// The local player beside the live view of the same windows.
class LocalAfterLiveTest : public LocalPlayerTest {
  protected:
    LocalAfterLiveTest() { withLiveView_ = true; }
};

TEST_F(LocalAfterLiveTest, AFileInAWindowWithLiveVideoClosesTheLivePlayerFirst) {
    NoticeInitialized("Protocol2");
    livePlayerSet_->SetPlayWithoutWindow(1);
    const int window = fakes_.selectedWindow;
    Json::Value params;
    params["deviceID"] = 1;
    // The window ids of the fakes start at 100 with two to a node, so id 100 belongs to node 0 and
    // 102 to node 1.
    params["nodeIndex"] = (window - 100) / 2;
    params["viewIndex"] = 0;
    params["channel"] = 3;
    params["stream"] = 1;
    params["protocol"] = 0;
    const int live = Call("ConnectRealVideo", params).asInt();
    ASSERT_GT(live, 0);
    ASSERT_EQ(livePlayerSet_->GetRealVideoChannel(window), 3);
    // Read while the live stream is the latest one started, to find its stop entry in the log
    // later.
    const int handle = fakes_.nextHandle;
    Record(kFrames);
    // Drops the events of the live connection, so the single 0 expected below can only come from
    // its closing.
    ClearTexts();

    ASSERT_TRUE(Play(path_));
    Pump();
    EXPECT_EQ(livePlayerSet_->GetRealVideoChannel(window), -1) << "the live player closed";
    EXPECT_TRUE(fakes_.streams.empty()) << "its device stream stopped";
    const std::vector<std::string> log = fakes_.Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "stop " + std::to_string(handle)), log.end());
    EXPECT_EQ(States("RealTimeVideoStateChanged"), std::vector<int>{0});
    const int active = playerSet_->GetActivePlayer(window);
    EXPECT_NE(active, live);
    EXPECT_EQ(active, playerSet_->GetPlayerID(window, "locolRecord"));
    EXPECT_GT(Port(), 0);
}

TEST_F(LocalPlayerTest, ARecordingPlaysInTheSelectedWindowWithSpeedStepsSeekAndItsEnd) {
    Record(kFrames);
    ASSERT_TRUE(Play(path_));
    EXPECT_EQ(States("StateChanged"), std::vector<int>{1});
    EXPECT_EQ(Events("StateChanged")[0]["params"]["nodeIndex"].asInt(), 0);
    const int port = Port();
    ASSERT_GT(port, 0);
    EXPECT_EQ(PortOf(port).fileOpen, 1);
    EXPECT_EQ(PortOf(port).window, 1000) << "the selected window's handle";
    EXPECT_EQ(fakes_.timerInterval, 1000u);

    // Single steps: each shows one frame more.
    ASSERT_TRUE(Do("PauseLocalFile"));
    // The library pauses on its own thread, so the frame count is taken only once the port reports
    // the pause; an earlier count could still grow without a step.
    ASSERT_TRUE(WaitUntil([&] { return PortOf(port).paused == 1; }));
    const uint64_t shown = PortOf(port).framesShown;
    ASSERT_TRUE(Do("SingleFrameLocalFile"));
    ASSERT_TRUE(WaitUntil([&] { return PortOf(port).framesShown >= shown + 1; }));
    // 50 ms let a late frame arrive before the count is taken. The next 100 ms would bring two
    // more frames at 40 ms each if the step had set the file running again.
    std::this_thread::sleep_for(50ms);
    const uint64_t stepped = PortOf(port).framesShown;
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(PortOf(port).framesShown, stepped) << "a step leaves the file paused";

    // Seeking to 4 s of 5 moves to the frame there.
    ASSERT_TRUE(Seek(4, 5));
    ASSERT_TRUE(Do("SingleFrameLocalFile"));
    // 4 s at 40 ms a frame is 100 gaps, so the frame there is number 101; 95 leaves some room. The
    // step is needed because the file is still paused.
    ASSERT_TRUE(WaitUntil([&] { return PortOf(port).lastSequence >= 95; })) << PortOf(port).lastSequence;

    // The tick reports the position while the file plays.
    ASSERT_TRUE(Seek(0, 5));
    ASSERT_TRUE(Do("ResumeLocalFile"));
    // The picture was at frame 95 or later before this seek, so a number below 50, less than 2 s
    // into the file, shows that the seek back has taken effect. Only then can the tick be expected
    // to report a time under 5.
    ASSERT_TRUE(WaitUntil([&] { return PortOf(port).lastSequence < 50; }));
    ASSERT_TRUE(fakes_.timer);
    fakes_.timer(77);
    ASSERT_EQ(Events("ReturnLocalState").size(), 1u);
    const Json::Value tick = Events("ReturnLocalState")[0]["params"];
    EXPECT_EQ(tick["totalTime"].asInt(), 5);
    EXPECT_LT(tick["playTime"].asInt(), 5);
    EXPECT_EQ(tick["open"].asInt(), 1);
    ClearTexts();

    // Seven doublings from 1.0: six reach 64, the seventh is refused; then the file ends.
    std::vector<bool> fast;
    for (int i = 0; i < 7; ++i) {
        fast.push_back(Do("FastLocalFile"));
    }
    EXPECT_EQ(fast, (std::vector<bool>{true, true, true, true, true, true, false}));
    EXPECT_EQ(Speeds(), (std::vector<double>{2, 4, 8, 16, 32, 64}));
    EXPECT_FLOAT_EQ(PortOf(port).speed, 64.0f);
    // The library reports the end on its own thread; the page hears of it from the component thread.
    ASSERT_TRUE(WaitUntil([&] {
        // Pumping inside the condition runs what the library's thread has queued for the component
        // thread; without it the event would not reach the page. The timer is fired only by hand
        // and the earlier texts are cleared, so the first ReturnLocalState is the one for the end.
        Pump();
        return !Events("ReturnLocalState").empty();
    }));
    EXPECT_EQ(offThreadTexts_.load(), 0) << "a page event left from the library's thread";
    EXPECT_EQ(fakes_.offThreadNodeLookups.load(), 0) << "the display was asked from the library's thread";
    const Json::Value end = Events("ReturnLocalState")[0]["params"];
    EXPECT_EQ(end["playTime"].asInt(), 5);
    EXPECT_EQ(end["totalTime"].asInt(), 5);
    EXPECT_EQ(end["nodeIndex"].asInt(), 0);
    EXPECT_EQ(PortOf(port).lastSequence, static_cast<uint32_t>(kFrames));

    // At the end the tick stays quiet: play time has reached the total.
    ClearTexts();
    fakes_.timer(77);
    EXPECT_TRUE(Events("ReturnLocalState").empty());

    ASSERT_TRUE(Do("StopLocalFile"));
    EXPECT_EQ(States("StateChanged"), std::vector<int>{0});
    EXPECT_EQ(PortOf(port).exists, 0) << "the port was given back";
    EXPECT_EQ(playerSet_->GetActivePlayer(fakes_.selectedWindow), 0);
    // The first stop removed the window's player, so a second one has nothing to act on and
    // answers false.
    EXPECT_FALSE(Do("StopLocalFile"));
}

TEST_F(LocalPlayerTest, SlowStepsStopAtOneSixtyFourth) {
    Record(26);
    ASSERT_TRUE(Play(path_));
    std::vector<bool> slow;
    for (int i = 0; i < 7; ++i) {
        slow.push_back(Do("SlowLocalFile"));
    }
    // Each step halves the speed: six go from 1 to 1/64, and the seventh is refused, the mirror of
    // the upper limit of 64.
    EXPECT_EQ(slow, (std::vector<bool>{true, true, true, true, true, true, false}));
    EXPECT_DOUBLE_EQ(Speeds().back(), 1.0 / 64);
}

TEST_F(LocalPlayerTest, OpeningTwiceStopsTheFirstFileBeforeTheSecond) {
    Record(26);
    ASSERT_TRUE(Play(path_));
    ASSERT_TRUE(Play(path_));
    // The 0 between the two 1s is the first file's stop, reported before the second file opens.
    // That stop also puts the background picture of window 100 back, as the log shows.
    EXPECT_EQ(States("StateChanged"), (std::vector<int>{1, 0, 1}));
    const std::vector<std::string> log = fakes_.Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "picture 100 shown"), log.end());
}

TEST_F(LocalPlayerTest, BadPathsAndMissingPlayersAnswerFalseAndSendNothing) {
    EXPECT_FALSE(Play(""));
    EXPECT_FALSE(Play(path_)) << "no such file";
    EXPECT_TRUE(Events("StateChanged").empty());
    for (const char* method : {"PauseLocalFile", "ResumeLocalFile", "FastLocalFile", "SlowLocalFile",
                               "SingleFrameLocalFile", "StopLocalFile"}) {
        // A window that has had no player, so each of the six methods finds nothing to act on. The
        // earlier refusals concerned the path; the last one below has a good file but no window.
        fakes_.selectedWindow = PlayersTesting::FakeWindowId(3, 0);
        EXPECT_FALSE(Do(method)) << method;
    }
    fakes_.selectedWindow = 0;
    Record(26);
    EXPECT_FALSE(Play(path_)) << "no selected window";
    EXPECT_TRUE(Events().empty());
}

TEST_F(LocalPlayerTest, PauseAndResumeInTheirOwnStateCallNothingAndSeekNeedsATotal) {
    Record(26);
    ASSERT_TRUE(Play(path_));
    ASSERT_TRUE(Do("PauseLocalFile"));
    library_.ClearCallLog();
    EXPECT_TRUE(Do("PauseLocalFile"));
    EXPECT_TRUE(Do("ResumeLocalFile"));
    EXPECT_TRUE(Do("ResumeLocalFile"));
    // Position 0 means that the resume is the first call logged, so the repeated pause before it
    // called nothing; the search from position 1 then shows that the second resume called nothing
    // either.
    EXPECT_EQ(CallLog().find("REEL_Pause(" + std::to_string(Port()) + ",0)"), 0u) << CallLog();
    EXPECT_EQ(CallLog().find("REEL_Pause", 1), std::string::npos) << CallLog();
    EXPECT_FALSE(Seek(3, 0));
    EXPECT_EQ(CallLog().find("REEL_SetPlayPos"), std::string::npos);
}

TEST_F(LocalPlayerTest, TheSetAndThePlayerManagerReachTheSameOperations) {
    Record(26);
    ASSERT_FALSE(localSet_->PlayLocalFile.empty());
    ASSERT_TRUE(localSet_->PlayLocalFile(path_.c_str()));
    const int player = playerSet_->GetActivePlayer(fakes_.selectedWindow);
    ASSERT_GT(player, 0);
    EXPECT_TRUE(localSet_->FastLocalFile());
    // Closing goes through the player manager and takes the player out of the window, but the
    // local player still holds it. The StopLocalFile below therefore succeeds and sends the one 0
    // that the page gets.
    EXPECT_TRUE(playerSet_->ClosePlayer(player));
    EXPECT_EQ(playerSet_->GetActivePlayer(fakes_.selectedWindow), 0);
    // The closed player still answers the page until it is stopped.
    EXPECT_TRUE(localSet_->StopLocalFile());
    EXPECT_EQ(States("StateChanged"), (std::vector<int>{1, 0}));
}

TEST_F(LocalPlayerTest, TheExitSignalStopsPlaybackAndTheTimer) {
    Record(26);
    ASSERT_TRUE(Play(path_));
    commonComExit_.Emit();
    EXPECT_EQ(States("StateChanged"), (std::vector<int>{1, 0}));
    // The timer's removal is the last entry, so no tick can be due after the stopped file.
    EXPECT_EQ(fakes_.Log().back(), "killTimer 77");
}

}  // namespace
