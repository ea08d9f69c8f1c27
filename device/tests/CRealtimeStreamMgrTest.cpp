/*
 * Starts live streams of a simulated device and checks what the consumer gets, what type the SDK
 * is asked for and that nothing is left running. A start takes a data handler and gives a handle
 * above 0, or 0 on refusal; blocks then reach the handler on another thread until that handle is
 * stopped. Player gathers them and feeds a frame parser, so a test can wait for blocks and decode
 * a picture from them. A later start runs on the device's worker and answers when the component
 * thread is pumped; if it can no longer be handed over, its stream is stopped.
 */
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "device/tests/DevlinkHost.h"
#include "sdkshelf/streamformat/FrameParser.h"
#include "sdkshelf/streamformat/JpegCodec.h"

namespace {

using namespace std::chrono_literals;

// The consumer's delegate: keeps the blocks, notes one that comes after the stop returned.
struct Player {
    // Guards parser, blocks and kind, which the delivering thread writes and the test reads. The
    // two flags are atomic because they are used without it.
    std::mutex mutex;
    std::condition_variable arrived;
    Streamformat::FrameParser parser;
    int blocks = 0;
    int kind = 0;
    std::atomic<bool> stopped{false};
    std::atomic<bool> late{false};

    void OnData(int dataKind, int, unsigned char* data, int length) {
        // Tested on entry, before the sleep, so a block that came in ahead of the stop's return
        // and finishes later is not counted as late.
        if (stopped) {
            late = true;
        }
        std::this_thread::sleep_for(2ms);  // a slow consumer: the stop often meets a block in flight
        {
            std::lock_guard<std::mutex> lock(mutex);
            parser.Feed(data, static_cast<size_t>(length));
            kind = dataKind;
            ++blocks;
        }
        arrived.notify_all();
    }
    // Counts from the Player's beginning and not from this call: it returns at once if that many
    // blocks have already come, and gives false after 5 seconds.
    bool WaitFor(int count) {
        std::unique_lock<std::mutex> lock(mutex);
        return arrived.wait_for(lock, 5s, [&] { return blocks >= count; });
    }
};

class CRealtimeStreamMgrTest : public DevlinkTesting::DevlinkHost {
  protected:
    void SetUp() override {
        DevlinkHost::SetUp();
        StartUp("Protocol2");
        ASSERT_FALSE(streamSet_->StartRealPlay.empty());
    }
};

TEST_F(CRealtimeStreamMgrTest, StreamTypesMapToTheSdksTypes) {
    const int id = LoginFirstDevice();
    const Partsdeck::IRealtimeStreamMgrSet::StreamDataHandler empty;
    // The caller's types 1, 2 and 3 become the SDK's type one higher; the other values tried, 0, 4
    // and -1, become 0.
    const std::pair<int, int32_t> cases[] = {{1, 2}, {2, 3}, {3, 4}, {0, 0}, {4, 0}, {-1, 0}};
    for (const auto& [caller, sdk] : cases) {
        DevlinkTesting::Sim<decltype(&WIRELINK_Sim_ClearCallLog)>("WIRELINK_Sim_ClearCallLog")();
        const int play = streamSet_->StartRealPlay(id, 0, caller, 0, &empty, nullptr);
        EXPECT_NE(CallLog().find("window=0 type=" + std::to_string(sdk) + "\n"), std::string::npos) << caller;
        // The check reads the logged request, whatever the start answered, so there is something
        // to stop only when a handle came back.
        if (play != 0) {
            EXPECT_TRUE(streamSet_->StopRealPlay(play));
        }
    }
}

TEST_F(CRealtimeStreamMgrTest, TypeOneStreamDeliversFramesAndNothingAfterStop) {
    const int id = LoginFirstDevice();
    // Whether a stop meets a block in flight is a matter of timing, so it is tried three times.
    // Each round has a fresh Player, so no flag or block is carried over.
    for (int round = 0; round < 3; ++round) {
        Player player;
        const Partsdeck::IRealtimeStreamMgrSet::StreamDataHandler handler(&player, &Player::OnData);
        const int play = streamSet_->StartRealPlay(id, 0, 1, 0, &handler, nullptr);
        ASSERT_GT(play, 0);
        ASSERT_TRUE(player.WaitFor(2));
        EXPECT_GT(streamSet_->GetFlux(play), 0);
        EXPECT_TRUE(streamSet_->StopRealPlay(play));
        // Set once the stop has returned; a callback from here on marks itself late. The 40 ms
        // give a stray block time to show up. The rule matters because the consumer may go away
        // after the stop, as this Player does at the end of the round.
        player.stopped = true;
        std::this_thread::sleep_for(40ms);
        EXPECT_FALSE(player.late);
        // The handle ended with the first stop: a second one is refused, and its flux reads 0.
        EXPECT_FALSE(streamSet_->StopRealPlay(play));
        EXPECT_EQ(streamSet_->GetFlux(play), 0);

        std::lock_guard<std::mutex> lock(player.mutex);
        EXPECT_EQ(player.kind, 1);
        Streamformat::Frame frame;
        // Next cuts a whole frame out of the blocks fed so far. That its payload decodes as a JPEG
        // shows that the frame came through in one piece.
        ASSERT_TRUE(player.parser.Next(frame));
        EXPECT_EQ(frame.header.streamType, WirelinkApi::kStreamMain);
        Streamformat::Picture picture;
        EXPECT_TRUE(Streamformat::JpegCodec::Decode(frame.payload.data(), frame.payload.size(), picture));
    }
    EXPECT_NE(CallLog().find("WIRELINK_RealPlayEx login="), std::string::npos);
    EXPECT_NE(CallLog().find("channel=0 window=0 type=2"), std::string::npos);
}

TEST_F(CRealtimeStreamMgrTest, UnknownDeviceOrSdkRefusalGivesZero) {
    Player player;
    const Partsdeck::IRealtimeStreamMgrSet::StreamDataHandler handler(&player, &Player::OnData);
    EXPECT_EQ(streamSet_->StartRealPlay(42, 0, 1, 0, &handler, nullptr), 0);
    const int id = deviceSet_->AddDevice("10.1.0.5", 37777, 37777, "admin", "");
    EXPECT_EQ(streamSet_->StartRealPlay(id, 0, 1, 0, &handler, nullptr), 0) << "not logged in";
    ASSERT_EQ(deviceSet_->LoginDevice(id, "secret1", 0, 10), 0);
    EXPECT_EQ(streamSet_->StartRealPlay(id, 5, 1, 0, &handler, nullptr), 0) << "no such channel";
    // 0 is what a failed start gives, so it is no handle and stopping it is refused.
    EXPECT_FALSE(streamSet_->StopRealPlay(0));
}

TEST_F(CRealtimeStreamMgrTest, ConsumerWithoutObjectReceivesNothingWhileTheStreamRuns) {
    const int id = LoginFirstDevice();
    const Partsdeck::IRealtimeStreamMgrSet::StreamDataHandler empty;
    const int play = streamSet_->StartRealPlay(id, 1, 1, 0, &empty, nullptr);
    ASSERT_GT(play, 0);
    // The stream runs (its bytes are counted) however long the first frame takes on a busy machine.
    const auto patience = std::chrono::steady_clock::now() + 30s;
    while (streamSet_->GetFlux(play) == 0 && std::chrono::steady_clock::now() < patience) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_GT(streamSet_->GetFlux(play), 0);
    EXPECT_TRUE(streamSet_->StopRealPlay(play));
}

}  // namespace

namespace {

// Keeps the start in the test body, as the test also takes the objects apart itself.
class CRealtimeStreamMgrReleaseTest : public DevlinkTesting::DevlinkHost {};

TEST_F(CRealtimeStreamMgrReleaseTest, ReleasingTheObjectsEndsTheirStreamsAndListenServers) {
    StartUp("Protocol2");
    const int id = LoginFirstDevice();
    const Partsdeck::IRealtimeStreamMgrSet::StreamDataHandler empty;
    ASSERT_GT(streamSet_->StartRealPlay(id, 0, 1, 0, &empty, nullptr), 0);
    ASSERT_GT(detectorSet_->StartListen("127.0.0.1", 9800, nullptr), 0);
    auto active = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_ActiveStreams)>("WIRELINK_Sim_ActiveStreams");
    EXPECT_EQ(active(), 1);
    // The registries are cleared before the members are reset: an object still held there would
    // outlive the reset, and its stream or server with it. No stream or server is stopped by hand,
    // so ending them is left to the release.
    registries_.ClearInterfaces();
    deviceSet_.reset();
    streamSet_.reset();
    detectorSet_.reset();
    EXPECT_EQ(active(), 0);
    auto registerDevice =
        DevlinkTesting::Sim<decltype(&WIRELINK_Sim_RegisterDevice)>("WIRELINK_Sim_RegisterDevice");
    // A device registering at the address gets 0, since no server listens there any more.
    EXPECT_EQ(registerDevice("127.0.0.1", 9800, "10.1.0.6", 37777, "REG-6"), 0);
}

// The later start runs on the device's worker and answers on the component thread.
TEST_F(CRealtimeStreamMgrTest, ALaterStartAnswersItsHandleAndTheStreamPlays) {
    const int id = LoginFirstDevice();
    ASSERT_FALSE(streamSet_->StartRealPlayLater.empty());
    Player player;
    const Partsdeck::IRealtimeStreamMgrSet::StreamDataHandler handler(&player, &Player::OnData);
    DevlinkTesting::LaterCatcher caller;
    ASSERT_TRUE(streamSet_->StartRealPlayLater(id, 0, 1, 0, &handler, &caller.answer));
    EXPECT_TRUE(caller.results.empty()) << "answered from the component thread only";
    // The worker's result waits until the component thread runs its tasks, so the test pumps until
    // the answer is there.
    ASSERT_TRUE(PumpUntil([&] { return !caller.results.empty(); }));
    const int play = caller.results[0];
    ASSERT_GT(play, 0);
    ASSERT_TRUE(player.WaitFor(2));
    EXPECT_TRUE(streamSet_->StopRealPlay(play));
    EXPECT_EQ(DevlinkTesting::Sim<decltype(&WIRELINK_Sim_ActiveStreams)>("WIRELINK_Sim_ActiveStreams")(), 0);
}

// A caller that went, or a login that ended or changed, before the start came back: the stream the
// device started is stopped, and a caller still there hears 0.
TEST_F(CRealtimeStreamMgrTest, ALaterStartThatComesBackTooLateIsStopped) {
    auto active = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_ActiveStreams)>("WIRELINK_Sim_ActiveStreams");
    for (const bool callerLeaves : {true, false}) {
        SCOPED_TRACE(callerLeaves ? "caller left" : "new login");
        const int id = LoginFirstDevice();
        const Partsdeck::IRealtimeStreamMgrSet::StreamDataHandler empty;
        DevlinkTesting::LaterCatcher caller;
        // Nothing is pumped between this start and the change that follows, so the handle cannot
        // have been handed over before the caller leaves or the login is replaced.
        ASSERT_TRUE(streamSet_->StartRealPlayLater(id, 0, 1, 0, &empty, &caller.answer));
        if (callerLeaves) {
            caller.Leave();
        } else {
            // The same device ID gets a new login while the start still belongs to the old one.
            // The caller is there to be answered, but with 0 and not with a handle from the ended
            // login.
            ASSERT_TRUE(deviceSet_->LogoutDevice(id));
            ASSERT_EQ(deviceSet_->LoginDevice(id, "secret1", 0, 10), 0);
        }
        DrainWorker(id);
        EXPECT_EQ(caller.results, callerLeaves ? std::vector<int>{} : std::vector<int>{0});
        EXPECT_EQ(active(), 0);
        // Ends this round's login, so that the next round starts again from a device logged out.
        ASSERT_TRUE(deviceSet_->LogoutDevice(id));
    }
}

TEST_F(CRealtimeStreamMgrTest, ALaterStartOfADeviceNotLoggedInQueuesNothing) {
    const int id = deviceSet_->AddDevice("10.1.0.5", 37777, 37777, "admin", "secret1");
    const Partsdeck::IRealtimeStreamMgrSet::StreamDataHandler empty;
    DevlinkTesting::LaterCatcher caller;
    // False means that nothing was queued, so the caller has no answer to wait for. It is given at
    // once, both for a device without a login and for ID 42, which was not added.
    EXPECT_FALSE(streamSet_->StartRealPlayLater(id, 0, 1, 0, &empty, &caller.answer));
    EXPECT_FALSE(streamSet_->StartRealPlayLater(42, 0, 1, 0, &empty, &caller.answer));
}

}  // namespace
