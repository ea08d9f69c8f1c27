/*
 * Runs live view from the page's call to the picture: a connect gives a window a player, a library
 * port and a device stream, and the tests read back library calls, device calls and page events.
 * NoticeInitialized("Protocol2") has to come before a connect, or the device step fails.
 * fakes_.Feed plays the device sending data, and the reports it causes reach the page when Pump
 * runs the queued work. LiveLaterTest swaps in a device start that finishes when the test says so,
 * and LiveTeardownTest watches the release of the timer.
 */
#include "media/players/CRealtimeStreamPlayerMgr.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <utility>

#include "interfaces/IRealtimeStreamPlayerSet.h"
#include "media/players/CPlayerMgr.h"
#include "media/players/CVisibleDecodeDataPublisherMgr.h"
#include "media/players/tests/LiveHost.h"

namespace {

using Avcore::CPlayerMgr;
using Avcore::CRealtimeStreamPlayerMgr;
using PlayersTesting::FakeWindowId;
using Strings = std::vector<std::string>;

class LiveViewTest : public PlayersTesting::LiveHost {
  protected:
    void SetUp() override {
        RegisterObject(new CPlayerMgr(&context_));
        RegisterObject(new Avcore::CVisibleDecodeDataPublisherMgr(&context_));
        live_ = new CRealtimeStreamPlayerMgr(&context_);
        RegisterObject(live_);
        StartUp();
    }

    Json::Value ConnectParams(int node, int channel, int deviceId = 1) {
        Json::Value params;
        params["deviceID"] = deviceId;
        params["nodeIndex"] = node;
        params["viewIndex"] = 0;
        params["channel"] = channel;
        params["stream"] = 1;
        params["protocol"] = 0;
        return params;
    }
    // Answers the player id or a negative code: -1 without a window, -2 without the right, -3
    // without a port and -4 when the device stream does not start.
    int Connect(int node, int channel, int deviceId = 1) {
        return Call("ConnectRealVideo", ConnectParams(node, channel, deviceId)).asInt();
    }
    // The fake raises nextHandle for each start and gives out the new value, so it names the
    // latest stream.
    int LastHandle() { return fakes_.nextHandle; }
    // Window 0 plays channel 1's extra stream of device 1, whose encoder was asked for a key frame.
    void PlayWithEncoder() {
        NoticeInitialized("Protocol2");
        Json::Value params = ConnectParams(0, 1);
        params["stream"] = 2;
        // A failed ASSERT leaves only this helper, so its callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_GT(Call("ConnectRealVideo", params).asInt(), 0);
        EXPECT_TRUE(livePlayerSet_->RequestIFrame(FakeWindowId(0, 0)));
    }
    // Calls of the play library whose names start with one of the prefixes.
    Strings LibraryCallsNamed(std::initializer_list<const char*> names) {
        Strings picked;
        for (const std::string& call : LibraryCalls()) {
            for (const char* name : names) {
                if (call.rfind(name, 0) == 0) {
                    picked.push_back(call);
                }
            }
        }
        return picked;
    }
    // Fluency ticks as the timer thread gives them.
    void Tick(int count) {
        for (int i = 0; i < count; ++i) {
            // The tick runs on a thread of its own, which is joined before Pump, so what one tick
            // queued is done before the next tick comes.
            std::thread([this] { fakes_.timer(77); }).join();
            Pump();
        }
    }
    // A prompt is logged as "prompt", the window id and the prompt's number.
    Strings Prompts() {
        Strings prompts;
        for (const std::string& line : fakes_.Log()) {
            if (line.rfind("prompt", 0) == 0) {
                prompts.push_back(line);
            }
        }
        return prompts;
    }

    CRealtimeStreamPlayerMgr* live_ = nullptr;
};

TEST_F(LiveViewTest, ConnectingPlaysTheDeviceStreamAndReportsTheFirstPicture) {
    NoticeInitialized("Protocol2");
    const int playerId = Connect(0, 0);
    EXPECT_EQ(playerId, 1);
    EXPECT_EQ(playerSet_->GetActivePlayer(FakeWindowId(0, 0)), playerId);
    // The port comes first because the later calls carry its number, 7, and the stream is opened
    // before it is played.
    EXPECT_EQ(
        LibraryCallsNamed({"REEL_GetFreePort", "REEL_SetEngine", "REEL_SetDisplayBuf",
                           "REEL_SetStreamOpenMode", "REEL_OpenStream", "REEL_Play"}),
        (Strings{"REEL_GetFreePort()", "REEL_SetEngine(7,1,5)", "REEL_SetDisplayBuf(7,12)",
                 "REEL_SetStreamOpenMode(7,0)", "REEL_OpenStream(7,null,1,157286400)", "REEL_Play(7,1000)"}));
    // Opening alone tells the page nothing; the playing state waits for data.
    EXPECT_TRUE(Events("StateChanged").empty());

    fakes_.Feed(LastHandle(), 100);
    EXPECT_TRUE(Events("StateChanged").empty()) << "the page hears from the component thread";
    Pump();
    EXPECT_EQ(States("StateChanged"), std::vector<int>{1});
    ASSERT_EQ(States("RealTimeVideoStateChanged"), std::vector<int>{1});
    const Json::Value params = Events("RealTimeVideoStateChanged")[0]["params"];
    EXPECT_EQ(params["channel"].asInt(), 0);
    EXPECT_EQ(params["streamtype"].asInt(), 1);
    EXPECT_EQ(params["nodeIndex"].asInt(), 0);
    EXPECT_EQ(params["viewIndex"].asInt(), 0);
    EXPECT_EQ(Events("StateChanged")[0]["params"]["winID"].asInt(), FakeWindowId(0, 0));
    // The manager's state and the page's state are different scales: playing is 2 here, while the
    // page was sent 1.
    EXPECT_EQ(playerSet_->GetPlayState(playerId), 2);

    fakes_.Feed(LastHandle(), 100);
    Pump();
    EXPECT_EQ(States("StateChanged"), std::vector<int>{1}) << "later blocks report nothing";
    // The second block still goes to the library, although it causes no event.
    EXPECT_EQ(LibraryCallsNamed({"REEL_InputData"}).size(), 2u);
}

TEST_F(LiveViewTest, AWindowTheDisplayLacksGetsNoPlayerAndNoStream) {
    NoticeInitialized("Protocol2");
    // With no window selected, the cases that leave the window out have none to play in either.
    fakes_.selectedWindow = -1;
    struct Case {
        const char* method;
        const char* params;
    };
    // The rows cover a node or view outside the display, a missing node, view or device, and both
    // connect methods. ConnectRealTimeVideo gets no nodeIndex: its window is named by viewIndex
    // alone.
    const Case cases[] = {
        {"ConnectRealVideo",
         R"({"deviceID":1,"nodeIndex":99,"viewIndex":0,"channel":0,"stream":1,"protocol":0})"},
        {"ConnectRealVideo",
         R"({"deviceID":1,"nodeIndex":-1,"viewIndex":0,"channel":0,"stream":1,"protocol":0})"},
        {"ConnectRealVideo",
         R"({"deviceID":1,"nodeIndex":0,"viewIndex":5,"channel":0,"stream":1,"protocol":0})"},
        {"ConnectRealVideo", R"({"channel":0,"stream":1,"protocol":0})"},
        {"ConnectRealVideo", R"({"nodeIndex":99,"viewIndex":0,"channel":0,"stream":1,"protocol":0})"},
        {"ConnectRealVideo", R"({"deviceID":1,"nodeIndex":99,"channel":0,"stream":1,"protocol":0})"},
        {"ConnectRealVideo", R"({"deviceID":1,"channel":0,"stream":1,"protocol":0})"},
        {"ConnectRealTimeVideo", R"({"viewIndex":99,"deviceID":1,"channel":0,"stream":1,"protocol":0})"},
        {"ConnectRealTimeVideo",
         R"({"viewIndex":-1,"deviceID":1,"port":0,"channel":0,"stream":1,"protocol":0})"},
    };
    for (const Case& c : cases) {
        Json::Value params;
        ASSERT_TRUE(Foundation::ParseJson(c.params, params));
        EXPECT_EQ(Call(c.method, params).asInt(), -1) << c.method << " " << c.params;
    }
    EXPECT_EQ(livePlayerSet_->ConnectRealVideo(1, 99, 0, 0, 1, 0), -1) << "the set's connect";
    Pump();
    // The log would also show a stream that was started and stopped again, so the refusal has to
    // come before the device is asked. The library check below says the same for the port.
    for (const std::string& line : fakes_.Log()) {
        EXPECT_NE(line.rfind("start ", 0), 0u) << "a device stream started: " << line;
    }
    EXPECT_TRUE(LibraryCallsNamed({"REEL_GetFreePort", "REEL_OpenStream"}).empty());
    EXPECT_TRUE(Events("StateChanged").empty());
    EXPECT_TRUE(Events("RealTimeVideoStateChanged").empty());
    // A refused connect must not leave a player behind under window -1.
    EXPECT_EQ(playerSet_->GetActivePlayer(-1), 0);
}

TEST_F(LiveViewTest, TheFirstPictureWaitsForASuccessfulStreamQuery) {
    NoticeInitialized("Protocol2");
    Connect(0, 0);
    // While the query fails, a block does not use up the first-picture report; the next block
    // tries again and reports once the query succeeds.
    PlayersTesting::PlayLibraryFake::Instance().SetResult("REEL_QueryInfo", 0);
    fakes_.Feed(LastHandle(), 100);
    Pump();
    EXPECT_TRUE(Events("StateChanged").empty());
    PlayersTesting::PlayLibraryFake::Instance().SetResult("REEL_QueryInfo", 1);
    fakes_.Feed(LastHandle(), 100);
    Pump();
    EXPECT_EQ(States("StateChanged"), std::vector<int>{1});
}

TEST_F(LiveViewTest, WithoutTheChosenProtocolTheDeviceStepFails) {
    // NoticeInitialized is left out on purpose. Port 7 is already taken when the device step
    // fails, so the failure has to give it back.
    EXPECT_EQ(Connect(0, 0), -4);
    EXPECT_EQ(States("RealTimeVideoStateChanged"), std::vector<int>{2});
    EXPECT_EQ(fakes_.errors["ConnectRealVideo"],
              "{\"error\":\"net error\",\"method\":\"ConnectRealVideo\"}\n");
    EXPECT_EQ(LibraryCallsNamed({"REEL_ReleasePort"}), Strings{"REEL_ReleasePort(7)"});
}

TEST_F(LiveViewTest, NoPortMeansMinusThreeAndNothingForThePage) {
    NoticeInitialized("Protocol2");
    // A free port of 0 means there is none. The error text is the same as for a failed device
    // start, but no state event is sent.
    PlayersTesting::PlayLibraryFake::Instance().SetFreePort(0);
    EXPECT_EQ(Connect(0, 0), -3);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(fakes_.errors["ConnectRealVideo"],
              "{\"error\":\"net error\",\"method\":\"ConnectRealVideo\"}\n");
}

TEST_F(LiveViewTest, WithoutTheChannelsRightThePageGetsPromptOne) {
    NoticeInitialized("Protocol2");
    // The right is checked before a port is taken, so a refusal has nothing to release.
    fakes_.rights.clear();
    EXPECT_EQ(Connect(2, 0), -2);
    EXPECT_EQ(Prompts(), Strings{"prompt " + std::to_string(FakeWindowId(2, 0)) + " 1"});
    EXPECT_EQ(fakes_.errors["ConnectRealVideo"],
              "{\"error\":\"no authority\",\"method\":\"ConnectRealVideo\"}\n");
    EXPECT_TRUE(LibraryCallsNamed({"REEL_GetFreePort"}).empty());
}

TEST_F(LiveViewTest, RightNamesCountChannelsFromOne) {
    NoticeInitialized("Protocol2");
    // The name carries the channel plus one in two digits: channel 9 asks for "Monitor_10" and
    // channel 0 for "Monitor_01".
    fakes_.rights = {"Monitor_10"};
    EXPECT_EQ(Connect(0, 9), 1);
    EXPECT_EQ(Connect(1, 0), -2);
    Strings rights;
    for (const std::string& line : fakes_.Log()) {
        if (line.rfind("right", 0) == 0) {
            rights.push_back(line);
        }
    }
    // Each connect asks for one right, with the device id in front of the name.
    EXPECT_EQ(rights, (Strings{"right 1 Monitor_10", "right 1 Monitor_01"}));
}

TEST_F(LiveViewTest, TheSameStreamAskedElsewhereLeavesItsOldWindowFirst) {
    NoticeInitialized("Protocol2");
    const int inTwo = Connect(2, 0);
    fakes_.Feed(LastHandle(), 10);
    Pump();
    // Drops the playing events of window 2, so the one StateChanged left can only come from the
    // second connect.
    ClearTexts();
    // Device, channel, stream and protocol are the same as in window 2, and such a stream plays in
    // one window at a time. The old window reports 0 at once; the new one stays silent until it
    // gets data.
    const int inFive = Connect(5, 0);
    EXPECT_NE(inTwo, inFive);
    const std::vector<Json::Value> states = Events("StateChanged");
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0]["params"]["state"].asInt(), 0);
    EXPECT_EQ(states[0]["params"]["winID"].asInt(), FakeWindowId(2, 0));
    EXPECT_EQ(playerSet_->GetActivePlayer(FakeWindowId(2, 0)), 0);
    EXPECT_EQ(playerSet_->GetActivePlayer(FakeWindowId(5, 0)), inFive);
    // -1 means that no live stream plays in the window; 0 is a real channel.
    EXPECT_EQ(livePlayerSet_->GetRealVideoChannel(FakeWindowId(2, 0)), -1);
    EXPECT_EQ(livePlayerSet_->GetRealVideoChannel(FakeWindowId(5, 0)), 0);
}

TEST_F(LiveViewTest, ClosingStopsTheDeviceStreamBeforeReleasingItsPort) {
    NoticeInitialized("Protocol2");
    const int playerId = Connect(0, 0);
    const int handle = LastHandle();
    // The log and the library calls are cleared after the connect, so front() below is the first
    // thing the close does.
    fakes_.ClearLog();
    PlayersTesting::PlayLibraryFake::Instance().Reset();
    PlayersTesting::PlayLibraryFake::Instance().Bind(context_);
    EXPECT_TRUE(playerSet_->ClosePlayer(playerId));
    EXPECT_EQ(fakes_.Log().front(), "stop " + std::to_string(handle));
    // Releasing comes last, because the three calls before it still use port 7.
    EXPECT_EQ(
        LibraryCallsNamed({"REEL_Stop", "REEL_CloseStream", "REEL_ResetSourceBuffer", "REEL_ReleasePort"}),
        (Strings{"REEL_Stop(7)", "REEL_CloseStream(7)", "REEL_ResetSourceBuffer(7)", "REEL_ReleasePort(7)"}));
    EXPECT_TRUE(fakes_.streams.empty());
    EXPECT_EQ(States("StateChanged"), std::vector<int>{0});
    EXPECT_EQ(playerSet_->GetActivePlayer(FakeWindowId(0, 0)), 0);
}

TEST_F(LiveViewTest, AFirstPictureReportedAfterTheCloseIsDropped) {
    NoticeInitialized("Protocol2");
    const int playerId = Connect(0, 0);
    fakes_.Feed(LastHandle(), 10);  // the first picture is on its way to the component thread
    playerSet_->ClosePlayer(playerId);
    // The queued report runs after the close and has to notice that its player is closed;
    // otherwise the page would get state 1 after state 0 and show a closed window as playing.
    Pump();
    EXPECT_EQ(States("StateChanged"), std::vector<int>{0});
}

TEST_F(LiveViewTest, TenSilentTicksPromptResourcesLimitedOnce) {
    NoticeInitialized("Protocol2");
    Connect(1, 0);
    ASSERT_FALSE(fakes_.timer.empty());
    EXPECT_EQ(fakes_.timerInterval, 1000u);
    // Nine silent ticks stay below the threshold of ten, and the tenth prompts. Fifteen more bring
    // the total to 25 without a second prompt.
    Tick(9);
    EXPECT_TRUE(Prompts().empty());
    Tick(1);
    EXPECT_EQ(Prompts(), Strings{"prompt " + std::to_string(FakeWindowId(1, 0)) + " 2"});
    Tick(15);
    EXPECT_EQ(Prompts().size(), 1u);
}

TEST_F(LiveViewTest, AStreamWithDataShowsItsStreamInformation) {
    NoticeInitialized("Protocol2");
    Connect(0, 0);
    PlayersTesting::PlayLibraryFake::Instance().SetPictureSize(704, 576);
    fakes_.Feed(LastHandle(), 100);
    Pump();
    // With the connect cleared from the log, the single line left shows that a tick with data
    // gives the stream information and no prompt.
    fakes_.ClearLog();
    Tick(1);
    EXPECT_EQ(fakes_.Log(),
              Strings{"streamInfo " + std::to_string(FakeWindowId(0, 0)) + " Front 0 1 0 704x576"});
}

TEST_F(LiveViewTest, FluencyCountsSilentTicksUpToTwiceTheThreshold) {
    NoticeInitialized("Protocol2");
    auto streams = Foundation::QueryInterfaceSetOf<Partsdeck::IRealtimeStreamMgrSet>(&context_, "Protocol2");
    // The player is made directly, so nothing but the test calls GetFluencyState, and each call on
    // the open player counts as one tick.
    Avcore::CRealtimeStreamPlayer player(&context_, streams.get(), 51, FakeWindowId(4, 0), nullptr, nullptr);
    int noData = -1;
    int sinceStall = -1;
    int kbps = -1;
    EXPECT_FALSE(player.GetFluencyState(&noData, &sinceStall, &kbps)) << "closed";
    ASSERT_EQ(player.Open(1, 0, 1, 0), 0);
    struct Expect {
        int tick;
        int noData;
        int sinceStall;
    };
    int ticks = 0;
    // noData counts silent ticks and stops at 20. sinceStall stays 0 up to tick 10 and then counts
    // those beyond it: tick 11 gives 1, tick 20 gives 10, and tick 25 still gives 20 and 10.
    for (const Expect& e : {Expect{1, 1, 0}, Expect{9, 9, 0}, Expect{10, 10, 0}, Expect{11, 11, 1},
                            Expect{20, 20, 10}, Expect{25, 20, 10}}) {
        // ticks is carried from row to row, so the row for tick 9 makes only the eight calls that
        // are missing after tick 1.
        for (; ticks < e.tick; ++ticks) {
            ASSERT_TRUE(player.GetFluencyState(&noData, &sinceStall, &kbps));
        }
        EXPECT_EQ(noData, e.noData) << "tick " << e.tick;
        EXPECT_EQ(sinceStall, e.sinceStall) << "tick " << e.tick;
    }
    // One block of data brings the silent count from 20 straight back to 0.
    fakes_.Feed(LastHandle(), 100);
    ASSERT_TRUE(player.GetFluencyState(&noData, &sinceStall, &kbps));
    EXPECT_EQ(noData, 0);
    EXPECT_EQ(kbps, 0) << "one sample gives no rate";
    fakes_.Feed(LastHandle(), 0);
    ASSERT_TRUE(player.GetFluencyState(&noData, &sinceStall, &kbps));
    EXPECT_EQ(noData, 1) << "a zero-length block clears the data flag";
    // Closing and pumping come before the player leaves its scope, so work queued by the feeds
    // runs while it still exists.
    player.Close();
    Pump();
}

TEST_F(LiveViewTest, CacheLevelsChooseTheLibrarysCacheModes) {
    NoticeInitialized("Protocol2");
    Connect(0, 0);
    struct Case {
        const char* webType;
        int level;
        const char* call;
    };
    // The same scale of levels is read differently by web type: in the first three rows 0, 2 and 7
    // give modes 2, 3 and 0, while under "gen4.0" 5 gives 2 and 1 gives 3.
    for (const Case& c : {Case{"", 0, "REEL_SetCacheMode(7,2)"}, Case{"", 2, "REEL_SetCacheMode(7,3)"},
                          Case{"", 7, "REEL_SetCacheMode(7,0)"}, Case{"gen4.0", 5, "REEL_SetCacheMode(7,2)"},
                          Case{"gen4.0", 1, "REEL_SetCacheMode(7,3)"}}) {
        // The web type changes after the connect and still counts, so it is read at each
        // SetDelayTime call.
        fakes_.webType = c.webType;
        PlayersTesting::PlayLibraryFake::Instance().Reset();
        PlayersTesting::PlayLibraryFake::Instance().Bind(context_);
        Json::Value params;
        params["level"] = c.level;
        EXPECT_TRUE(Call("SetDelayTime", params).asBool());
        EXPECT_EQ(LibraryCallsNamed({"REEL_SetCacheMode"}), Strings{c.call}) << c.webType << " " << c.level;
    }
}

TEST_F(LiveViewTest, KeyFrameRequestsReuseTheEncoderInstance) {
    ASSERT_NO_FATAL_FAILURE(PlayWithEncoder());
    EXPECT_TRUE(livePlayerSet_->RequestIFrame(FakeWindowId(0, 0)));
    // The first request takes two calls, one to get the instance and one to use it as object 31.
    // The second request adds only setIFrame, which makes three.
    ASSERT_EQ(fakes_.deviceCalls.size(), 3u);
    EXPECT_NE(fakes_.deviceCalls[0].find("\"devVideoEncode.factory.instance\""), std::string::npos);
    EXPECT_NE(fakes_.deviceCalls[0].find("\"stream\":\"Extra1\""), std::string::npos);
    EXPECT_NE(fakes_.deviceCalls[1].find("\"object\":31"), std::string::npos);
    EXPECT_NE(fakes_.deviceCalls[2].find("devVideoEncode.setIFrame"), std::string::npos);
    // A window without a live stream has no encoder to ask.
    EXPECT_FALSE(livePlayerSet_->RequestIFrame(FakeWindowId(1, 0)));

    // The signal comes before the logout, while the device still answers, so the encoder instance
    // is destroyed on the device.
    preLogout_.Emit(1);
    EXPECT_NE(fakes_.deviceCalls.back().find("devVideoEncode.destroy"), std::string::npos);
    EXPECT_EQ(livePlayerSet_->GetRealVideoChannel(FakeWindowId(0, 0)), -1) << "the device's players close";
}

TEST_F(LiveViewTest, ADroppedDeviceClosesItsPlayersWithoutAskingItsEncoders) {
    ASSERT_NO_FATAL_FAILURE(PlayWithEncoder());
    const size_t calls = fakes_.deviceCalls.size();
    ClearTexts();
    // Unlike a logout, a drop sends no destroy; what is kept for the device is given up on this
    // side alone.
    disconnect_.Emit(1);
    EXPECT_EQ(fakes_.deviceCalls.size(), calls) << "the device is away: nothing is sent to it";
    EXPECT_EQ(livePlayerSet_->GetRealVideoChannel(FakeWindowId(0, 0)), -1);
    std::vector<Json::Value> states;
    for (const Json::Value& text : Texts()) {
        if (text["event"] == "RealTimeVideoStateChanged") {
            states.push_back(text["params"]);
        }
    }
    // One close gives one event, even though the device went away by itself.
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0]["state"], 0) << "the page hears its window closed";
}

TEST_F(LiveViewTest, DisconnectingAChannelClosesTheFirstKeyOnly) {
    NoticeInitialized("Protocol2");
    // Both windows show channel 1, and device 2 connects first, so the order of connecting and the
    // order of the keys disagree.
    Connect(0, 1, 2);
    Connect(1, 1, 1);
    Json::Value params;
    params["channel"] = 1;
    EXPECT_TRUE(Call("DisConnectRealVideo", params).asBool());
    // Keys order by channel, stream, protocol, then device: device 1 in window 1 goes.
    EXPECT_EQ(livePlayerSet_->GetRealVideoChannel(FakeWindowId(1, 0)), -1);
    EXPECT_EQ(livePlayerSet_->GetRealVideoChannel(FakeWindowId(0, 0)), 1);
    EXPECT_TRUE(Call("DisConnectAllRealVideo", Json::Value(Json::objectValue)).asBool());
    EXPECT_EQ(livePlayerSet_->GetRealVideoChannel(FakeWindowId(0, 0)), -1);
    // No stream of channel 3 plays, so there is nothing to close and the call answers false.
    params["channel"] = 3;
    EXPECT_FALSE(Call("DisConnectRealVideo", params).asBool());
}

TEST_F(LiveViewTest, PlayingWithoutAWindowAndResumingWithIt) {
    NoticeInitialized("Protocol2");
    // Has to be set before the connect, because the player takes its window when it starts to
    // play.
    livePlayerSet_->SetPlayWithoutWindow(1);
    const int playerId = Connect(0, 0);
    EXPECT_EQ(LibraryCallsNamed({"REEL_Play"}), Strings{"REEL_Play(7,0)"});
    Call("PauseRealPlay", [&] {
        Json::Value p;
        p["playerID"] = playerId;
        return p;
    }());
    // Resuming calls REEL_Play again, now with the window's value 1000 in place of 0, so the
    // picture appears even though the player began without a window.
    Call("ResumeRealPlay", [&] {
        Json::Value p;
        p["playerID"] = playerId;
        return p;
    }());
    EXPECT_EQ(LibraryCallsNamed({"REEL_Pause", "REEL_Play"}),
              (Strings{"REEL_Play(7,0)", "REEL_Pause(7,1)", "REEL_Play(7,1000)"}));
}

struct DrawRecorder {
    std::vector<int> windows;
    bool OnDraw(int window, long, HDC) {
        windows.push_back(window);
        return true;
    }
};

TEST_F(LiveViewTest, WindowsWithAnOverlayDrawOnlyThroughTheDisplaysSignal) {
    NoticeInitialized("Protocol2");
    // Set before the connect, so that the player is opened for a window with an overlay.
    fakes_.overlays = true;
    const int playerId = Connect(0, 0);
    DrawRecorder draws;
    playerSet_->ConnectDraw(playerId, Partsdeck::IPlayerMgrSet::DrawHandler(&draws, &DrawRecorder::OnDraw),
                            nullptr);
    // The display's signal serves all windows, and the player has to pass over draws meant for
    // another one.
    viewDraw_.Emit(FakeWindowId(1, 0), nullptr);
    EXPECT_TRUE(draws.windows.empty());
    viewDraw_.Emit(FakeWindowId(0, 0), nullptr);
    EXPECT_EQ(draws.windows, std::vector<int>{FakeWindowId(0, 0)});
    playerSet_->ClosePlayer(playerId);
    viewDraw_.Emit(FakeWindowId(0, 0), nullptr);
    EXPECT_EQ(draws.windows.size(), 1u) << "a closed player is off the signal";
}

TEST_F(LiveViewTest, PictureSizeChangesAreReportedOnce) {
    NoticeInitialized("Protocol2");
    const int playerId = Connect(0, 0);
    std::vector<std::string> changes;
    struct Sink {
        std::vector<std::string>* changes;
        bool On(int player, int window, int w, int h) {
            changes->push_back(std::to_string(player) + " " + std::to_string(window) + " " +
                               std::to_string(w) + "x" + std::to_string(h));
            return true;
        }
    } sink{&changes};
    playerSet_->ConnectResolutionChange(playerId,
                                        Partsdeck::IPlayerMgrSet::ResolutionHandler(&sink, &Sink::On));
    PlayersTesting::PlayLibraryFake::Instance().SetPictureSize(1920, 1080);
    int w = 0;
    int h = 0;
    EXPECT_EQ(playerSet_->GetPictureSize(playerId, &w, &h), 1);
    // The second query finds the size unchanged, so changes holds one entry although both queries
    // answer 1.
    EXPECT_EQ(playerSet_->GetPictureSize(playerId, &w, &h), 1);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(changes, Strings{"1 " + std::to_string(FakeWindowId(0, 0)) + " 1920x1080"});
    playerSet_->ClosePlayer(playerId);
    // A result of 1 does not prove that a size was written: the closed player answers 1 and leaves
    // -5 in place, so a caller has to set the outputs beforehand.
    w = h = -5;
    EXPECT_EQ(playerSet_->GetPictureSize(playerId, &w, &h), 1);
    EXPECT_EQ(w, -5) << "a closed player leaves the outputs alone";
}

TEST_F(LiveViewTest, DecodeTypesAreKeptForTheNextOpen) {
    // The player has no stream set and is not opened, so the type is merely stored. A repeated 3
    // and the invalid 6 both answer false and leave 3 in place.
    Avcore::CRealtimeStreamPlayer player(&context_, nullptr, 60, FakeWindowId(6, 0), nullptr, nullptr);
    EXPECT_TRUE(player.SetDecodeType(3));
    EXPECT_FALSE(player.SetDecodeType(3));
    EXPECT_FALSE(player.SetDecodeType(6));
    EXPECT_EQ(player.GetDecodeType(), 3);
}

TEST_F(LiveViewTest, DestroyingAPlayerWithSoundStopsItsShare) {
    NoticeInitialized("Protocol2");
    {
        auto streams =
            Foundation::QueryInterfaceSetOf<Partsdeck::IRealtimeStreamMgrSet>(&context_, "Protocol2");
        Avcore::CRealtimeStreamPlayer player(&context_, streams.get(), 61, FakeWindowId(7, 0), nullptr,
                                             nullptr);
        ASSERT_EQ(player.Open(1, 0, 1, 0), 0);
        // The player was made without the live manager, yet its sound is reached by its id, 61,
        // through the player set.
        EXPECT_TRUE(playerSet_->ControlPlayerAudio(61, true));
        // Clears the calls made so far, so the stop found below comes from what happens after the
        // sound was started.
        PlayersTesting::PlayLibraryFake::Instance().Reset();
        PlayersTesting::PlayLibraryFake::Instance().Bind(context_);
        playerSet_->SetActivePlayer(FakeWindowId(7, 0), 0);
        // The player goes while its sound plays.
        fakes_.streams.clear();
    }
    // Read after the inner block, since it is the player's destructor that has to stop the sound
    // on port 7.
    EXPECT_EQ(LibraryCallsNamed({"REEL_StopSoundShare"}), Strings{"REEL_StopSoundShare(7)"});
}

// The exit signal's work is not done again by the destructor: the fluency timer is killed once
// The device client starts the stream on the device's worker: the call answers once the start is known.
class LiveLaterTest : public LiveViewTest {
  protected:
    void SetUp() override {
        auto streams =
            Foundation::QueryInterfaceSetOf<Partsdeck::IRealtimeStreamMgrSet>(&context_, "Protocol2");
        ASSERT_TRUE(streams);
        // Bound before the base SetUp registers and starts the live manager, so the later start is
        // there from the beginning.
        streams->StartRealPlayLater.bind(&fakes_, &PlayersTesting::LiveFakes::StartRealPlayLater);
        LiveViewTest::SetUp();
        NoticeInitialized("Protocol2");
    }
    // Sends the call and answers its id; its answer waits for the start.
    int ConnectWaiting(int node, int channel, int deviceId = 1) {
        // The returned value is left unused, because the answer comes later and is looked up by
        // the call's id with ReplyTo.
        Call("ConnectRealVideo", ConnectParams(node, channel, deviceId));
        return LastCallId();
    }
    Strings Stops() {
        Strings stops;
        for (const std::string& line : fakes_.Log()) {
            if (line.rfind("stop ", 0) == 0) {
                stops.push_back(line);
            }
        }
        return stops;
    }
};

TEST_F(LiveLaterTest, TheCallAnswersThePlayerOnceTheStreamStarted) {
    const int id = ConnectWaiting(0, 0);
    ASSERT_EQ(fakes_.laterStarts.size(), 1u);
    EXPECT_TRUE(ReplyTo(id).isNull()) << "nothing answers before the device did";

    // Finishing the start is enough to send the reply; no Pump is needed before it.
    fakes_.FinishLaterStart(0, true);
    EXPECT_EQ(ReplyTo(id)["result"].asInt(), 1);
    EXPECT_EQ(playerSet_->GetActivePlayer(FakeWindowId(0, 0)), 1);
    fakes_.Feed(LastHandle(), 100);
    Pump();
    EXPECT_EQ(States("StateChanged"), std::vector<int>{1});
}

TEST_F(LiveLaterTest, AStartTheDeviceRefusedAnswersMinusFourAndFreesThePort) {
    const int id = ConnectWaiting(0, 0);
    // The port was taken before the start began to wait, so the refusal has to release it, once,
    // as well as answer the call.
    fakes_.FinishLaterStart(0, false);
    EXPECT_EQ(ReplyTo(id)["result"].asInt(), -4);
    EXPECT_EQ(States("StateChanged"), std::vector<int>{2});
    EXPECT_EQ(LibraryCallsNamed({"REEL_ReleasePort"}).size(), 1u);
}

// What ends a start while it waits: the call answers -4 at once, and the stream that comes after is
// stopped without reaching the window.
TEST_F(LiveLaterTest, ACloseALogoutADropOrANewStartWhileItWaitsAnswersMinusFour) {
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"close", [this] { Call("DisConnectAllRealVideo", Json::Value(Json::objectValue)); }},
        {"logout", [this] { preLogout_.Emit(1); }},
        {"drop", [this] { disconnect_.Emit(1); }},
        {"new start", [this] { ConnectWaiting(0, 1); }},
    };
    for (const auto& [name, end] : cases) {
        SCOPED_TRACE(name);
        // Clearing the list makes index 0 the start of this round, also in the "new start" case,
        // where the second start gets index 1.
        fakes_.laterStarts.clear();
        fakes_.ClearLog();
        const int id = ConnectWaiting(0, 0);
        end();
        EXPECT_EQ(ReplyTo(id)["result"].asInt(), -4);
        // The stream that comes too late gets the next handle, before + 1. It has to be stopped by
        // that number, or the device would go on sending for a window that gave it up.
        const int before = fakes_.nextHandle;
        fakes_.FinishLaterStart(0, true);
        EXPECT_EQ(Stops(), Strings{"stop " + std::to_string(before + 1)});
        EXPECT_EQ(ReplyTo(id)["result"].asInt(), -4) << "answered once";
        // This holds for "new start" too: its own stream is still waiting, so the window has no
        // active player yet.
        EXPECT_EQ(playerSet_->GetActivePlayer(FakeWindowId(0, 0)), 0);
        // Ends the start that "new start" left waiting, so the next round begins without one.
        Call("DisConnectAllRealVideo", Json::Value(Json::objectValue));
    }
}

TEST_F(LiveLaterTest, AfterThePagesCloseTheStartAnswersNobodyAndItsStreamStops) {
    const int id = ConnectWaiting(0, 0);
    // The objects go while the start is pending, so its completion may not rely on them. No reply
    // is sent, not even -4, and yet the stream must be stopped.
    ReleaseObjects();
    fakes_.FinishLaterStart(0, true);
    EXPECT_TRUE(ReplyTo(id).isNull());
    EXPECT_EQ(Stops(), Strings{"stop " + std::to_string(LastHandle())});
}

// A view's start through the stream player set (the calibration views): the window's player and its
// port at once, the device stream on the device's worker; what ends the start while it waits, or a
// refusal, leaves the window without a player, and a stream that comes after is stopped.
TEST_F(LiveLaterTest, AViewsStartAnswersItsPlayerAtOnceAndItsStreamLater) {
    auto views = Foundation::QueryInterfaceSetOf<Partsdeck::IRealtimeStreamPlayerSet>(&context_, "");
    ASSERT_TRUE(views && !views->ConnectRealVideo.empty());
    // Answers the player id at once, where the page's call waits for the device; a failed start
    // therefore cannot show in this value and is seen later by the window having no player.
    EXPECT_EQ(views->ConnectRealVideo(1, 0, 0, 0, 0, 0), 1);
    ASSERT_EQ(fakes_.laterStarts.size(), 1u) << "the stream is queued, not started on this thread";
    EXPECT_EQ(playerSet_->GetActivePlayer(FakeWindowId(0, 0)), 1);
    EXPECT_GT(playerSet_->GetPlayPort(1), 0) << "the view reads its port at once";
    fakes_.FinishLaterStart(0, true);
    EXPECT_EQ(playerSet_->GetActivePlayer(FakeWindowId(0, 0)), 1);
    fakes_.Feed(LastHandle(), 100);
    Pump();
    EXPECT_EQ(States("StateChanged"), std::vector<int>{1});
    Call("DisConnectAllRealVideo", Json::Value(Json::objectValue));

    // "refused" does nothing while the start waits; its end comes from FinishLaterStart with
    // false.
    const std::pair<const char*, std::function<void()>> ends[] = {
        {"refused", [] {}},
        {"close", [this] { Call("DisConnectAllRealVideo", Json::Value(Json::objectValue)); }},
        {"logout", [this] { preLogout_.Emit(1); }},
        {"drop", [this] { disconnect_.Emit(1); }},
    };
    for (const auto& [name, end] : ends) {
        SCOPED_TRACE(name);
        fakes_.laterStarts.clear();
        fakes_.ClearLog();
        ASSERT_EQ(views->ConnectRealVideo(1, 0, 0, 0, 0, 0), 1);
        end();
        const int before = fakes_.nextHandle;
        const bool refused = std::string(name) == "refused";
        fakes_.FinishLaterStart(0, !refused);
        EXPECT_EQ(playerSet_->GetActivePlayer(FakeWindowId(0, 0)), 0);
        // A refused start produced no stream and so has nothing to stop; in the other cases the
        // stream did start and its handle must be stopped.
        EXPECT_EQ(Stops(), refused ? Strings{} : Strings{"stop " + std::to_string(before + 1)});
        Call("DisConnectAllRealVideo", Json::Value(Json::objectValue));
    }
}

// whether the host sends "commonComExitSignal" before the release (true) or not (false).
class LiveTeardownTest : public LiveViewTest, public ::testing::WithParamInterface<bool> {};

// With true the signal kills the timer and the destructor must not do it again; with false the
// destructor has to do it alone. Both ways leave exactly one "killTimer 77".
TEST_P(LiveTeardownTest, TheFluencyTimerIsKilledOnce) {
    ASSERT_FALSE(fakes_.timer.empty()) << "started on ImplComLoaded";
    if (GetParam()) {
        commonComExit_.Emit();
    }
    // Released here and not in the fixture's teardown, so the log can be read after the
    // destructors have run.
    ReleaseObjects();
    Strings kills;
    for (const std::string& line : fakes_.Log()) {
        if (line.rfind("killTimer", 0) == 0) {
            kills.push_back(line);
        }
    }
    EXPECT_EQ(kills, Strings{"killTimer 77"});
}
INSTANTIATE_TEST_SUITE_P(ExitSignal, LiveTeardownTest, ::testing::Bool());

}  // namespace
