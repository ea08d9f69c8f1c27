// The playback player against the play library stand-in, fed by a fake playback stream of the
// device client, with the real player manager relaying its statuses.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <string>

#include "media/recording/CRemoteRecordPlayer.h"
#include "media/recording/tests/PlaybackHost.h"

namespace {

using Avcore::CRemoteRecordPlayer;
using PlaybackTesting::RecordFrame;
using PlaybackTesting::StreamFake;
using PlaybackTesting::WaitUntil;
using namespace std::chrono_literals;

// Opens, feeds, steers and closes a player and compares what it did from three sides: the play
// library's port state and call log, the log of the device stream, and the statuses relayed for
// window 100. Blocks go in through streams_.Feed, pass the player's data sink and end in
// REEL_InputData, whose refusal travels back as the result of Feed. Position reports come in by
// the same stream and decide, together with the library's queue, when a record has ended.
constexpr int kWindow = 100;

class CRemoteRecordPlayerTest : public PlaybackTesting::PlaybackHost {
  protected:
    void SetUp() override {
        StartUpWithStatus();
        NoticeInitialized("Protocol2");
        // The lookup uses the same name that was announced just before; its result is
        // dereferenced, so the set must exist by then.
        MakePlayer(
            *Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteFileStreamMgrSet>(&context_, "Protocol2"));
    }
    void TearDown() override { player_.reset(); }

    void MakePlayer(const Partsdeck::IRemoteFileStreamMgrSet& streams) {
        // The old player is gone before the manager allocates the next ID, so two players never
        // share the window.
        player_.reset();
        playerId_ = playerSet_->AllocatePlayerID(kWindow, CRemoteRecordPlayer::kKind);
        player_ = std::make_unique<CRemoteRecordPlayer>(&context_, streams, playerId_, kWindow,
                                                        fakes_.GetWindowHandle(kWindow), nullptr);
    }
    // The half hour covers the frame times used below: RecordFrame(n, 10, 0, 6) is shown as
    // 2026-03-14 10:00:06.
    Json::Value Record() {
        Json::Value record;
        record["Channel"] = 1;
        record["FilePath"] = "/mnt/dvr/2026-03-14/001.dav";
        record["StartTime"] = "2026-03-14 10:00:00";
        record["EndTime"] = "2026-03-14 10:30:00";
        return record;
    }
    bool Open() { return player_->Open(7, Record(), "2026-03-14 10:00:00"); }
    // Blocks of the record until the first one the library can report on has switched the player.
    void FeedUntilFlowing() {
        const int handle = streams_.Newest();
        // Counts up on each try, even when a block is refused, and goes back to sequence_ only
        // once the player flows, so later frames carry on from the next number.
        uint32_t sequence = sequence_;
        ASSERT_TRUE(WaitUntil([&] {
            streams_.Feed(handle, RecordFrame(sequence++, 10, 0, 5));
            std::this_thread::sleep_for(5ms);
            return player_->GetPlayState() == CRemoteRecordPlayer::Flowing;
        }));
        sequence_ = sequence;
        Pump();
    }

    std::unique_ptr<CRemoteRecordPlayer> player_;
    int playerId_ = 0;
    uint32_t sequence_ = 0;
};

// The default-constructed set offers no stream to start, so Open must fail and leave nothing
// behind: port 0 is no port, and status 4 (closed) is reported without status 1 before it.
TEST_F(CRemoteRecordPlayerTest, OpenWithoutDeviceStreamLeavesNoPortAndReportsClosed) {
    MakePlayer(Partsdeck::IRemoteFileStreamMgrSet{});
    EXPECT_FALSE(Open());
    EXPECT_EQ(PortsInUse(), 0);
    EXPECT_EQ(player_->GetPort(), 0);
    EXPECT_EQ(player_->GetPlayState(), 0);
    EXPECT_EQ(CountStatus(4), 1);
    EXPECT_EQ(CountStatus(1), 0);
}

TEST_F(CRemoteRecordPlayerTest, RefusedDeviceStreamClosesAgain) {
    // A negative handle is the device's refusal; the player must undo whatever Open had done by
    // then, the port included.
    streams_.answer = -1;
    EXPECT_FALSE(Open());
    EXPECT_EQ(PortsInUse(), 0);
    EXPECT_EQ(CountStatus(4), 1);
}

TEST_F(CRemoteRecordPlayerTest, OpensAFileModePortAndTheDeviceStream) {
    ASSERT_TRUE(Open());
    const int port = player_->GetPort();
    ASSERT_NE(port, 0);
    const ReelcastSim::PortState state = PortState(port);
    EXPECT_EQ(state.streamOpen, 1);
    EXPECT_EQ(state.streamMode, ReelcastApi::kStreamModeFile);
    EXPECT_EQ(state.playing, 1);
    EXPECT_EQ(streams_.Log().front(), "play 7 2026-03-14 10:00:00");
    const StreamFake::Stream stream = streams_.Find(streams_.Newest());
    Json::Value sent;
    // Compared as parsed JSON, since the order of the keys and the spacing of the text do not
    // matter.
    ASSERT_TRUE(Foundation::ParseJson(stream.fileInfo, sent));
    EXPECT_EQ(sent, Record());
    EXPECT_EQ(playerSet_->GetActivePlayer(kWindow), playerId_);
    EXPECT_EQ(Statuses(), std::vector<std::string>{"100 " + std::to_string(playerId_) + " 1"});
}

// A record as the device's search returns it names no file: the device finds it by query and index.
TEST_F(CRemoteRecordPlayerTest, AFoundRecordWithoutFilePlaysByItsQueryAndIndex) {
    Json::Value found;
    found["Channel"] = 0;
    found["DeviceID"] = 3;
    found["QueryID"] = 3;
    found["FileIndex"] = 1;
    found["StartTime"] = "2026-03-14 12:00:00";
    found["EndTime"] = "2026-03-14 12:10:00";
    ASSERT_TRUE(player_->Open(7, found, "2026-03-14 12:00:00"));
    EXPECT_EQ(streams_.Log(), (std::vector<std::string>{"found record", "play 7 2026-03-14 12:00:00"}));
    // The same player is opened again with a record that has a file path. The entry just before
    // its play must not be another lookup, so nothing of the first record carries over.
    EXPECT_TRUE(Open());
    EXPECT_EQ(streams_.Log().back(), "play 7 2026-03-14 10:00:00");
    EXPECT_NE(streams_.Log()[streams_.Log().size() - 2], "found record");
}

TEST_F(CRemoteRecordPlayerTest, FirstReportableBlockSwitchesToFlowingOnce) {
    ASSERT_TRUE(Open());
    FeedUntilFlowing();
    EXPECT_EQ(CountStatus(2), 1);
    const int handle = streams_.Newest();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(streams_.Feed(handle, RecordFrame(sequence_++, 10, 0, 6)));
    }
    Pump();
    EXPECT_EQ(CountStatus(2), 1);
    const auto log = fakes_.Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "picture 100 hidden"), log.end());
    // The record's own time is what the window shows.
    int32_t time[6] = {};
    // The library plays at its own pace, so the time is polled: the second turns from 5 to 6 only
    // when the new frames are reached.
    ASSERT_TRUE(WaitUntil([&] { return player_->QueryStreamInfo(time) == 0 && time[5] == 6; }));
    EXPECT_EQ(std::vector<int32_t>(time, time + 6), (std::vector<int32_t>{2026, 3, 14, 10, 0, 6}));
}

// A block the library refuses is refused to the device, which offers it again; nothing is kept here.
TEST_F(CRemoteRecordPlayerTest, ABlockTheLibraryRefusesIsRefusedToTheDevice) {
    ASSERT_TRUE(Open());
    const int handle = streams_.Newest();
    // Only the next call fails: the first Feed is refused, and the same block is taken at the
    // second try.
    Sim<ReelcastSim::InjectFailureFn>("REEL_Sim_InjectFailure")("REEL_InputData", 1);
    const std::vector<uint8_t> block = RecordFrame(0, 10, 0, 1);
    EXPECT_FALSE(streams_.Feed(handle, block));
    EXPECT_EQ(PortState(player_->GetPort()).queuedBytes, 0);
    EXPECT_TRUE(streams_.Feed(handle, block));
}

struct EndCase {
    const char* name;
    int total;
    int position;
    bool ends;
};

class CRemoteRecordPlayerEndTest : public CRemoteRecordPlayerTest,
                                   public ::testing::WithParamInterface<EndCase> {};

// The end counts once the library's buffers ran empty, not before.
TEST_P(CRemoteRecordPlayerEndTest, EndNeedsTheDeviceEndAndDrainedBuffers) {
    ASSERT_TRUE(Open());
    EXPECT_FALSE(player_->HasEnded());
    FeedUntilFlowing();
    const int handle = streams_.Newest();
    // Paused, the library keeps what it gets, so there are queued bytes at the moment the device
    // reports its end. HasEnded must still be false then, and may turn true only after Resume has
    // let them drain.
    ASSERT_TRUE(player_->Pause());
    ASSERT_TRUE(WaitUntil([&] {
        streams_.Feed(handle, RecordFrame(sequence_++, 10, 0, 7));
        return PortState(player_->GetPort()).queuedBytes > 0;
    }));
    streams_.Position(handle, GetParam().total, GetParam().position);
    EXPECT_FALSE(player_->HasEnded());
    ASSERT_TRUE(player_->Resume());
    if (GetParam().ends) {
        EXPECT_TRUE(WaitUntil([&] { return player_->HasEnded(); }));
        return;
    }
    // Waiting for the empty queue first makes sure that it is the short position, and not leftover
    // data, that keeps HasEnded false.
    ASSERT_TRUE(WaitUntil([&] { return PortState(player_->GetPort()).queuedBytes == 0; }));
    EXPECT_FALSE(player_->HasEnded());
}

// With a total of 1000 both 1000 and -1 mean the end; 999 is one short and does not.
const EndCase kEndCases[] = {
    {"PositionAtTotal", 1000, 1000, true},
    {"PositionMinusOne", 1000, -1, true},
    {"PositionShort", 1000, 999, false},
};
INSTANTIATE_TEST_SUITE_P(Positions, CRemoteRecordPlayerEndTest, ::testing::ValuesIn(kEndCases),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return info.param.name; });

TEST_F(CRemoteRecordPlayerTest, ClosingTwiceReportsTwiceAndReleasesOnce) {
    ASSERT_TRUE(Open());
    const int handle = streams_.Newest();
    ASSERT_TRUE(player_->Close());
    EXPECT_EQ(PortsInUse(), 0);
    EXPECT_EQ(streams_.Log().back(), "stop " + std::to_string(handle));
    // Wiped after the first close, so an empty list shows that the second one made no library call
    // at all, although it reports status 4 again.
    ClearReelCalls();
    ASSERT_TRUE(player_->Close());
    EXPECT_EQ(ReelCalls(), std::vector<std::string>{});
    EXPECT_EQ(CountStatus(4), 2);
    EXPECT_EQ(player_->GetStatusID(), Avcore::CPlaybackStatus::Closed);
    EXPECT_EQ(playerSet_->GetActivePlayer(kWindow), 0);
}

TEST_F(CRemoteRecordPlayerTest, ControlsOfAClosedPlayerAnswerFalse) {
    EXPECT_FALSE(player_->Pause());
    EXPECT_FALSE(player_->Resume());
    EXPECT_FALSE(player_->Faster());
    EXPECT_FALSE(player_->Slower());
    EXPECT_FALSE(player_->StepForward());
    EXPECT_EQ(ReelCalls(), std::vector<std::string>{});
}

// Back from a faster step the device hears of normal speed only on the products that steer it.
TEST_F(CRemoteRecordPlayerTest, NormalSpeedIsToldToCamerasOnly) {
    for (const auto& [field, told] :
         {std::pair{"Camera", true}, std::pair{"ZORA", true}, std::pair{"", false}}) {
        productField_ = field;
        ASSERT_TRUE(Open());
        const std::string normal = "speed " + std::to_string(streams_.Newest()) + " 0";
        ASSERT_TRUE(player_->Faster());
        // One step up and one down end at normal speed again, which is where the product decides
        // whether the device is told.
        ASSERT_TRUE(player_->Slower());
        EXPECT_EQ(player_->GetStatusID(), Avcore::CPlaybackStatus::Playing);
        const auto log = streams_.Log();
        EXPECT_EQ(std::find(log.begin(), log.end(), normal) != log.end(), told) << field;
        player_->Close();
    }
}

// Two steps up from normal speed are step 2 for the device and factor 4 (2 x 2) for the library,
// while the player's own level stands at 7.
TEST_F(CRemoteRecordPlayerTest, FasterStepsAreToldToTheDevice) {
    ASSERT_TRUE(Open());
    const std::string handle = std::to_string(streams_.Newest());
    ASSERT_TRUE(player_->Faster());
    ASSERT_TRUE(player_->Faster());
    EXPECT_EQ(player_->GetSpeedLevel(), 7);
    EXPECT_EQ(player_->GetDeviceSpeedStep(), 2);
    const auto log = streams_.Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "speed " + handle + " 2"), log.end());
    EXPECT_EQ(PortState(player_->GetPort()).speed, 4.0f);
}

TEST_F(CRemoteRecordPlayerTest, NewDecodeTypeReopensThePortUnderTheSameStream) {
    // Closed: only kept for the next open.
    EXPECT_FALSE(player_->ChangeDecodeType(3));
    EXPECT_EQ(player_->GetDecodeType(), 3);
    EXPECT_EQ(PortsInUse(), 0);
    ASSERT_TRUE(Open());
    const int before = player_->GetPort();
    // Counted before the change: an equal count afterwards shows that the device stream was
    // neither stopped nor started anew.
    const size_t streamCalls = streams_.Log().size();
    ClearReelCalls();
    EXPECT_TRUE(player_->ChangeDecodeType(2));
    EXPECT_NE(player_->GetPort(), 0);
    const auto calls = ReelCalls();
    // The library may hand out the same number again, so the release is looked for in the call log
    // instead of comparing ports.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "REEL_ReleasePort(" + std::to_string(before) + ")"),
              calls.end());
    EXPECT_EQ(PortsInUse(), 1);
    EXPECT_EQ(streams_.Log().size(), streamCalls);
    EXPECT_FALSE(player_->ChangeDecodeType(2));
    FeedUntilFlowing();
}

// A port that cannot be opened again ends the playback: the player closes, reports it and answers
// false, and the device stream stops instead of offering its blocks to no port.
TEST_F(CRemoteRecordPlayerTest, ANewDecodeTypeWhosePortCannotReopenClosesThePlayer) {
    ASSERT_TRUE(Open());
    const int handle = streams_.Newest();
    // Injected after Open, so that it hits the port asked for by the decode change and not the
    // first one.
    Sim<ReelcastSim::InjectFailureFn>("REEL_Sim_InjectFailure")("REEL_GetFreePort", 1);
    EXPECT_FALSE(player_->ChangeDecodeType(2));
    EXPECT_EQ(player_->GetPort(), 0);
    EXPECT_EQ(PortsInUse(), 0);
    EXPECT_EQ(player_->GetPlayState(), CRemoteRecordPlayer::Closed);
    EXPECT_EQ(CountStatus(4), 1);
    EXPECT_EQ(streams_.Log().back(), "stop " + std::to_string(handle));
    EXPECT_FALSE(streams_.Feed(handle, RecordFrame(0, 10, 0, 1))) << "no stream is left to feed";
}

// A play library whose call comes back into the player on the same thread (a callback run inside
// the call): the data sink holds no lock while it feeds the library, so the call returns.
struct ReenteringLibrary {
    // Static because InputData is handed out as a plain C function pointer, which has no room for
    // an object.
    static inline ModuleManager* modules = nullptr;
    static inline Partsdeck::IRemoteFileStreamMgrSet::DataHandler sink;
    static inline std::atomic<int> calls{0};

    static int InputData(int port, const char* data, int length) {
        // Only the first call goes back into the player. That nested feed arrives here with calls
        // at 1 and goes straight to the real function, then the outer call does the same: two
        // calls in all.
        if (calls++ == 0 && !sink.empty()) {
            sink(1, 0, reinterpret_cast<unsigned char*>(const_cast<char*>(data)), length);
        }
        // Asks the module manager directly; context_ would resolve to this function again.
        auto real = reinterpret_cast<ReelcastApi::Fn::InputData>(
            modules->ResolveFunction(Avcore::kPlayLibraryModule, "REEL_InputData"));
        return real(port, data, length);
    }
    void* Resolve(const char* module, const char* name) {
        if (std::strcmp(name, "REEL_InputData") == 0) {
            return reinterpret_cast<void*>(&ReenteringLibrary::InputData);
        }
        return modules->ResolveFunction(module, name);
    }
};

TEST_F(CRemoteRecordPlayerTest, ALibraryCallBackIntoThePlayerWhileItIsFedDoesNotDeadlock) {
    ASSERT_TRUE(Open());
    const int handle = streams_.Newest();
    ReenteringLibrary library;
    ReenteringLibrary::modules = &Modules();
    ReenteringLibrary::sink = streams_.Find(handle).data;
    ReenteringLibrary::calls = 0;
    context_.ResolveFunction.bind(&library, &ReenteringLibrary::Resolve);
    // Fed on a second thread, so that a deadlock shows as a wait that times out instead of hanging
    // the test itself.
    auto fed = std::async(std::launch::async, [&] { return streams_.Feed(handle, RecordFrame(0, 10, 0, 1)); });
    const bool returned = fed.wait_for(10s) == std::future_status::ready;
    if (!returned) {
        ADD_FAILURE() << "the data sink never returned: a lock held while the library was fed";
        // Returning would not help: the future of std::async waits in its destructor for the
        // thread.
        std::_Exit(1);  // the feeding thread is stuck for good
    }
    // library is a local, so context_ must be bound back before it goes out of scope.
    context_.ResolveFunction.bind(&Modules(), &ModuleManager::ResolveFunction);
    EXPECT_TRUE(fed.get());
    EXPECT_EQ(ReenteringLibrary::calls.load(), 2);
}

}  // namespace
