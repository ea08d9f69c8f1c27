/*
 * Checks the wrappers that call the play library through a context's function resolver, first with
 * nothing to resolve and then against a library that also exports REEL_Sim_ functions for looking
 * inside it. The live tests open a port, feed numbered frames, start playing and wait. They then
 * compare window pixels, recorded regions or callback values with what the same frame bytes decode
 * to. Painting and callbacks are awaited by polling, so each wait has to name a condition that
 * comes late enough for the checks after it.
 */
#include "media/overlays/PlayLibraryOps.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "framework/ModuleManager.h"
#include "media/players/PlayLibrary.h"
#include "platform/RunFolder.h"
#include "sdkshelf/reelcast/tests/ReelcastFixture.h"

namespace {

using namespace ReelcastTesting;
namespace Ops = Avcore::PlayLibraryOps;

// A folder without any library: every operation fails without crashing.
TEST(PlayLibraryOpsTest, WithoutThePlayLibraryEveryOperationAnswersZero) {
    const platform::RunFolder own("no-play-library");
    ModuleManager empty;
    empty.SetHostFolder(own.Path().string());
    // Three ways to have no library: a resolver whose folder holds none, a context with no
    // resolver bound, and no context at all.
    ComponentContext withResolver{};
    withResolver.ResolveFunction.bind(&empty, &ModuleManager::ResolveFunction);
    ComponentContext noResolver{};
    for (const ComponentContext* context :
         {&withResolver, &noResolver, static_cast<ComponentContext*>(nullptr)}) {
        // Here the array only serves as 16 readable bytes, more than the 2 * 2 * 3 = 12 of a 2 x 2
        // picture, so the 0 below is not owed to a short buffer.
        const int rect[4] = {0, 0, 10, 10};
        EXPECT_EQ(Ops::SetDisplayRegion(context, 1, Ops::kOwnWindowRegion, {0, 0, 10, 10}, 5, true), 0);
        EXPECT_EQ(Ops::SetDisplayRegion(context, 1, Ops::kSecondWindowRegion, {}, 0, false), 0);
        EXPECT_EQ(
            Ops::ConvertToBmpFile(context, reinterpret_cast<const char*>(rect), 16, 2, 2, "/srv/pages/x.bmp"),
            0);
        EXPECT_EQ(Ops::SetDemuxCallBack(context, 1, nullptr, nullptr), 0);
        // Nonzero start values show that a failed query leaves the caller's variables alone
        // instead of clearing them.
        int width = 7;
        int height = 9;
        EXPECT_EQ(Ops::QueryVideoSize(context, 1, &width, &height), 0);
        EXPECT_EQ(width, 7);
        EXPECT_EQ(height, 9);
        // The picture grabs answer 0 and write nothing.
        std::vector<char> bitmap(64, 'x');
        int written = 5;
        EXPECT_EQ(Avcore::Reel::GetPicBMPEx(context, 1, bitmap.data(), static_cast<int>(bitmap.size()), &written,
                                            4, 4, 0),
                  0);
        EXPECT_EQ(Avcore::Reel::GetPicBMP(context, 1, bitmap.data(), static_cast<int>(bitmap.size()), &written), 0);
        EXPECT_EQ(written, 5);
        EXPECT_EQ(bitmap[0], 'x');
        ReelcastApi::DecodedFrame frame{};
        EXPECT_EQ(Avcore::Reel::GetLastYUVFrame(context, 1, &frame), 0);
        EXPECT_EQ(Avcore::Reel::SetVisibleDecCallBack(context, 1, nullptr, nullptr), 0);
    }
}

// The structs are filled by field name and read back through the untyped pointers a callback
// receives, so a reader that disagrees with the layout fails here. A null description reads as 0.
TEST(PlayLibraryOpsTest, DemuxDescriptionsAreReadAtTheirOffsets) {
    ReelcastApi::DemuxFrameInfo frame{};
    frame.kind = 1;
    frame.encoding = 13;
    ReelcastApi::DemuxExtraInfo extra{};
    extra.partial = 4;
    EXPECT_EQ(Ops::DemuxFrameKind(&frame), 1);
    EXPECT_EQ(Ops::DemuxVideoEncoding(&frame), 13);
    EXPECT_EQ(Ops::DemuxExtraValue(&extra), 4);
    EXPECT_EQ(Ops::DemuxFrameKind(nullptr), 0);
    EXPECT_EQ(Ops::DemuxVideoEncoding(nullptr), 0);
    EXPECT_EQ(Ops::DemuxExtraValue(nullptr), 0);
}

// Every test starts and ends with a reset library, so ports, regions and callbacks of one test do
// not reach the next.
class PlayLibraryOpsLiveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        modules_.SetHostFolder(OutDir());
        context_.ResolveFunction.bind(&modules_, &ModuleManager::ResolveFunction);
        reset_ = Sim<ReelcastSim::ResetFn>("REEL_Sim_Reset");
        ASSERT_NE(reset_, nullptr);
        reset_();
    }
    void TearDown() override {
        // TearDown runs even when the assertion in SetUp failed, and then there is no reset
        // function to call.
        if (reset_ != nullptr) {
            reset_();
        }
    }

    // The cast is unchecked: Fn must match the signature of the export called `name`. Only SetUp
    // tests the result for null; the other callers call it at once.
    template <class Fn>
    Fn Sim(const char* name) {
        return reinterpret_cast<Fn>(modules_.ResolveFunction(Avcore::kPlayLibraryModule, name));
    }
    ReelcastSim::DisplayRegion RegionOf(int port, int region) {
        ReelcastSim::DisplayRegion out{};
        EXPECT_EQ(Sim<ReelcastSim::GetDisplayRegionFn>("REEL_Sim_GetDisplayRegion")(port, region, &out), 1);
        return out;
    }
    uint64_t FramesShown(int port) {
        // The state starts zeroed, so a query that writes nothing counts as 0 frames and a wait on
        // it simply goes on.
        ReelcastSim::PortState state{};
        Sim<ReelcastSim::GetPortStateFn>("REEL_Sim_GetPortState")(port, &state);
        return state.framesShown;
    }
    // Takes a free port, sets its mode and opens it without header bytes and with a 4 MiB buffer.
    // EXPECT is used because ASSERT cannot leave a function that returns a value.
    int OpenStreamPort() {
        int port = 0;
        EXPECT_EQ(Avcore::Reel::GetFreePort(&context_, &port), 1);
        EXPECT_EQ(Avcore::Reel::SetStreamOpenMode(&context_, port, ReelcastApi::kStreamModeFile), 1);
        EXPECT_EQ(Avcore::Reel::OpenStream(&context_, port, nullptr, 0, 4 * 1024 * 1024), 1);
        return port;
    }
    void Feed(int port, uint32_t sequence) {
        // The second argument rises by 40 a frame: 1000 for sequence 1, 1040 for sequence 2.
        // Decoded must use the same formula, or its expected picture comes from other bytes.
        const std::vector<uint8_t> frame = VideoFrame(sequence, 1000 + 40 * (sequence - 1));
        ASSERT_EQ(Avcore::Reel::InputData(&context_, port, reinterpret_cast<const char*>(frame.data()),
                                          static_cast<int>(frame.size())),
                  1);
    }
    // The port counts a frame as shown before it paints it: wait for the last pixel painted.
    static bool WaitForPixel(HWND window, int x, int y, const Streamformat::Rgb& want) {
        return WaitUntil([&] {
            // Each poll takes a new copy of the window, since an earlier copy would not show later
            // painting.
            return platform::Windows::rasterCopy(window).pixel(x, y) == platform::rgb(want.r, want.g, want.b);
        });
    }
    // Builds the expected picture by decoding the fed frame again, skipping the stream's own
    // header to reach the JPEG data.
    static Streamformat::Picture Decoded(uint32_t sequence) {
        const std::vector<uint8_t> frame = VideoFrame(sequence, 1000 + 40 * (sequence - 1));
        Streamformat::Picture picture;
        EXPECT_TRUE(Streamformat::JpegCodec::Decode(frame.data() + Streamformat::kFrameHeaderSize,
                                                    frame.size() - Streamformat::kFrameHeaderSize, picture));
        return picture;
    }

    // Declared before context_, which is bound to it, so it outlives the binding.
    ModuleManager modules_;
    ComponentContext context_{};
    ReelcastSim::ResetFn reset_ = nullptr;
};

TEST_F(PlayLibraryOpsLiveTest, OwnWindowShowsOnlyTheRegionScaledToFillIt) {
    TestWindow window(128, 96);
    ASSERT_NE(window.handle, nullptr);
    const int port = OpenStreamPort();
    // The lower right quarter of the 64 x 48 picture, over the whole 128 x 96 window.
    ASSERT_EQ(Ops::SetDisplayRegion(&context_, port, Ops::kOwnWindowRegion, {32, 24, 64, 48},
                                    window.AsPlayWindow(), true),
              1);
    const ReelcastSim::DisplayRegion recorded = RegionOf(port, Ops::kOwnWindowRegion);
    EXPECT_EQ(recorded.set, 1);
    EXPECT_EQ(std::vector<int>(std::begin(recorded.rect), std::end(recorded.rect)),
              (std::vector<int>{32, 24, 64, 48}));
    EXPECT_EQ(recorded.window, window.AsPlayWindow());
    EXPECT_EQ(recorded.enable, 1);

    Feed(port, 1);
    ASSERT_EQ(Avcore::Reel::Play(&context_, port, window.AsPlayWindow()), 1);
    const Streamformat::Picture expected = Decoded(1);
    // The region is 32 x 24 in a 128 x 96 window, a factor of 4. Window pixel (127, 95) therefore
    // shows picture pixel (32 + 31, 24 + 23) = (63, 47), the picture's last.
    ASSERT_TRUE(WaitForPixel(window.handle, 127, 95, expected.PixelAt(32 + 127 / 4, 24 + 95 / 4)));
    const platform::Raster raster = platform::Windows::rasterCopy(window.handle);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{64, 48}, std::pair{127, 95}, std::pair{10, 90}}) {
        const Streamformat::Rgb want = expected.PixelAt(32 + x / 4, 24 + y / 4);
        EXPECT_EQ(raster.pixel(x, y), platform::rgb(want.r, want.g, want.b)) << x << "," << y;
    }

    // Four zeros: the whole picture again, from the next frame on.
    ASSERT_EQ(Ops::SetDisplayRegion(&context_, port, Ops::kOwnWindowRegion, {}, window.AsPlayWindow(), true),
              1);
    Feed(port, 2);
    ASSERT_TRUE(WaitUntil([&] { return FramesShown(port) >= 2; }));
    // The shown count rises before the paint, so reaching 2 does not prove the pixels are there;
    // the port is stopped before the window is copied.
    ASSERT_EQ(Avcore::Reel::Stop(&context_, port), 1);
    const Streamformat::Picture whole = Decoded(2);
    const platform::Raster after = platform::Windows::rasterCopy(window.handle);
    for (auto [x, y] : {std::pair{10, 10}, std::pair{100, 20}, std::pair{20, 80}, std::pair{120, 90}}) {
        // The whole 64 x 48 picture now fills the window at a factor of 2: window pixel (100, 20)
        // shows picture pixel (50, 10).
        const Streamformat::Rgb want = whole.PixelAt(x / 2, y / 2);
        EXPECT_EQ(after.pixel(x, y), platform::rgb(want.r, want.g, want.b)) << x << "," << y;
    }
}

TEST_F(PlayLibraryOpsLiveTest, SecondWindowShowsThePictureWhileEnabled) {
    TestWindow own(64, 48);
    TestWindow second(32, 24);
    const int port = OpenStreamPort();
    // Region and second window are both 32 x 24, so pixels map one to one and (31, 23) is the last
    // one painted.
    ASSERT_EQ(Ops::SetDisplayRegion(&context_, port, Ops::kSecondWindowRegion, {0, 0, 32, 24},
                                    second.AsPlayWindow(), true),
              1);
    Feed(port, 1);
    ASSERT_EQ(Avcore::Reel::Play(&context_, port, own.AsPlayWindow()), 1);
    const Streamformat::Picture expected = Decoded(1);
    ASSERT_TRUE(WaitForPixel(second.handle, 31, 23, expected.PixelAt(31, 23)));
    const platform::Raster shown = platform::Windows::rasterCopy(second.handle);
    const Streamformat::Rgb want = expected.PixelAt(20, 20);
    EXPECT_EQ(shown.pixel(20, 20), platform::rgb(want.r, want.g, want.b));

    // Switched off as the region clipper does: zero rectangle, no window, false.
    ASSERT_EQ(Ops::SetDisplayRegion(&context_, port, Ops::kSecondWindowRegion, {}, 0, false), 1);
    const ReelcastSim::DisplayRegion off = RegionOf(port, Ops::kSecondWindowRegion);
    // Switching off is itself a recorded setting: the region stays set, with no window and enable
    // 0.
    EXPECT_EQ(off.set, 1);
    EXPECT_EQ(off.window, 0);
    EXPECT_EQ(off.enable, 0);
    ReelcastSim::PortState state{};
    Sim<ReelcastSim::GetPortStateFn>("REEL_Sim_GetPortState")(port, &state);
    EXPECT_EQ(state.secondWindow, 0);
    ASSERT_EQ(Avcore::Reel::Stop(&context_, port), 1);
}

TEST_F(PlayLibraryOpsLiveTest, DemuxCallbackAndVideoSizeComeFromTheStream) {
    const int port = OpenStreamPort();
    // Atomic, so the callback may run on another thread while the test polls.
    struct Seen {
        std::atomic<int> frames{0};
        std::atomic<int> kind{0};
        std::atomic<int> encoding{-1};
        std::atomic<int> extra{-1};
    } seen;
    // Captures nothing, so it converts to a plain function pointer; the test's state travels
    // through `user`.
    auto onFrame = [](int, const char*, int, const void* frameInfo, const void* extraInfo, void* user) {
        auto* s = static_cast<Seen*>(user);
        s->kind = Ops::DemuxFrameKind(frameInfo);
        s->encoding = Ops::DemuxVideoEncoding(frameInfo);
        s->extra = Ops::DemuxExtraValue(extraInfo);
        // Counted last: once the test sees a frame, the three values above are already stored.
        ++s->frames;
    };
    int width = 0;
    int height = 0;
    EXPECT_EQ(Ops::QueryVideoSize(&context_, port, &width, &height), 0) << "nothing decoded yet";
    ASSERT_EQ(Ops::SetDemuxCallBack(&context_, port, onFrame, &seen), 1);
    Feed(port, 1);
    ASSERT_EQ(Avcore::Reel::Play(&context_, port, 0), 1);
    // Waits for both, because the callback alone does not mean the picture is decoded, and the
    // size query below needs that.
    ASSERT_TRUE(WaitUntil([&] { return seen.frames >= 1 && FramesShown(port) >= 1; }));
    EXPECT_EQ(seen.kind, 1);
    EXPECT_EQ(seen.encoding, 2);
    EXPECT_EQ(seen.extra, 0);
    EXPECT_EQ(Ops::QueryVideoSize(&context_, port, &width, &height), 1);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);

    ASSERT_EQ(Ops::SetDemuxCallBack(&context_, port, nullptr, nullptr), 1);
    Feed(port, 2);
    // Frame 2 being shown proves it passed through the port, so a count still at 1 means the
    // callback was really removed.
    ASSERT_TRUE(WaitUntil([&] { return FramesShown(port) >= 2; }));
    ASSERT_EQ(Avcore::Reel::Stop(&context_, port), 1);
    EXPECT_EQ(seen.frames, 1) << "removed";
}

TEST_F(PlayLibraryOpsLiveTest, RawFrameBecomesABitmapFile) {
    const platform::RunFolder own("play-ops");
    const std::string path = own.File("nuc.bmp");
    // 4 x 2: the raw bytes first, then 128 for the colour planes, as the thermal picture source does.
    std::vector<char> buffer(4 * 2 * 3, static_cast<char>(128));
    for (int i = 0; i < 8; ++i) {
        // Reaches 7 * 30 = 210, which still fits in one byte.
        buffer[i] = static_cast<char>(i * 30);
    }
    ASSERT_EQ(
        Ops::ConvertToBmpFile(&context_, buffer.data(), static_cast<int>(buffer.size()), 4, 2, path.c_str()),
        1);
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // 54 bytes of BMP headers plus two rows of 4 pixels at 3 bytes; 12 is already a multiple of 4,
    // so rows need no padding.
    ASSERT_GE(bytes.size(), 54u + 2 * 12);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    // Two bytes cannot hold even the 8 raw values of a 4 x 2 picture. The separate path keeps this
    // call away from the first file.
    EXPECT_EQ(Ops::ConvertToBmpFile(&context_, buffer.data(), 2, 4, 2, (path + "2").c_str()), 0)
        << "too few bytes for the size";
}

}  // namespace
