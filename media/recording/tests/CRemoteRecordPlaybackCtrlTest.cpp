// Remote playback control: the overloads of "PlaybackRemoteRecord", replay rights, one player per
// window, the play time, the play group and closing by device, with the real player manager and the
// play library stand-in.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/CSignal.h"
#include "media/recording/CRemoteRecordPlaybackCtrl.h"
#include "media/recording/tests/PlaybackHost.h"

namespace {

using PlaybackTesting::RecordFrame;
using PlaybackTesting::WaitUntil;
using namespace std::chrono_literals;
using PlayersTesting::FakeWindowId;

// A half-hour record. The channel counts from 0 while the name of its replay right counts from 1:
// channel 2 needs "Replay_03".
Json::Value Record(int channel = 1) {
    Json::Value record;
    record["Channel"] = channel;
    record["FilePath"] = "/mnt/dvr/001.dav";
    record["StartTime"] = "2026-03-14 10:00:00";
    record["EndTime"] = "2026-03-14 10:30:00";
    return record;
}

class CRemoteRecordPlaybackCtrlTest : public PlaybackTesting::PlaybackHost {
  protected:
    // The disconnect signal is registered before the control is built, so the control can find it
    // and connect. Device 7 is the last login, which the forms without a device ID play from.
    void SetUp() override {
        context_.RegisterSignal("RemoteDeviceDisconnectSignal", &disconnect_);
        control_ = std::make_unique<Avcore::CRemoteRecordPlaybackCtrl>(&context_);
        StartUpWithStatus();
        NoticeInitialized("Protocol2");
        fakes_.lastLogin = 7;
    }
    // The control goes before its signal is unregistered, so it can still disconnect from a signal
    // that exists.
    void TearDown() override {
        control_.reset();
        context_.UnregisterSignal("RemoteDeviceDisconnectSignal", &disconnect_);
    }

    // The form without window or device: it plays in the selected window, which is (0, 0) unless a
    // test changes it, from the device logged in last.
    Json::Value Play(const Json::Value& fileInfo, const std::string& locate = "2026-03-14 10:00:00") {
        Json::Value params;
        params["fileInfo"] = fileInfo;
        params["locateTime"] = locate;
        return Call("PlaybackRemoteRecord", params);
    }
    // The form that names both. The tests find its player in window (node, 0), whatever window is
    // selected.
    Json::Value PlayInNode(int node, unsigned int device, const Json::Value& fileInfo,
                           const std::string& locate = "2026-03-14 10:00:00") {
        Json::Value params;
        params["viewIndex"] = node;
        params["deviceID"] = device;
        params["fileInfo"] = fileInfo;
        params["locateTime"] = locate;
        return Call("PlaybackRemoteRecord", params);
    }
    // Takes no window, so the answer is about the selected one.
    std::string PlayTime() { return Call("GetPlayTime", Json::Value(Json::objectValue)).asString(); }
    bool RefWin(int window, bool enable) {
        Json::Value params;
        params["nWinID"] = window;
        params["enable"] = enable;
        return Call("setPlayRefWin", params).asBool();
    }
    int PortOf(int playerId) { return playerSet_->GetPlayPort(playerId); }
    // Feeds the window's newest stream until its player reports data flowing.
    void FeedUntilFlowing(int playerId, int second = 5) {
        // Takes the stream opened last, so call this right after the playback it is meant for; a
        // playback started in between would get the frames instead.
        const int handle = streams_.Newest();
        uint32_t sequence = 0;
        ASSERT_TRUE(WaitUntil([&] {
            // The numbers give the frame a record time of 10 hours, 0 minutes and the given
            // second, so second 9 later reads as "10:00:09". Each try sends the next frame in
            // sequence and then pauses briefly, because the data is played on other threads; state
            // 2 means that it flows.
            streams_.Feed(handle, RecordFrame(sequence++, 10, 0, second));
            std::this_thread::sleep_for(5ms);
            return playerSet_->GetPlayState(playerId) == 2;
        }));
        Pump();
    }

    Foundation::CSignal1<unsigned int> disconnect_;
    std::unique_ptr<Avcore::CRemoteRecordPlaybackCtrl> control_;
};

TEST_F(CRemoteRecordPlaybackCtrlTest, OneWindowKeepsOnePlayerAndAnotherGetsItsOwn) {
    const Json::Value first = Play(Record());
    ASSERT_GT(first.asInt(), 0);
    // Playing again in the same window reuses the player and its ID instead of adding a second
    // one.
    EXPECT_EQ(Play(Record()), first);
    fakes_.selectedWindow = FakeWindowId(1, 0);
    const Json::Value second = Play(Record());
    ASSERT_GT(second.asInt(), 0);
    EXPECT_NE(second, first);
    // Selecting another window must not disturb the first, so both windows still report their own
    // player.
    EXPECT_EQ(playerSet_->GetActivePlayer(FakeWindowId(0, 0)), first.asInt());
    EXPECT_EQ(playerSet_->GetActivePlayer(FakeWindowId(1, 0)), second.asInt());
}

TEST_F(CRemoteRecordPlaybackCtrlTest, TheReplayRightOfTheChannelIsNeeded) {
    fakes_.rights.erase("Replay_03");
    EXPECT_EQ(Play(Record(2)), 0);
    const auto log = fakes_.Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "right 7 Replay_03"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "prompt 100 1"), log.end());
    // The refusal must not leave a play port taken.
    EXPECT_EQ(PortsInUse(), 0);
    EXPECT_GT(Play(Record(1)).asInt(), 0);
}

// Each bad input fails at a different point: a channel given as text, a record that is an array, a
// text that parses to an array, a text that does not parse, and a good record with no device
// logged in.
TEST_F(CRemoteRecordPlaybackCtrlTest, RecordsThatCannotPlayAnswerZero) {
    Json::Value textChannel = Record();
    textChannel["Channel"] = "2";
    EXPECT_EQ(Play(textChannel), 0);
    // The array matches no form of the method, so the result is null rather than the 0 that a form
    // answers when it fails.
    EXPECT_EQ(Play(Json::Value(Json::arrayValue)), Json::Value());  // no overload takes an array
    EXPECT_EQ(Play(Json::Value("[1]")), 0);                         // a text that is no record
    Json::Value params;
    params["fileInfo"] = "{broken";
    params["locateTime"] = "";
    EXPECT_EQ(Call("PlaybackRemoteRecord", params), 0);
    fakes_.lastLogin = 0;
    EXPECT_EQ(Play(Record()), 0);
    // None of these requests may get as far as asking the device for a stream.
    EXPECT_TRUE(streams_.Log().empty());
}

TEST_F(CRemoteRecordPlaybackCtrlTest, ALiveViewInTheWindowIsClosedFirst) {
    struct Live {
        int closed = 0;
        bool Close() {
            ++closed;
            return true;
        }
    } live;
    const int liveId = playerSet_->AllocatePlayerID(FakeWindowId(0, 0), "realVideo");
    // Bound to a counter in this test, so closing the live view can be seen even though nothing is
    // really playing. The playback has to find this player as the active one of its window and
    // call the handler.
    Partsdeck::IPlayerMgrSet::CloseHandler close(&live, &Live::Close);
    playerSet_->SetPlayerCloseHandler(liveId, &close);
    playerSet_->SetActivePlayer(FakeWindowId(0, 0), liveId);
    ASSERT_GT(Play(Record()).asInt(), 0);
    EXPECT_EQ(live.closed, 1);
    // Its own player in the window is not closed by the next playback.
    ASSERT_GT(Play(Record()).asInt(), 0);
    EXPECT_EQ(live.closed, 1);
}

// Forms whose record is text limit the locate time to 20 characters, as does the node form with an
// object; the other object forms pass it on.
TEST_F(CRemoteRecordPlaybackCtrlTest, LocateTimesOfTwentyOneCharacters) {
    const std::string record = Foundation::WriteFastJson(Record());
    const std::string locate(21, '1');
    struct Form {
        const char* name;
        // The number parameters present, together with the type of the record, decide which form
        // of the method takes the call.
        std::vector<const char*> numbers;
        bool asText;
        bool plays;
    };
    // With 21 characters the four text forms fail, and so does H, the one object form that has a
    // window and a device but no port. The object forms B, D and F still play.
    const Form forms[] = {
        {"A", {"viewIndex", "deviceID", "port"}, true, false},
        {"B", {"viewIndex", "deviceID", "port"}, false, true},
        {"C", {"deviceID", "port"}, true, false},
        {"D", {"deviceID", "port"}, false, true},
        {"E", {}, true, false},
        {"F", {}, false, true},
        {"G", {"viewIndex", "deviceID"}, true, false},
        {"H", {"viewIndex", "deviceID"}, false, false},
    };
    for (const Form& form : forms) {
        Json::Value params;
        for (const char* name : form.numbers) {
            // Device 7 where a device is asked for, and 0 for both the window and the port.
            params[name] = name == std::string("deviceID") ? 7 : 0;
        }
        params["fileInfo"] = form.asText ? Json::Value(record) : Record();
        params["locateTime"] = locate;
        const Json::Value result = Call("PlaybackRemoteRecord", params);
        EXPECT_EQ(result.asInt() > 0, form.plays) << form.name;
        // The same form with a time of 19 characters must play, which shows that the length alone
        // caused the refusal before.
        params["locateTime"] = "2026-03-14 10:00:00";
        EXPECT_GT(Call("PlaybackRemoteRecord", params).asInt(), 0) << form.name;
    }
    // The older method name takes its record as text too and must still start a player.
    Json::Value legacy;
    legacy["fileInfo"] = record;
    legacy["locateTime"] = "2026-03-14 10:00:00";
    EXPECT_GT(Call("PlayBackByRecordFileEx", legacy).asInt(), 0);
}

TEST_F(CRemoteRecordPlaybackCtrlTest, ARecordFromATimeSpan) {
    auto span = [&](const std::string& fileInfo) {
        Json::Value params;
        params["viewIndex"] = 0;
        params["deviceID"] = 7;
        params["fileInfo"] = fileInfo;
        return Call("PlaybackRemoteRecord", params).asInt();
    };
    // The length is checked before the text is parsed: 1025 spaces are no valid JSON either, but
    // they must answer -1 and not -2.
    EXPECT_EQ(span(std::string(1025, ' ')), -1);
    EXPECT_EQ(span("{broken"), -2);
    // A missing time span and a span of 0 are the same error, found once the text has been parsed.
    EXPECT_EQ(span(R"({"Channel": 0, "UTC": 1773482400})"), -3);
    EXPECT_EQ(span(R"({"Channel": 0, "UTC": 1773482400, "TimeSpan": 0})"), -3);
    // Nothing in the system maps a device's channel, so a valid span cannot play.
    EXPECT_EQ(span(R"({"Channel": 0, "UTC": 1773482400, "TimeSpan": 60})"), -4);
}

TEST_F(CRemoteRecordPlaybackCtrlTest, PlayTimeFromStartTextToRecordTimeToStop) {
    EXPECT_EQ(PlayTime(), "");
    const int playerId = PlayInNode(0, 7, Record(), "2026-03-14 10:00:03").asInt();
    ASSERT_GT(playerId, 0);
    // Until data arrives the answer is the locate time as it was given, character for character.
    EXPECT_EQ(PlayTime(), "2026-03-14 10:00:03");
    FeedUntilFlowing(playerId, 9);
    // From the first frames on, the record time inside them replaces the start text. It is polled
    // because the frames are played on another thread.
    ASSERT_TRUE(WaitUntil([&] { return PlayTime() == "2026-03-14 10:00:09"; })) << PlayTime();
    // Position 1000 of 1000 is the end of the record. The last time stays in the answer, with "
    // stop" added for the page.
    streams_.Position(streams_.Newest(), 1000, 1000);
    EXPECT_TRUE(WaitUntil([&] { return PlayTime() == "2026-03-14 10:00:09 stop"; })) << PlayTime();
}

// An empty start text is the window's start text too: before the first data the answer is that
// text, not a time of zeros.
TEST_F(CRemoteRecordPlaybackCtrlTest, PlayTimeOfAnEmptyStartTextIsEmptyUntilTheRecordTime) {
    const int playerId = PlayInNode(0, 7, Record(), "").asInt();
    ASSERT_GT(playerId, 0);
    EXPECT_EQ(PlayTime(), "");
    FeedUntilFlowing(playerId, 9);
    ASSERT_TRUE(WaitUntil([&] { return PlayTime() == "2026-03-14 10:00:09"; })) << PlayTime();
}

// A play group is opened in the library as soon as a reference window is set, even if no window
// plays, and is released when it is cleared. Clearing it once more succeeds without a library
// call.
TEST_F(CRemoteRecordPlaybackCtrlTest, PlayGroupWithoutPlayersOpensAndCloses) {
    const int window = FakeWindowId(0, 0);
    EXPECT_TRUE(RefWin(window, true));
    ReelcastSim::LibraryState state{};
    Sim<ReelcastSim::GetLibraryStateFn>("REEL_Sim_GetLibraryState")(&state);
    EXPECT_EQ(state.groups, 1);
    EXPECT_TRUE(RefWin(window, false));
    Sim<ReelcastSim::GetLibraryStateFn>("REEL_Sim_GetLibraryState")(&state);
    EXPECT_EQ(state.groups, 0);
    ClearReelCalls();
    EXPECT_TRUE(RefWin(window, false));
    EXPECT_EQ(ReelCalls(), std::vector<std::string>{});
}

// Grouped windows pause, resume and speed up together, led by the reference window's player.
TEST_F(CRemoteRecordPlaybackCtrlTest, GroupedWindowsAdvanceTogether) {
    const int first = PlayInNode(0, 7, Record()).asInt();
    const int second = PlayInNode(1, 7, Record()).asInt();
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    ASSERT_TRUE(RefWin(FakeWindowId(0, 0), true));
    // Asks the library itself for the group of a port and the port that leads it; a group ID of 0
    // means that the port is in none.
    auto group = [&](int playerId) {
        int groupId = 0;
        int base = 0;
        Sim<ReelcastSim::GetGroupFn>("REEL_Sim_GetGroup")(PortOf(playerId), &groupId, &base);
        return std::pair{groupId, base};
    };
    ASSERT_NE(group(first).first, 0);
    EXPECT_EQ(group(first), group(second));
    EXPECT_EQ(group(first).second, PortOf(first));
    // Naming another reference window while the group is open hands the lead to that window's
    // port; the first need not be cleared before.
    ASSERT_TRUE(RefWin(FakeWindowId(1, 0), true));
    EXPECT_EQ(group(first).second, PortOf(second));

    // The requests below name no window, so they go to the selected one, and the second port can
    // follow only through the group.
    fakes_.selectedWindow = FakeWindowId(0, 0);
    EXPECT_EQ(Call("PausePlayBack", Json::Value(Json::objectValue)), true);
    EXPECT_EQ(PortState(PortOf(first)).paused, 1);
    EXPECT_EQ(PortState(PortOf(second)).paused, 1);
    EXPECT_EQ(Call("ResumePlayBack", Json::Value(Json::objectValue)), true);
    EXPECT_EQ(PortState(PortOf(second)).paused, 0);
    EXPECT_EQ(Call("FastPlayBack", Json::Value(Json::objectValue)), true);
    EXPECT_EQ(PortState(PortOf(first)).speed, 2.0f);
    EXPECT_EQ(PortState(PortOf(second)).speed, 2.0f);

    // Clearing the reference window ends the group for its members too, so the next pause reaches
    // just the first window's port.
    EXPECT_TRUE(RefWin(FakeWindowId(1, 0), false));
    EXPECT_EQ(group(first).first, 0);
    EXPECT_EQ(Call("PausePlayBack", Json::Value(Json::objectValue)), true);
    EXPECT_EQ(PortState(PortOf(second)).paused, 0);
}

// Slower and faster steps of a grouped window move every member to one speed, halving or doubling
// it per level; a step beyond the slowest or fastest level is refused and changes no port.
TEST_F(CRemoteRecordPlaybackCtrlTest, GroupedWindowsKeepOneSpeedThroughSlowAndFastSteps) {
    const int first = PlayInNode(0, 7, Record()).asInt();
    const int second = PlayInNode(1, 7, Record()).asInt();
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    ASSERT_TRUE(RefWin(FakeWindowId(0, 0), true));
    fakes_.selectedWindow = FakeWindowId(0, 0);
    struct Step {
        const char* method;
        bool taken;
        float speed;  // of both ports afterwards
    };
    std::vector<Step> steps;
    float speed = 1.0f;
    // Five halvings take the speed from 1 to 1/32, the slowest. Nine doublings then lead to 16,
    // the fastest, and four halvings return it to 1. Powers of two are exact in a float, so the
    // test may compare with ==.
    for (int i = 0; i < 5; ++i) {
        speed /= 2;
        steps.push_back({"SlowPlayBack", true, speed});
    }
    // One step past the end is refused, and both ports must still have the speed from before it.
    steps.push_back({"SlowPlayBack", false, speed});
    for (int i = 0; i < 9; ++i) {
        speed *= 2;
        steps.push_back({"FastPlayBack", true, speed});
    }
    steps.push_back({"FastPlayBack", false, speed});
    for (int i = 0; i < 4; ++i) {
        speed /= 2;
        steps.push_back({"SlowPlayBack", true, speed});
    }
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        EXPECT_EQ(Call(step.method, Json::Value(Json::objectValue)).asBool(), step.taken) << "step " << i;
        EXPECT_EQ(PortState(PortOf(first)).speed, step.speed) << "step " << i << " " << step.method;
        EXPECT_EQ(PortState(PortOf(second)).speed, step.speed) << "step " << i << " " << step.method;
    }
}

TEST_F(CRemoteRecordPlaybackCtrlTest, ADisconnectedDeviceClosesItsPlayersOnly) {
    const int ofSeven = PlayInNode(0, 7, Record()).asInt();
    const int ofEight = PlayInNode(1, 8, Record()).asInt();
    const int alsoSeven = PlayInNode(2, 7, Record()).asInt();
    // The product is positive only if none of the three playbacks answered 0.
    ASSERT_GT(ofSeven * ofEight * alsoSeven, 0);
    disconnect_.Emit(7);
    // State 0 is a closed player. The player of device 8 keeps state 1, not 2, as no frames were
    // fed to it.
    EXPECT_EQ(playerSet_->GetPlayState(ofSeven), 0);
    EXPECT_EQ(playerSet_->GetPlayState(alsoSeven), 0);
    EXPECT_EQ(playerSet_->GetPlayState(ofEight), 1);
}

// The same requests without a play group. After the stop the port is free again and the window has
// no player left to give a time.
TEST_F(CRemoteRecordPlaybackCtrlTest, ThePlayerManagerReachesThePlayer) {
    const int playerId = Play(Record()).asInt();
    ASSERT_GT(playerId, 0);
    EXPECT_EQ(Call("PausePlayBack", Json::Value(Json::objectValue)), true);
    EXPECT_EQ(PortState(PortOf(playerId)).paused, 1);
    EXPECT_EQ(Call("ResumePlayBack", Json::Value(Json::objectValue)), true);
    EXPECT_EQ(Call("FastPlayBack", Json::Value(Json::objectValue)), true);
    EXPECT_EQ(PortState(PortOf(playerId)).speed, 2.0f);
    EXPECT_EQ(Call("StopPlayBack", Json::Value(Json::objectValue)), true);
    EXPECT_EQ(PortsInUse(), 0);
    EXPECT_EQ(PlayTime(), "");
}

// The stream set of Protocol2 is not used here, so the playback cannot start, and the port must
// not stay in use after the failure.
TEST_F(CRemoteRecordPlaybackCtrlTest, WithoutProtocol2EveryPlaybackFailsAtTheDevice) {
    NoticeInitialized("Protocol3");
    EXPECT_EQ(Play(Record()), 0);
    EXPECT_EQ(PortsInUse(), 0);
}

// The device client starts the playback on the device's worker: the call answers once it is known.
class PlaybackLaterTest : public CRemoteRecordPlaybackCtrlTest {
  protected:
    // Binds the later slot before the base SetUp builds the control. With it bound, a playback is
    // only requested, and the test decides through FinishLater when and how the device answers.
    void SetUp() override {
        auto streams =
            Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteFileStreamMgrSet>(&context_, "Protocol2");
        ASSERT_TRUE(streams);
        streams->PlayBackLater.bind(&streams_, &PlaybackTesting::StreamFake::PlayBackLater);
        CRemoteRecordPlaybackCtrlTest::SetUp();
    }
    // Returns the ID of the call instead of a player, since there is no player to report until the
    // start is finished.
    int PlayWaiting(int node, unsigned int device) {
        PlayInNode(node, device, Record());
        return LastCallId();
    }
    // The stream stops logged so far, picked by the start of the line: rfind with position 0
    // matches at the beginning or not at all.
    std::vector<std::string> Stops() {
        std::vector<std::string> stops;
        for (const std::string& line : streams_.Log()) {
            if (line.rfind("stop ", 0) == 0) {
                stops.push_back(line);
            }
        }
        return stops;
    }
};

TEST_F(PlaybackLaterTest, TheCallAnswersThePlayerOnceTheStreamStarted) {
    const int id = PlayWaiting(0, 7);
    ASSERT_EQ(streams_.laterStarts.size(), 1u);
    EXPECT_EQ(streams_.laterStarts[0].locateTime, "2026-03-14 10:00:00");
    EXPECT_TRUE(ReplyTo(id).isNull());
    // A pending start does not show as the window's player; that waits for the device's success.
    EXPECT_EQ(playerSet_->GetActivePlayer(FakeWindowId(0, 0)), 0) << "not before the device started it";

    streams_.FinishLater(0, true);
    const int playerId = ReplyTo(id)["result"].asInt();
    ASSERT_GT(playerId, 0);
    EXPECT_EQ(playerSet_->GetActivePlayer(FakeWindowId(0, 0)), playerId);
    FeedUntilFlowing(playerId);
}

TEST_F(PlaybackLaterTest, AStartTheDeviceRefusedAnswersZero) {
    const int id = PlayWaiting(0, 7);
    streams_.FinishLater(0, false);
    EXPECT_EQ(ReplyTo(id)["result"].asInt(), 0);
}

// What ends a start while it waits: the call answers 0 at once, and the stream that comes after is
// stopped without reaching the window.
TEST_F(PlaybackLaterTest, ALogoutADropOrANewPlaybackWhileItWaitsAnswersZero) {
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"drop", [this] { disconnect_.Emit(7); }},
        {"logout", [this] { preLogout_.Emit(7); }},
        {"new playback", [this] { PlayWaiting(0, 8); }},
    };
    for (const auto& [name, end] : cases) {
        SCOPED_TRACE(name);
        // Makes the start under test entry 0 in each round; the new playback of the last round is
        // entry 1.
        streams_.laterStarts.clear();
        // The log keeps growing over the rounds, so the stops are counted against this number.
        const size_t stopsBefore = Stops().size();
        const int id = PlayWaiting(0, 7);
        end();
        EXPECT_EQ(ReplyTo(id)["result"].asInt(), 0);
        // The device reports success after the call has already been answered 0. The stream now
        // exists on the device and nobody would play it, so it must be stopped, once.
        streams_.FinishLater(0, true);
        EXPECT_EQ(Stops().size(), stopsBefore + 1) << "the late stream is stopped";
        EXPECT_EQ(ReplyTo(id)["result"].asInt(), 0) << "answered once";
    }
}

TEST_F(PlaybackLaterTest, AfterThePagesCloseTheStartAnswersNobodyAndItsStreamStops) {
    const int id = PlayWaiting(0, 7);
    // Nothing is left to receive the answer after this, yet the stream that starts later still has
    // to be stopped, or it would keep running for a page that is closed. The reset in TearDown
    // then finds the pointer empty.
    control_.reset();
    streams_.FinishLater(0, true);
    EXPECT_TRUE(ReplyTo(id).isNull());
    EXPECT_EQ(Stops().size(), 1u);
}

}  // namespace
