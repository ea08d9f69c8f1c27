// The bridge against the real play library stand-in, resolved by module and name as the component
// does, fed with the live stream of a simulated device.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/ModuleManager.h"
#include "media/players/CSoundShare.h"
#include "media/players/PlayLibrary.h"
#include "platform/RunFolder.h"
#include "platform/Windows.h"
#include "sdkshelf/reelcast/ReelcastSim.h"
#include "sdkshelf/streamformat/FrameParser.h"
#include "sdkshelf/streamformat/JpegCodec.h"
#include "sdkshelf/wirelink/WirelinkApi.h"

namespace {

using namespace std::chrono_literals;

// The address, port and user must agree with the login call in the live stream test, and 352 by
// 288 with its window, its sampled pixels and its snapshot check.
const char* kDevice = R"({"devices": [{
  "address": "10.1.2.3", "port": 37777, "channels": 1,
  "users": [{"name": "admin", "password": "pw", "rights": ["Monitor_01"]}],
  "rights": ["Monitor_01"],
  "streams": {"main": {"width": 352, "height": 288, "frameRate": 25, "quality": 80}}
}]})";

// The folder modules are loaded from: PP_OUT_DIR when it is set, otherwise the current directory.
std::string OutDir() {
    const char* dir = std::getenv("PP_OUT_DIR");
    return dir == nullptr ? "." : dir;
}

// Tests the condition at once and then about every 2 ms. The deadline is looked at only after a
// failed test, and a steady clock keeps it unaffected by changes to the system time.
bool WaitUntil(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

class PlayLibraryLiveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        modules_.SetHostFolder(OutDir());
        context_.ResolveFunction.bind(&modules_, &ModuleManager::ResolveFunction);
        // Asserted before the call below, which would otherwise go through a null pointer when the
        // library cannot be loaded.
        ASSERT_NE(Resolve<ReelcastSim::ResetFn>(Avcore::kPlayLibraryModule, "REEL_Sim_Reset"), nullptr);
        Resolve<ReelcastSim::ResetFn>(Avcore::kPlayLibraryModule, "REEL_Sim_Reset")();
    }
    void TearDown() override {
        Resolve<ReelcastSim::ResetFn>(Avcore::kPlayLibraryModule, "REEL_Sim_Reset")();
        // Guarded, unlike the play library above, because SetUp does not check that this module
        // can be loaded.
        if (auto reset = Resolve<decltype(&WIRELINK_Sim_Reset)>("Sdkshelf/Wirelink", "WIRELINK_Sim_Reset")) {
            reset();
        }
    }

    template <class Fn>
    Fn Resolve(const char* module, const char* name) {
        // The cast is unchecked: Fn must be the export's real signature. A failed lookup comes
        // back as a null Fn that the caller can test.
        return reinterpret_cast<Fn>(modules_.ResolveFunction(module, name));
    }
    // Returns a copy taken at the time of the call, so a changing value has to be asked for again,
    // as the WaitUntil condition does.
    ReelcastSim::PortState State(int port) {
        ReelcastSim::PortState state{};
        Resolve<ReelcastSim::GetPortStateFn>(Avcore::kPlayLibraryModule, "REEL_Sim_GetPortState")(port,
                                                                                                  &state);
        return state;
    }

    // Declared before context_, whose delegate points to it, so it is destroyed after the context.
    ModuleManager modules_;
    ComponentContext context_{};
};

TEST_F(PlayLibraryLiveTest, BridgeResolvesTheLibraryUnderItsPrefixedNames) {
    EXPECT_NE(modules_.ResolveFunction("Sdkshelf\\Reelcast", "REEL_OpenStream"), nullptr);
    EXPECT_TRUE(Avcore::Reel::OpenStream.Available(context_.ResolveFunction));
    int port = 0;
    ASSERT_EQ(Avcore::Reel::GetFreePort(&context_, &port), 1);
    EXPECT_GT(port, 0);
    EXPECT_EQ(Avcore::Reel::SetStreamOpenMode(&context_, port, ReelcastApi::kStreamModeLive), 1);
    // No stream header is passed, and the buffer size is 150 * 1024 * 1024 = 157286400 bytes.
    EXPECT_EQ(Avcore::Reel::OpenStream(&context_, port, nullptr, 1, 157286400), 1);
    EXPECT_EQ(State(port).streamOpen, 1);
}

TEST_F(PlayLibraryLiveTest, WithoutTheLibraryEveryCallFailsAndSoundDoesNotStart) {
    // A folder of its own without the library, so that lookups through this second manager find
    // nothing, whatever the fixture has loaded.
    const platform::RunFolder own("no-library");
    ModuleManager empty;
    empty.SetHostFolder(own.Path().string());
    ComponentContext context{};
    context.ResolveFunction.bind(&empty, &ModuleManager::ResolveFunction);
    int port = 0;
    EXPECT_EQ(Avcore::Reel::GetFreePort(&context, &port), 0);
    EXPECT_EQ(Avcore::Reel::OpenStream(&context, 1, nullptr, 1, 100), 0);
    EXPECT_EQ(Avcore::Reel::Play(&context, 1, 0), 0);
    EXPECT_EQ(Avcore::InvokeLibraryFunction(&context, Avcore::kPlayLibraryModule, "REEL_Stop", 1), 0);
    Avcore::CSoundShare share(&context);
    EXPECT_FALSE(share.Start());
    // True here does not mean that sound is playing; IsStarted tells that, and it stays false.
    EXPECT_TRUE(share.ChooseChannels(0, true));
    EXPECT_FALSE(share.IsStarted());
}

TEST_F(PlayLibraryLiveTest, SoundShareDrivesTheLibrarySoundState) {
    int port = 0;
    ASSERT_EQ(Avcore::Reel::GetFreePort(&context_, &port), 1);
    Avcore::CSoundShare share(&context_);
    struct Owner {
        int port;
        int Get() { return port; }
    } owner{port};
    // The share gets its port by calling this delegate, not as a number.
    share.SetPortGetter(Avcore::CSoundShare::PortGetter(&owner, &Owner::Get));
    share.SetVolume(-40);
    // Channel 1 is the right one, as the state below shows. Choosing it starts the sharing without
    // a call to Start, and switching off the only chosen channel ends it.
    ASSERT_TRUE(share.ChooseChannels(1, true));
    ReelcastSim::PortState state = State(port);
    EXPECT_EQ(state.soundShared, 1);
    EXPECT_EQ(state.rightChannel, 1);
    EXPECT_EQ(state.leftChannel, 0);
    EXPECT_EQ(state.volume, -40);
    ASSERT_TRUE(share.ChooseChannels(1, false));
    EXPECT_EQ(State(port).soundShared, 0);
}

// What the device sends, kept by sequence so a test can decode any frame the port showed.
struct DeviceFeed {
    // A copy of the context's resolver, through which OnData calls the bridge. It and port must be
    // set before the callback is registered.
    Avcore::ResolveFunctionSlot resolver;
    int port = 0;
    // Guards parser and frames, which OnData fills and the test reads.
    std::mutex mutex;
    Streamformat::FrameParser parser;
    std::map<uint32_t, Streamformat::Frame> frames;
    // Atomic because OnData raises it after releasing the mutex.
    std::atomic<int> refused{0};

    // Static so that it fits a plain callback pointer; the feed arrives as user. Frames are stored
    // before the data goes to the port, so any frame the port shows is already in the map.
    static void OnData(int32_t, int32_t, const uint8_t* data, int32_t length, void* user) {
        auto* feed = static_cast<DeviceFeed*>(user);
        {
            std::lock_guard<std::mutex> lock(feed->mutex);
            feed->parser.Feed(data, static_cast<size_t>(length));
            Streamformat::Frame frame;
            // One chunk may complete no frame, one or several, so the parser is drained each time.
            while (feed->parser.Next(frame)) {
                feed->frames[frame.header.sequence] = frame;
            }
        }
        if (Avcore::Reel::InputData(feed->resolver, feed->port, reinterpret_cast<const char*>(data),
                                    length) == 0) {
            ++feed->refused;
        }
    }
};

TEST_F(PlayLibraryLiveTest, LiveStreamOfASimulatedDeviceIsDecodedIntoTheWindow) {
    auto setDevices =
        Resolve<decltype(&WIRELINK_Sim_SetDevicesText)>("Sdkshelf/Wirelink", "WIRELINK_Sim_SetDevicesText");
    auto init = Resolve<WirelinkApi::Fn::InitEx>("Sdkshelf/Wirelink", "WIRELINK_InitEx");
    auto login = Resolve<WirelinkApi::Fn::LoginEx>("Sdkshelf/Wirelink", "WIRELINK_LoginEx");
    auto realPlay = Resolve<WirelinkApi::Fn::RealPlayEx>("Sdkshelf/Wirelink", "WIRELINK_RealPlayEx");
    auto setData =
        Resolve<WirelinkApi::Fn::SetRealDataCallBack>("Sdkshelf/Wirelink", "WIRELINK_SetRealDataCallBack");
    auto stopPlay = Resolve<WirelinkApi::Fn::StopRealPlay>("Sdkshelf/Wirelink", "WIRELINK_StopRealPlay");
    // All lookups are checked together before the first call through any of them.
    ASSERT_TRUE(setDevices && init && login && realPlay && setData && stopPlay);
    ASSERT_EQ(setDevices(kDevice), 1);
    WirelinkApi::InitParam param{};
    param.size = sizeof(param);
    param.version = 22;
    ASSERT_EQ(init(nullptr, nullptr, &param), 1);
    WirelinkApi::DeviceInfo info{};
    int32_t error = -1;
    const int32_t handle = login("10.1.2.3", 37777, "admin", "pw", 0, nullptr, &info, &error);
    ASSERT_NE(handle, 0);

    platform::Windows::registerClass(
        platform::WindowClass{"live-video", &platform::Windows::defaultProcedure});
    // As large as the stream's picture, so that picture and window pixels can be compared at the
    // same coordinates without scaling.
    HWND window = platform::Windows::create(
        platform::WindowSpec{"live-video", "", platform::WS_VISIBLE, 0, 0, 352, 288});
    ASSERT_NE(window, nullptr);

    DeviceFeed feed;
    feed.resolver = context_.ResolveFunction;
    ASSERT_EQ(Avcore::Reel::GetFreePort(&context_, &feed.port), 1);
    ASSERT_EQ(Avcore::Reel::SetStreamOpenMode(&context_, feed.port, ReelcastApi::kStreamModeLive), 1);
    ASSERT_EQ(Avcore::Reel::OpenStream(&context_, feed.port, nullptr, 1, 157286400), 1);
    ASSERT_EQ(Avcore::Reel::Play(&context_, feed.port, Avcore::PlayWindow(window)), 1);
    char buffer[24];
    int returned = 0;
    // Nothing has been fed yet, so there is no frame time to answer. The same query succeeds after
    // the stream has run.
    EXPECT_EQ(
        Avcore::Reel::QueryInfo(&context_, feed.port, ReelcastApi::kQueryFrameTime, buffer, 24, &returned),
        0);

    const int32_t play = realPlay(handle, 0, 0, WirelinkApi::kStreamMain);
    ASSERT_NE(play, 0);
    // OnData can run from here on and uses the local feed, so the feed must be complete by now and
    // outlive the stream.
    setData(play, &DeviceFeed::OnData, &feed);
    // At 25 frames a second five frames take about 0.2 seconds, far below the ten-second limit.
    ASSERT_TRUE(WaitUntil([&] { return State(feed.port).framesShown >= 5; }));
    // The device is stopped before the port, so that the state read next and the window's content
    // belong to the same last frame.
    stopPlay(play);
    ASSERT_EQ(Avcore::Reel::Stop(&context_, feed.port), 1);

    // The window shows the last frame the port decoded, pixel for pixel.
    const ReelcastSim::PortState state = State(feed.port);
    EXPECT_EQ(feed.refused, 0);
    Streamformat::Frame shown;
    {
        std::lock_guard<std::mutex> lock(feed.mutex);
        // Checked first because operator[] would insert an empty frame for an unknown sequence.
        ASSERT_EQ(feed.frames.count(state.lastSequence), 1u);
        shown = feed.frames[state.lastSequence];
    }
    Streamformat::Picture expected;
    ASSERT_TRUE(Streamformat::JpegCodec::Decode(shown.payload.data(), shown.payload.size(), expected));
    const platform::Raster raster = platform::Windows::rasterCopy(window);
    // The centre and points towards the edges; 351,287 is the last pixel of a 352 by 288 picture,
    // so a shifted or cropped image shows up.
    for (auto [x, y] : {std::pair{5, 5}, std::pair{176, 144}, std::pair{300, 40}, std::pair{40, 270},
                        std::pair{351, 287}}) {
        const Streamformat::Rgb want = expected.PixelAt(x, y);
        EXPECT_EQ(raster.pixel(x, y), platform::rgb(want.r, want.g, want.b)) << x << "," << y;
    }

    // The frame's time, and a snapshot of the stream's size.
    ASSERT_EQ(
        Avcore::Reel::QueryInfo(&context_, feed.port, ReelcastApi::kQueryFrameTime, buffer, 24, &returned),
        1);
    // Copied out because a char array need not be aligned for the structure.
    ReelcastApi::FrameTime time{};
    std::memcpy(&time, buffer, sizeof(time));
    EXPECT_EQ((std::vector<int>{time.year, time.month, time.day, time.hour, time.minute, time.second}),
              (std::vector<int>{shown.header.year, shown.header.month, shown.header.day, shown.header.hour,
                                shown.header.minute, shown.header.second}));
    // One MiB is ample: even uncompressed, the picture takes 352 * 288 * 3 = 304128 bytes. Only
    // the first written bytes are decoded.
    std::vector<char> picture(1 << 20);
    int written = 0;
    ASSERT_EQ(Avcore::Reel::GetPicJPEG(&context_, feed.port, picture.data(), static_cast<int>(picture.size()),
                                       &written, 100),
              1);
    Streamformat::Picture snapshot;
    ASSERT_TRUE(
        Streamformat::JpegCodec::Decode(reinterpret_cast<uint8_t*>(picture.data()), written, snapshot));
    EXPECT_EQ(snapshot.Width(), 352);
    EXPECT_EQ(snapshot.Height(), 288);

    EXPECT_EQ(Avcore::Reel::CloseStream(&context_, feed.port), 1);
    EXPECT_EQ(Avcore::Reel::ReleasePort(&context_, feed.port), 1);
    // Destroyed last, after the port that was given this window has been released.
    platform::Windows::destroy(window);
}

}  // namespace
