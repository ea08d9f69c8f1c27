// The live road against the play library stand-in: a page's "ConnectRealVideo" opens a real port,
// real frames of the stream format arrive on the device's thread, and the page hears of the first
// picture once the library has decoded one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/ModuleManager.h"
#include "media/players/CPlayerMgr.h"
#include "media/players/CRealtimeStreamPlayerMgr.h"
#include "media/players/CVisibleDecodeDataPublisherMgr.h"
#include "media/players/PlayLibrary.h"
#include "media/players/tests/LiveHost.h"
#include "sdkshelf/reelcast/ReelcastSim.h"
#include "sdkshelf/streamformat/FrameWriter.h"
#include "sdkshelf/streamformat/JpegCodec.h"
#include "sdkshelf/streamformat/Picture.h"
#include "sdkshelf/wirelink/WirelinkApi.h"

namespace {

using namespace std::chrono_literals;

// Builds one complete stream frame around a plain JPEG picture. The timestamp advances 40 ms per
// sequence number, matching 25 frames a second: sequence 3 carries 120 ms. The calendar time is
// the same in every frame, so the decode time a test expects does not depend on which frame was
// decoded first.
std::vector<uint8_t> Frame(uint32_t sequence) {
    Streamformat::Picture picture(176, 144, {30, 100, 50});
    Streamformat::FrameHeader header{};
    header.kind = Streamformat::kFrameVideoJpeg;
    header.sequence = sequence;
    header.width = 176;
    header.height = 144;
    header.timestampMs = sequence * 40u;
    header.year = 2026;
    header.month = 12;
    header.day = 17;
    header.hour = 2;
    header.minute = 3;
    header.second = 4;
    header.frameRate = 25;
    header.flags = Streamformat::kFlagKeyFrame;
    return Streamformat::FrameWriter::Write(header, Streamformat::JpegCodec::Encode(picture, 80));
}

// The address, port, user and password must match the login call in LogInToTheSimulatedDevice. The
// 352 x 288 picture differs from the 176 x 144 of Frame(), so a width of 352 shows that a picture
// came from this device.
const char* kSimulatedDevice = R"({"devices": [{
  "address": "10.1.2.3", "port": 37777, "channels": 1,
  "users": [{"name": "admin", "password": "pw", "rights": ["Monitor_01"]}],
  "rights": ["Monitor_01"],
  "streams": {"main": {"width": 352, "height": 288, "frameRate": 25, "quality": 80}}
}]})";

class LiveRoadTest : public PlayersTesting::LiveHost {
  protected:
    void SetUp() override {
        const char* out = std::getenv("PP_OUT_DIR");
        modules_.SetHostFolder(out == nullptr ? "." : out);
        // Replaces the lookup that the base class left in the context, so the objects created
        // below resolve their functions from the real modules.
        context_.ResolveFunction.bind(&modules_, &ModuleManager::ResolveFunction);
        reset_ = reinterpret_cast<ReelcastSim::ResetFn>(
            modules_.ResolveFunction(Avcore::kPlayLibraryModule, "REEL_Sim_Reset"));
        ASSERT_NE(reset_, nullptr);
        reset_();
        RegisterObject(new Avcore::CPlayerMgr(&context_));
        // The raw pointer stays valid only while the registries hold the object; the fixture keeps
        // it for Subscribe and Unsubscribe and does not delete it.
        frames_ = new Avcore::CVisibleDecodeDataPublisherMgr(&context_);
        RegisterObject(frames_);
        RegisterObject(new Avcore::CRealtimeStreamPlayerMgr(&context_));
        StartUp();
        // Names the stream set in which the base class bound the fake's start and stop functions.
        NoticeInitialized("Protocol2");
        // The fake display's windows are no windows of this process: play into none.
        livePlayerSet_->SetPlayWithoutWindow(1);
    }
    void TearDown() override {
        // Closes the videos a test left open before the library underneath them is reset.
        Call("DisConnectAllRealVideo", Json::Value(Json::objectValue));
        reset_();
    }

    // Feeds frames on a device thread until the page heard of the first picture.
    bool FeedUntilPlaying(int handle) {
        // The library decodes on a thread of its own, so the event may come several frames after
        // the one that caused it. Feeding goes on every 20 ms for up to ten seconds, and any
        // "StateChanged" ends it; the caller checks which state it was.
        const auto end = std::chrono::steady_clock::now() + 10s;
        for (uint32_t sequence = 1; std::chrono::steady_clock::now() < end; ++sequence) {
            const std::vector<uint8_t> frame = Frame(sequence);
            Partsdeck::IRealtimeStreamMgrSet::StreamDataHandler data;
            {
                std::lock_guard<std::mutex> lock(fakes_.mutex);
                // The handle must be one of a running stream, because operator[] would add an
                // empty delegate for any other. The copy is called after the lock is released, as
                // the delegate may reach back into the fakes.
                data = fakes_.streams[handle];
            }
            std::thread([&] {
                data(1, 0, const_cast<unsigned char*>(frame.data()), static_cast<int>(frame.size()));
            }).join();
            Pump();
            if (!States("StateChanged").empty()) {
                return true;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    // The device SDK stand-in's functions this test drives, and the session of its logged-in device.
    struct SimulatedLibrary {
        // The decltype takes only the function's type; the address comes from the module at run
        // time.
        decltype(&WIRELINK_Sim_Reset) reset = nullptr;
        WirelinkApi::Fn::RealPlayEx realPlay = nullptr;
        WirelinkApi::Fn::SetRealDataCallBack setData = nullptr;
        WirelinkApi::Fn::StopRealPlay stopPlay = nullptr;
        WirelinkApi::Fn::GetStatiscFlux flux = nullptr;
        int32_t session = 0;
    };

    // Loads the simulated device of kSimulatedDevice into the stand-in and logs in to it.
    void LogInToTheSimulatedDevice(SimulatedLibrary& sdk) {
        auto resolve = [this](const char* name) { return modules_.ResolveFunction("Sdkshelf/Wirelink", name); };
        auto setDevices =
            reinterpret_cast<decltype(&WIRELINK_Sim_SetDevicesText)>(resolve("WIRELINK_Sim_SetDevicesText"));
        auto init = reinterpret_cast<WirelinkApi::Fn::InitEx>(resolve("WIRELINK_InitEx"));
        auto login = reinterpret_cast<WirelinkApi::Fn::LoginEx>(resolve("WIRELINK_LoginEx"));
        sdk.reset = reinterpret_cast<decltype(&WIRELINK_Sim_Reset)>(resolve("WIRELINK_Sim_Reset"));
        sdk.realPlay = reinterpret_cast<WirelinkApi::Fn::RealPlayEx>(resolve("WIRELINK_RealPlayEx"));
        sdk.setData = reinterpret_cast<WirelinkApi::Fn::SetRealDataCallBack>(resolve("WIRELINK_SetRealDataCallBack"));
        sdk.stopPlay = reinterpret_cast<WirelinkApi::Fn::StopRealPlay>(resolve("WIRELINK_StopRealPlay"));
        sdk.flux = reinterpret_cast<WirelinkApi::Fn::GetStatiscFlux>(resolve("WIRELINK_GetStatiscFlux"));
        // Every pointer is checked before the first is used, so a missing export fails the test
        // instead of crashing it.
        ASSERT_TRUE(setDevices && sdk.reset && init && login && sdk.realPlay && sdk.setData && sdk.stopPlay && sdk.flux);
        // Clears devices and sessions of an earlier test before this device list is loaded.
        sdk.reset();
        ASSERT_EQ(setDevices(kSimulatedDevice), 1);
        WirelinkApi::InitParam param{};
        param.size = sizeof(param);
        param.version = 22;
        ASSERT_EQ(init(nullptr, nullptr, &param), 1);
        WirelinkApi::DeviceInfo info{};
        int32_t error = -1;
        sdk.session = login("10.1.2.3", 37777, "admin", "pw", 0, nullptr, &info, &error);
        ASSERT_NE(sdk.session, 0);
    }

    // "ConnectRealVideo"'s parameters for channel 0's main stream of device 1 in window 0.
    static Json::Value LiveVideoOfWindow0() {
        Json::Value params;
        // Device 1 is the fake's latest login, so its address lookup succeeds, and node 0 with
        // view 0 is window 100.
        params["deviceID"] = 1;
        params["nodeIndex"] = 0;
        params["viewIndex"] = 0;
        params["channel"] = 0;
        params["stream"] = 1;
        params["protocol"] = 0;
        return params;
    }

    ModuleManager modules_;
    ReelcastSim::ResetFn reset_ = nullptr;
    Avcore::CVisibleDecodeDataPublisherMgr* frames_ = nullptr;
};

TEST_F(LiveRoadTest, TheFirstDecodedFrameReportsPlayingAndTheDecodeTimeFollows) {
    const int playerId = Call("ConnectRealVideo", LiveVideoOfWindow0()).asInt();
    ASSERT_GT(playerId, 0);
    // The fake raises nextHandle for each stream, so it now holds the handle this connect
    // received.
    ASSERT_TRUE(FeedUntilPlaying(fakes_.nextHandle));
    EXPECT_EQ(States("StateChanged"), std::vector<int>{1});
    EXPECT_EQ(States("RealTimeVideoStateChanged"), std::vector<int>{1});

    Json::Value query;
    query["playerID"] = playerId;
    Json::Value time;
    // The method's result is itself a JSON text, so it has to be parsed once more.
    ASSERT_TRUE(Foundation::ParseJson(Call("GetDecodeTime", query).asString(), time));
    EXPECT_EQ(time["result"].asInt(), 0);
    EXPECT_EQ(time["time"].asString(), "2026-12-17 02:03:04");
    int width = 0;
    int height = 0;
    EXPECT_EQ(playerSet_->GetPictureSize(playerId, &width, &height), 1);
    EXPECT_EQ(width, 176);
    EXPECT_EQ(height, 144);

    EXPECT_TRUE(playerSet_->ClosePlayer(playerId));
    EXPECT_EQ(States("StateChanged"), (std::vector<int>{1, 0}));
    // The fake removes a stream only in StopRealPlay, so an empty map shows that closing the
    // player also stopped its stream.
    EXPECT_TRUE(fakes_.streams.empty());
}

// What a subscriber of a player's decoded frames saw, on the play library's thread.
struct FrameLog {
    std::mutex mutex;
    std::vector<uint32_t> stamps;
    int width = 0;
    void OnFrame(long /*port*/, const ReelcastApi::DecodedFrame* frame, const ReelcastApi::FrameInfoEx* info) {
        // Frames arrive on the library's thread while the test polls Count(), so both take the
        // lock.
        std::lock_guard<std::mutex> lock(mutex);
        stamps.push_back(info == nullptr ? 0 : info->timestampMs);
        width = frame == nullptr ? 0 : frame->widths[0];
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(mutex);
        return stamps.size();
    }
};

// The live stream of a simulated device of the device SDK stand-in, handed on its own thread to the
// data delegate the player gave the live-stream set.
struct SimulatedDevice {
    std::mutex mutex;
    Partsdeck::IRealtimeStreamMgrSet::StreamDataHandler player;
    std::atomic<int64_t> bytes{0};  // every byte the data callback handed on
    static void OnData(int32_t, int32_t, const uint8_t* data, int32_t length, void* user) {
        auto* device = static_cast<SimulatedDevice*>(user);
        // Counted before the delegate is looked at, so the total covers blocks that no player
        // received. The bit-rate test relies on that total.
        device->bytes += length;
        std::lock_guard<std::mutex> lock(device->mutex);
        if (!device->player.empty()) {
            device->player(1, 0, const_cast<unsigned char*>(data), length);
        }
    }
};


TEST_F(LiveRoadTest, ALivePlayerOfTheSimulatedDevicePublishesItsDecodedFrames) {
    SimulatedLibrary sdk;
    // An ASSERT inside the helper ends only the helper; this wrapper ends the test too, before it
    // uses a session that was never opened.
    ASSERT_NO_FATAL_FAILURE(LogInToTheSimulatedDevice(sdk));

    const int playerId = Call("ConnectRealVideo", LiveVideoOfWindow0()).asInt();
    ASSERT_GT(playerId, 0);
    FrameLog log;
    const Avcore::CVisibleDecodeDataPublisherMgr::Handler handler(&log, &FrameLog::OnFrame);
    // Subscribed before the device sends anything, so the log starts with the first decoded frame.
    ASSERT_TRUE(frames_->Subscribe(playerId, handler));
    SimulatedDevice device;
    {
        std::lock_guard<std::mutex> lock(fakes_.mutex);
        device.player = fakes_.streams[fakes_.nextHandle];
    }
    const int32_t play = sdk.realPlay(sdk.session, 0, 0, WirelinkApi::kStreamMain);
    ASSERT_NE(play, 0);
    // Set last: from here on data can arrive on the device's thread, and the delegate must already
    // be in place.
    sdk.setData(play, &SimulatedDevice::OnData, &device);
    const auto end = std::chrono::steady_clock::now() + 10s;
    // Five frames at 25 a second take about 200 ms; the ten seconds only bound a run in which
    // nothing arrives.
    while (log.Count() < 5 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(5ms);
    }
    // The source stops first, then the player closes, then the subscription ends, all while the
    // log and the device, which are locals, still exist.
    sdk.stopPlay(play);
    EXPECT_TRUE(playerSet_->ClosePlayer(playerId));
    frames_->Unsubscribe(playerId, handler);
    sdk.reset();
    std::lock_guard<std::mutex> lock(log.mutex);
    ASSERT_GE(log.stamps.size(), 5u);
    for (size_t i = 1; i < log.stamps.size(); ++i) {
        // Strictly rising stamps rule out a frame that was published twice or out of order.
        EXPECT_GT(log.stamps[i], log.stamps[i - 1]);
    }
    EXPECT_EQ(log.width, 352);
}

// The kbps a live window shows is the rate its stream carries: the device library's byte count is
// a running total, read once a second by the manager's fluency tick.
TEST_F(LiveRoadTest, ALiveWindowShowsTheBitRateItsSimulatedStreamCarries) {
    SimulatedLibrary sdk;
    ASSERT_NO_FATAL_FAILURE(LogInToTheSimulatedDevice(sdk));

    ASSERT_GT(Call("ConnectRealVideo", LiveVideoOfWindow0()).asInt(), 0);
    ASSERT_FALSE(fakes_.timer.empty());
    SimulatedDevice device;
    {
        std::lock_guard<std::mutex> lock(fakes_.mutex);
        device.player = fakes_.streams[fakes_.nextHandle];
    }
    const int32_t play = sdk.realPlay(sdk.session, 0, 0, WirelinkApi::kStreamMain);
    ASSERT_NE(play, 0);
    // The lambda refers to locals of this test, so it is removed again below before they go out of
    // scope; the fakes live longer than the test body.
    fakes_.fluxSource = [&] { return static_cast<int>(sdk.flux(sdk.session, play)); };
    sdk.setData(play, &SimulatedDevice::OnData, &device);

    // The rate is measured on whole seconds of the monotonic clock: tick half way through each.
    const auto now = std::chrono::steady_clock::now();
    // A start at 12.3 s or at 12.9 s both give 13.5 s as the first tick. Half a second from either
    // boundary, a late wake-up still falls into the intended second.
    auto next = std::chrono::floor<std::chrono::seconds>(now) + 1500ms;
    int64_t firstCount = 0;
    int64_t lastCount = 0;
    std::string shown;
    // Nine ticks enclose eight seconds. Each wake-up time is computed from the first, so delays do
    // not add up.
    for (int tick = 0; tick <= 8; ++tick, next += 1s) {
        std::this_thread::sleep_until(next);
        // Emptied on each tick, so `shown` ends up as the latest line logged during a tick.
        fakes_.ClearLog();
        std::thread([this] { fakes_.timer(77); }).join();
        Pump();
        lastCount = device.bytes.load();
        if (tick == 0) {
            firstCount = lastCount;
        }
        for (const std::string& line : fakes_.Log()) {
            if (line.rfind("streamInfo ", 0) == 0) {
                shown = line;
            }
        }
    }
    sdk.stopPlay(play);
    fakes_.fluxSource = nullptr;
    sdk.reset();

    // "streamInfo <window> <name> <channel> <stream> <kbps> <w>x<h>"
    std::istringstream fields(shown);
    std::string word;
    int kbps = -1;
    // Five words are skipped: the tag, the window, the name, the channel and the stream. This
    // needs a name without spaces. If no line was ever shown, kbps stays -1 and the comparison
    // fails.
    fields >> word >> word >> word >> word >> word >> kbps;
    // Bytes times 8 are bits, divided by 1024 for kilobits and by the 8 seconds between the first
    // and last tick: 2,048,000 bytes give 2000.
    const double carried = static_cast<double>(lastCount - firstCount) * 8 / 1024 / 8;
    ASSERT_GT(carried, 100) << "the stream delivered";
    // A tenth either way is allowed, so a carried rate of 2000 accepts 1800 to 2200.
    EXPECT_NEAR(kbps, carried, carried * 0.1) << shown;
}

}  // namespace
