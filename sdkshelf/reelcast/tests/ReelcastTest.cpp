/*
 * Calls the play library through its exported functions, found by name in the loaded file, and
 * checks what a caller can observe: return values, the last error, the call log, callbacks, window
 * pixels and written files. The usual path is to take a port, register callbacks, feed frames
 * built by VideoFrame, start the play, wait on a Sim_ counter or a probe, stop, and then compare.
 * Playback callbacks run beside the test, so each probe they fill through the user pointer is
 * guarded by a mutex or made of atomics. Sequence numbers set a frame's colours and time stamps
 * set its pace, so expected pixels and counts can be worked out from the arguments. State in the
 * library outlives a test, hence the Sim_Reset calls around them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <numeric>
#include <set>
#include <string>
#include <thread>

#include "interfaces/types/DewarpRecords.h"
#include "platform/DrawingContext.h"
#include "platform/RunFolder.h"
#include "platform/tests/LargestAllocation.h"
#include "platform/tests/SmallFolder.h"
#include "sdkshelf/reelcast/tests/ReelcastFixture.h"
#include "sdkshelf/streamformat/FisheyeLens.h"
#include "sdkshelf/streamformat/FrameCheck.h"
#include "sdkshelf/streamformat/FrameParser.h"
#include "sdkshelf/streamformat/OsdRecords.h"
#include "sdkshelf/streamformat/tests/WholeFrames.h"

namespace {

using namespace ReelcastTesting;
using StreamformatTesting::WholeFramesOf;
using namespace std::chrono_literals;

// ReelLibrary never closes its handle, and opening a file that is already loaded gives the same
// library again, so one test's ports and settings would still be there for the next. The reset at
// both ends gives each test of this fixture the same starting point.
class ReelcastTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running; without the library every lookup
        // in it would go through a null handle.
        ASSERT_TRUE(lib_.Loaded()) << dlerror();
        lib_.Get<ReelcastSim::ResetFn>("Sim_Reset")();
    }
    void TearDown() override { lib_.Get<ReelcastSim::ResetFn>("Sim_Reset")(); }

    // The open mode is set before the stream is opened. The checks are EXPECT because ASSERT can
    // only stand in a function that returns void; after a failure the caller still gets a port
    // number, and its own checks then fail as well. bufferBytes bounds what may be queued: once it
    // is full, InputData answers 0.
    int OpenStreamPort(int bufferBytes = 4 * 1024 * 1024, int mode = ReelcastApi::kStreamModeFile) {
        int port = 0;
        EXPECT_EQ(REEL(lib_, GetFreePort)(&port), 1);
        EXPECT_EQ(REEL(lib_, SetStreamOpenMode)(port, mode), 1);
        EXPECT_EQ(REEL(lib_, OpenStream)(port, nullptr, 0, bufferBytes), 1);
        return port;
    }
    // Hands back the library's own answer unchecked, since a refusal is the expected result in
    // some tests.
    int Feed(int port, const std::vector<uint8_t>& bytes) {
        return REEL(lib_, InputData)(port, reinterpret_cast<const char*>(bytes.data()),
                                     static_cast<int>(bytes.size()));
    }
    // Frames 1..count, 40 ms apart.
    void FeedFrames(int port, int count, int width = 64, int height = 48) {
        // Frame 1 is stamped 1000, frame 2 1040, frame 3 1080. Each call starts again at sequence
        // 1, and a count of 0 feeds nothing. A failed ASSERT leaves only this helper, not the test
        // that called it.
        for (int i = 1; i <= count; ++i) {
            ASSERT_EQ(Feed(port, VideoFrame(i, 1000 + 40 * (i - 1), width, height)), 1) << i;
        }
    }
    // Waits for at least this many frames, because more may be shown between two polls. The count
    // runs over the port's whole play, so a test that wants two more frames adds them to the
    // present count.
    bool WaitShown(int port, uint64_t frames) {
        return WaitUntil([&] { return lib_.State(port).framesShown >= frames; });
    }

    ReelLibrary lib_{"Sdkshelf/Reelcast.so", "MEDIA_"};
    const platform::RunFolder own_{"reelcast-test"};
    // Must stay declared after own_: members are initialised in the order of declaration, and this
    // path is read from own_.
    const std::string dir_ = own_.Path().string();
};

// Asking until the library refuses takes every port it will hand out, so the set is complete and a
// fixed port could not hide behind an early end of the loop.
TEST_F(ReelcastTest, FreePortsNeverIncludeTheFixedPorts) {
    std::set<int> ports;
    int port = 0;
    while (REEL(lib_, GetFreePort)(&port) == 1) {
        ports.insert(port);
    }
    EXPECT_EQ(ports.count(ReelcastApi::kTalkbackPort), 0u);
    EXPECT_EQ(ports.count(ReelcastApi::kWatermarkPort), 0u);
    // The lowest port is 1 and the count falls two short of kMaxPort, which matches the numbers 1
    // to kMaxPort with the talkback and watermark ports left out.
    EXPECT_EQ(ports.size(), static_cast<size_t>(ReelcastApi::kMaxPort - 2));
    EXPECT_EQ(*ports.begin(), 1);
    // With everything else taken, port 5 is the only one free, so the next request has to return
    // exactly it.
    EXPECT_EQ(REEL(lib_, ReleasePort)(5), 1);
    EXPECT_EQ(REEL(lib_, GetFreePort)(&port), 1);
    EXPECT_EQ(port, 5);
    EXPECT_EQ(REEL(lib_, OpenStream)(ReelcastApi::kTalkbackPort, nullptr, 0, 102400), 1)
        << "used without asking";
}

TEST_F(ReelcastTest, UnknownPortsAndInjectedFailuresAnswerZeroWithTheirCode) {
    EXPECT_EQ(REEL(lib_, Play)(600, 0), 0);
    EXPECT_EQ(REEL(lib_, GetLastErrorEx)(), ReelcastApi::kErrorBadPort);
    // The failure is named by the function without the MEDIA_ prefix, the same form the call log
    // uses. The 77 is just a value to recognise: it must come back from GetLastErrorEx unchanged,
    // once, and the call after it succeeds again.
    lib_.Get<ReelcastSim::InjectFailureFn>("Sim_InjectFailure")("REEL_GetFreePort", 77);
    int port = 0;
    EXPECT_EQ(REEL(lib_, GetFreePort)(&port), 0);
    EXPECT_EQ(REEL(lib_, GetLastErrorEx)(), 77);
    EXPECT_EQ(REEL(lib_, GetFreePort)(&port), 1) << "one failure per injection";
    // Both refused calls must be in the log too, so a call is logged whatever it answers.
    const std::string log = lib_.CallLog();
    EXPECT_NE(log.find("REEL_Play(600,0)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("REEL_GetFreePort("), std::string::npos) << log;
}

// The port is never played, so nothing takes data out of the 64 KiB buffer and the feeding loop is
// bound to be refused at some point.
TEST_F(ReelcastTest, FullSourceBufferRefusesDataAndReportsWhatIsQueued) {
    const int port = OpenStreamPort(64 * 1024);
    const std::vector<uint8_t> frame = VideoFrame(1, 0);
    int taken = 0;
    while (Feed(port, frame) == 1) {
        ++taken;
        // Ends the loop if the library never refuses, instead of letting the test run on for ever.
        ASSERT_LT(taken, 10000);
    }
    // Read straight after the refused InputData, before another call can set an error of its own.
    EXPECT_EQ(REEL(lib_, GetLastErrorEx)(), ReelcastApi::kErrorBufferFull);
    const std::string log = lib_.CallLog();
    EXPECT_NE(log.find("REEL_InputData(" + std::to_string(port) + ",0x"), std::string::npos)
        << "data is logged by its address, not read as text";
    // Only accepted frames count: the refused one must leave no part of itself behind, so the
    // total is an exact multiple of the frame size.
    EXPECT_EQ(REEL(lib_, GetBufferValue)(port, ReelcastApi::kBufferSourceBytes),
              static_cast<int>(taken * frame.size()));
    // A partial frame counts as queued too; a reset empties the buffer.
    EXPECT_EQ(REEL(lib_, ResetSourceBuffer)(port), 1);
    EXPECT_EQ(Feed(port, std::vector<uint8_t>(frame.begin(), frame.begin() + 30)), 1);
    EXPECT_EQ(REEL(lib_, GetBufferValue)(port, ReelcastApi::kBufferSourceBytes), 30);
    EXPECT_EQ(REEL(lib_, GetBufferValue)(port, ReelcastApi::kBufferDecodedFrames), 0);
}

// Before the first decoded frame both queries answer 0; after three frames of 80 x 60 the same
// queries describe the latest one. The 24-byte buffer serves both kinds of query and is copied
// into typed variables with memcpy, which needs no alignment of the char array.
TEST_F(ReelcastTest, DecodedFrameGivesTimeSizeAndDrainsTheBuffer) {
    const int port = OpenStreamPort();
    char buffer[24] = {};
    int returned = 0;
    EXPECT_EQ(REEL(lib_, QueryInfo)(port, ReelcastApi::kQueryFrameTime, buffer, 24, &returned), 0)
        << "no frame decoded yet";
    int width = 0;
    int height = 0;
    EXPECT_EQ(REEL(lib_, GetPictureSize)(port, &width, &height), 0);
    FeedFrames(port, 3, 80, 60);
    ASSERT_EQ(REEL(lib_, Play)(port, 0), 1);
    ASSERT_TRUE(WaitShown(port, 3));
    ASSERT_EQ(REEL(lib_, QueryInfo)(port, ReelcastApi::kQueryFrameTime, buffer, 24, &returned), 1);
    ReelcastApi::FrameTime time{};
    std::memcpy(&time, buffer, sizeof(time));
    EXPECT_EQ(returned, 24);
    EXPECT_EQ(time.year, 2026);
    EXPECT_EQ(time.month, 12);
    EXPECT_EQ(time.day, 17);
    // VideoFrame derives the second from the stamp: frame 3 has 1000 + 40 * 2 = 1080 ms, and 1080
    // / 1000 % 60 is 1.
    EXPECT_EQ(time.second, 1);
    ASSERT_EQ(REEL(lib_, QueryInfo)(port, ReelcastApi::kQueryPictureSize, buffer, 24, &returned), 1);
    int32_t size[2];
    std::memcpy(size, buffer, sizeof(size));
    EXPECT_EQ(size[0], 80);
    EXPECT_EQ(size[1], 60);
    EXPECT_EQ(REEL(lib_, GetPictureSize)(port, &width, &height), 1);
    EXPECT_EQ(width, 80);
    EXPECT_EQ(height, 60);
    // Once the last frame is shown, neither undecoded bytes nor decoded frames may be left
    // waiting.
    EXPECT_EQ(REEL(lib_, GetBufferValue)(port, ReelcastApi::kBufferSourceBytes) +
                  REEL(lib_, GetBufferValue)(port, ReelcastApi::kBufferDecodedFrames),
              0);
    EXPECT_EQ(REEL(lib_, GetCurrentFrameRate)(port), 25);
}

TEST_F(ReelcastTest, DamagedPictureIsCountedNotShown) {
    const int port = OpenStreamPort();
    std::vector<uint8_t> bad = VideoFrame(1, 1000);
    // The frame header and the first two bytes of the JPEG stay as they were, so the frame is
    // still taken in and fails only when its picture is decoded.
    std::fill(bad.begin() + Streamformat::kFrameHeaderSize + 2, bad.end(), 0x11);
    ASSERT_EQ(Feed(port, bad), 1);
    FeedFrames(port, 1);
    ASSERT_EQ(REEL(lib_, Play)(port, 0), 1);
    // The good frame was fed behind the damaged one, so once it is shown the damaged one has been
    // dealt with and its failure is already counted.
    ASSERT_TRUE(WaitShown(port, 1));
    EXPECT_EQ(lib_.State(port).decodeFailures, 1u);
}

// A frame whose picture disagrees with its frame header is dropped before it is decoded: the one the
// stream fuzz driver stopped on (8 x 8 in its header, its JPEG claiming 64,779 x 22,019) and one
// whose whole 64 x 48 picture comes under an 80 x 60 header. The port goes on with the next frame.
TEST_F(ReelcastTest, AFrameWhosePictureDisagreesWithItsHeaderIsDropped) {
    const int port = OpenStreamPort();
    std::vector<uint8_t> claiming = PictureTesting::ClaimingStreamFrame();
    ASSERT_FALSE(claiming.empty());
    Streamformat::Frame frame;
    ASSERT_TRUE(Streamformat::FrameParser::ParseOne(claiming.data(), claiming.size(), frame));
    // Renumbered and restamped to fit between frame 1 at 1000 ms and frame 3 at 1080 ms, so that
    // its place in the stream gives no other reason to drop it. Changing the header means writing
    // the frame anew.
    frame.header.sequence = 2;
    frame.header.timestampMs = 1040;
    claiming = Streamformat::FrameWriter::Write(frame.header, frame.payload);
    const std::vector<uint8_t> whole = VideoFrame(3, 1080);
    ASSERT_TRUE(Streamformat::FrameParser::ParseOne(whole.data(), whole.size(), frame));
    // Only the header's size changes. The payload is still the whole 64 x 48 picture, which would
    // decode without trouble, so it is the disagreement alone that must get this frame dropped.
    frame.header.width = 80;
    frame.header.height = 60;
    const std::vector<uint8_t> misnamed = Streamformat::FrameWriter::Write(frame.header, frame.payload);

    ASSERT_EQ(Feed(port, VideoFrame(1, 1000)), 1);
    ASSERT_EQ(Feed(port, claiming), 1);
    ASSERT_EQ(Feed(port, misnamed), 1);
    ASSERT_EQ(Feed(port, VideoFrame(4, 1120)), 1);
    ASSERT_EQ(REEL(lib_, Play)(port, 0), 1);
    // Only frames 1 and 4 can be shown, so the second one shown is frame 4, and both bad frames
    // before it have been counted by then.
    ASSERT_TRUE(WaitShown(port, 2));
    // There is room for four numbers although two are expected, so a bad frame that was shown
    // after all would appear in the returned count.
    std::vector<uint32_t> shown(4);
    EXPECT_EQ(lib_.Get<ReelcastSim::GetShownFramesFn>("Sim_GetShownFrames")(port, shown.data(), 4), 2);
    EXPECT_EQ(shown[0], 1u);
    EXPECT_EQ(shown[1], 4u);
    EXPECT_EQ(lib_.State(port).decodeFailures, 2u);
}

TEST_F(ReelcastTest, PlayDrawsScaledFramesIntoTheWindowAndTheDrawCallbackDrawsOver) {
    // Twice the 64 x 48 picture in each direction, so every picture pixel covers two by two window
    // pixels and the expected colour at x, y is the one at x / 2, y / 2.
    TestWindow window(128, 96);
    ASSERT_NE(window.handle, nullptr);
    const int port = OpenStreamPort();
    struct Drawn {
        std::atomic<int> calls{0};
    } drawn;
    // The lambda captures nothing, since only then does it convert to the plain function pointer
    // the library takes; what it has to reach comes in through the user pointer.
    auto onDraw = [](int, void* deviceContext, void* user) {
        auto* context = platform::DrawingContext::fromHandle(static_cast<HDC>(deviceContext));
        context->fillRect(platform::Rect{0, 0, 4, 4}, platform::Brush{false, platform::rgb(1, 2, 3)});
        ++static_cast<Drawn*>(user)->calls;
    };
    ASSERT_EQ(REEL(lib_, RigisterDrawFun)(port, onDraw, &drawn), 1);
    FeedFrames(port, 2);
    ASSERT_EQ(REEL(lib_, Play)(port, window.AsPlayWindow()), 1);
    ASSERT_TRUE(WaitShown(port, 2));
    // The stop comes before the counter and the window are read, so no frame is being drawn while
    // they are compared.
    ASSERT_EQ(REEL(lib_, Stop)(port), 1);
    EXPECT_EQ(drawn.calls, 2);

    Streamformat::Picture expected;
    // The same arguments FeedFrames used for its second frame give the same JPEG. Decoding it here
    // puts the loss of the compression on both sides, which is why the pixels below can be
    // compared exactly.
    const std::vector<uint8_t> last = VideoFrame(2, 1040);
    ASSERT_TRUE(Streamformat::JpegCodec::Decode(last.data() + Streamformat::kFrameHeaderSize,
                                                last.size() - Streamformat::kFrameHeaderSize, expected));
    const platform::Raster raster = platform::Windows::rasterCopy(window.handle);
    // One point in each quarter, all outside the 4 x 4 corner the callback paints. For example,
    // window pixel 100, 20 must hold picture pixel 50, 10.
    for (auto [x, y] : {std::pair{10, 10}, std::pair{100, 20}, std::pair{20, 80}, std::pair{120, 90}}) {
        const Streamformat::Rgb want = expected.PixelAt(x / 2, y / 2);
        EXPECT_EQ(raster.pixel(x, y), platform::rgb(want.r, want.g, want.b)) << x << "," << y;
    }
    EXPECT_EQ(raster.pixel(1, 1), platform::rgb(1, 2, 3)) << "the overlay lies over the video";
}

// A grab of the current frame at the size asked: a 54-byte header, then bottom-up rows of blue,
// green and red padded to 4 bytes; a buffer one byte short is refused.
TEST_F(ReelcastTest, BitmapGrabsAtTheAskedSizeHoldTheFrameBottomRowFirst) {
    constexpr int kWidth = 352;
    constexpr int kHeight = 288;
    const int port = OpenStreamPort();
    ASSERT_EQ(Feed(port, VideoFrame(1, 1000, kWidth, kHeight)), 1);
    ASSERT_EQ(REEL(lib_, Play)(port, 0), 1);
    ASSERT_TRUE(WaitShown(port, 1));

    ReelcastApi::PictureInfo info{};
    int returned = 0;
    ASSERT_EQ(REEL(lib_, QueryInfo)(port, ReelcastApi::kQueryPictureSize, reinterpret_cast<char*>(&info),
                                    sizeof(info), &returned),
              1);
    EXPECT_EQ(returned, 24);
    EXPECT_EQ(info.width, kWidth);
    EXPECT_EQ(info.height, kHeight);
    // The same query with room for only 8 bytes is refused whole, not answered with a shortened
    // record.
    EXPECT_EQ(REEL(lib_, QueryInfo)(port, ReelcastApi::kQueryPictureSize, reinterpret_cast<char*>(&info), 8,
                                    &returned),
              0)
        << "the record is 24 bytes";

    Streamformat::Picture expected;
    // Frame 1 was painted with shade 1 * 7 and encoded at quality 90, so this is the same JPEG the
    // port was fed, and the grabbed pixels must equal its decoded ones.
    const std::vector<uint8_t> jpeg = Streamformat::JpegCodec::Encode(QuarterPicture(kWidth, kHeight, 7), 90);
    ASSERT_TRUE(Streamformat::JpegCodec::Decode(jpeg.data(), jpeg.size(), expected));

    struct Case {
        int width;
        int height;
        int rowBytes;
    };
    // A row of 352 pixels takes 1056 bytes, already a multiple of 4. A row of 350 takes 1050 and
    // is padded to 1052, so the second case tells a padded size from an unpadded one.
    for (const Case c : {Case{kWidth, kHeight, kWidth * 3}, Case{350, 100, 1052}}) {
        const int size = 54 + c.rowBytes * c.height;
        std::vector<char> buffer(static_cast<size_t>(size));
        int written = 0;
        EXPECT_EQ(REEL(lib_, GetPicBMPEx)(port, buffer.data(), size - 1, &written, c.width, c.height, 1), 0)
            << c.width;
        // Offers the size without padding. For width 352 that is the full size and the grab
        // succeeds; for 350 x 100 it is 105,054 bytes where 105,254 are needed, and the grab is
        // refused.
        EXPECT_EQ(REEL(lib_, GetPicBMPEx)(port, buffer.data(), 54 + c.width * 3 * c.height, &written, c.width,
                                          c.height, 1),
                  c.rowBytes == c.width * 3 ? 1 : 0)
            << "rows are padded to 4 bytes";
        ASSERT_EQ(REEL(lib_, GetPicBMPEx)(port, buffer.data(), size, &written, c.width, c.height, 1), 1);
        EXPECT_EQ(written, size);
        EXPECT_EQ(buffer[0], 'B');
        int32_t header[2];
        // In a bitmap file the width and height are 32-bit values at offset 18, behind the 14-byte
        // file header and the 4-byte size field of the information header.
        std::memcpy(header, buffer.data() + 18, sizeof(header));
        EXPECT_EQ(header[0], c.width);
        EXPECT_EQ(header[1], c.height) << "positive: bottom-up";
        // Pixels are compared only for the unscaled grab; how the 350 x 100 picture is resampled
        // is left open.
        if (c.width != kWidth) {
            continue;
        }
        for (int x = 0; x < kWidth; x += 7) {
            const Streamformat::Rgb bottom = expected.PixelAt(x, kHeight - 1);
            // The first row stored behind the 54-byte header is the picture's last row, so column
            // x of it is compared with kHeight - 1, blue first.
            const auto* pixel = reinterpret_cast<const uint8_t*>(buffer.data()) + 54 + x * 3;
            ASSERT_EQ((std::vector<int>{pixel[0], pixel[1], pixel[2]}),
                      (std::vector<int>{bottom.b, bottom.g, bottom.r}))
                << "column " << x;
        }
    }
}

// Analysis data comes with the key of the frame it belongs to, which kind 4 gives for the frame
// being drawn; kind 2 is the stamp interval.
TEST_F(ReelcastTest, AnalysisDataCarriesItsFrameKeyAsKindFourGivesIt) {
    // The analysis and draw callbacks share this probe. It carries the library and the port as
    // well, because a callback without captures has no other way to the library it queries.
    struct Probe {
        std::mutex mutex;
        std::vector<std::pair<long, long>> packets;  // type, key
        std::vector<int32_t> drawnKeys;
        ReelLibrary* lib = nullptr;
        int port = 0;
    } probe;
    const int port = OpenStreamPort();
    probe.lib = &lib_;
    probe.port = port;
    auto onAnalysis = [](char*, long type, long, long key, void*, void* user) {
        auto* p = static_cast<Probe*>(user);
        std::lock_guard<std::mutex> lock(p->mutex);
        p->packets.emplace_back(type, key);
    };
    // Queries the port from inside its own draw callback, so the library has to answer such a call
    // without waiting for the callback to end. The probe's mutex is taken only afterwards and is
    // never held over a call into the library.
    auto onDraw = [](int port, void*, void* user) {
        auto* p = static_cast<Probe*>(user);
        int32_t key = 0;
        int returned = 0;
        REEL(*p->lib, QueryInfo)
        (port, ReelcastApi::kQueryFrameStamp, reinterpret_cast<char*>(&key), 4, &returned);
        std::lock_guard<std::mutex> lock(p->mutex);
        p->drawnKeys.push_back(key);
    };
    ASSERT_EQ(REEL(lib_, SetIVSCallBack)(port, onAnalysis, &probe), 1);
    ASSERT_EQ(REEL(lib_, RigisterDrawFun)(port, onDraw, &probe), 1);
    Streamformat::FrameHeader header{};
    // Not a picture but a data frame. It carries the stamp of video frame 1 and is fed right
    // behind it, so the key handed to the callback must be 1000, the key kind 4 gives while that
    // frame is drawn; streamType comes out as the type, 16.
    header.kind = Streamformat::kFrameAnalysis;
    header.streamType = 16;
    header.timestampMs = 1000;
    ASSERT_EQ(Feed(port, VideoFrame(1, 1000)), 1);
    ASSERT_EQ(Feed(port, Streamformat::FrameWriter::Write(header, {40, 0, 0, 0})), 1);
    ASSERT_EQ(Feed(port, VideoFrame(2, 1040)), 1);
    TestWindow window(64, 48);
    ASSERT_EQ(REEL(lib_, Play)(port, window.AsPlayWindow()), 1);
    ASSERT_TRUE(WaitShown(port, 2));
    ASSERT_EQ(REEL(lib_, Stop)(port), 1);
    std::lock_guard<std::mutex> lock(probe.mutex);
    EXPECT_EQ(probe.packets, (std::vector<std::pair<long, long>>{{16, 1000}}));
    EXPECT_EQ(probe.drawnKeys, (std::vector<int32_t>{1000, 1040}));
    int32_t interval = 0;
    int returned = 0;
    ASSERT_EQ(REEL(lib_, QueryInfo)(port, ReelcastApi::kQueryStampInterval,
                                    reinterpret_cast<char*>(&interval), 4, &returned),
              1);
    // The two stamps fed were 1000 and 1040. The query is made after the stop, so the interval has
    // to outlive the play.
    EXPECT_EQ(interval, 40);
}

// Planar frames reach the visible-decode callback luma first; removing it returns only once a
// call in progress has ended.
TEST_F(ReelcastTest, VisibleDecodeGivesLumaFirstAndItsRemovalWaitsForTheCallInFlight) {
    // The callback sets inside first and clears it last, with calls raised in between, so a false
    // inside after the removal means the whole body has run and not just its start.
    struct Probe {
        std::atomic<bool> inside{false};
        std::atomic<int> calls{0};
        std::mutex mutex;
        ReelcastApi::FrameInfo info{};
        int size = 0;
        int darkLuma = -1;
        int brightLuma = -1;
    } probe;
    auto onFrame = [](int, const char* data, int size, const ReelcastApi::FrameInfo* info, void* user, int) {
        auto* p = static_cast<Probe*>(user);
        p->inside = true;
        {
            std::lock_guard<std::mutex> lock(p->mutex);
            p->info = *info;
            p->size = size;
            const auto* bytes = reinterpret_cast<const uint8_t*>(data);
            p->darkLuma = bytes[0];                                 // the top-left quarter: dark blue
            // The luma plane holds one byte a pixel, row by row, so its last byte belongs to the
            // bottom-right pixel; the chroma planes come after it.
            p->brightLuma = bytes[info->width * info->height - 1];  // the bottom-right quarter: white
        }
        // Holds the callback open long enough for the removal below to arrive while it is still
        // running.
        std::this_thread::sleep_for(30ms);
        ++p->calls;
        p->inside = false;
    };
    const int port = OpenStreamPort();
    ASSERT_EQ(REEL(lib_, SetVisibleDecCallBack)(port, onFrame, &probe), 1);
    FeedFrames(port, 50, 64, 48);
    ASSERT_EQ(REEL(lib_, Play)(port, 0), 1);
    // The removal is timed to fall into a running callback; made at an idle moment it would have
    // nothing to wait for and would prove nothing.
    ASSERT_TRUE(WaitUntil([&] { return probe.inside.load(); }));
    ASSERT_EQ(REEL(lib_, SetVisibleDecCallBack)(port, nullptr, nullptr), 1);
    EXPECT_FALSE(probe.inside) << "the removal returned while the callback ran";
    const int calls = probe.calls;
    // Two more frames have to be shown after the removal; without them an unchanged call count
    // could simply mean that nothing was played.
    ASSERT_TRUE(WaitShown(port, lib_.State(port).framesShown + 2));
    EXPECT_EQ(probe.calls, calls) << "none after the removal";
    ASSERT_EQ(REEL(lib_, Stop)(port), 1);
    std::lock_guard<std::mutex> lock(probe.mutex);
    EXPECT_EQ(probe.info.type, 3);
    EXPECT_EQ(probe.info.width, 64);
    EXPECT_EQ(probe.info.height, 48);
    // A full luma plane and two chroma planes of a quarter of its size each: 3072 + 768 + 768 =
    // 4608 bytes.
    EXPECT_EQ(probe.size, 64 * 48 * 3 / 2);
    // The limits are wide on purpose. The top-left colour of red 7, green 40 and blue 200 has a
    // luma near 50, and the bottom-right grey of 240 lies well above 200, so swapped planes or
    // rows would show while rounding would not.
    EXPECT_LT(probe.darkLuma, 100);
    EXPECT_GT(probe.brightLuma, 200);
}

TEST_F(ReelcastTest, StopWaitsForTheCallbackInFlightAndNoneComesAfter) {
    const int port = OpenStreamPort();
    struct Probe {
        std::atomic<bool> inside{false};
        std::atomic<int> calls{0};
    } probe;
    auto onDecoded = [](int, const ReelcastApi::DecodeInfo*, void* user, int) {
        auto* p = static_cast<Probe*>(user);
        p->inside = true;
        std::this_thread::sleep_for(30ms);
        ++p->calls;
        p->inside = false;
    };
    ASSERT_EQ(REEL(lib_, SetDecInfoCallBack)(port, onDecoded, &probe), 1);
    // At 40 ms apart, 50 frames last about two seconds, so there are plenty left to play when the
    // stop comes and silence after it cannot be put down to an empty buffer.
    FeedFrames(port, 50);
    ASSERT_EQ(REEL(lib_, Play)(port, 0), 1);
    ASSERT_TRUE(WaitUntil([&] { return probe.inside.load(); }));
    ASSERT_EQ(REEL(lib_, Stop)(port), 1);
    EXPECT_FALSE(probe.inside);
    // Taken once Stop has returned and compared after the stream is closed, so a callback that
    // came late in either call would be noticed.
    const int calls = probe.calls;
    ASSERT_EQ(REEL(lib_, CloseStream)(port), 1);
    EXPECT_EQ(probe.calls, calls);
}

// Frames due back to back keep the decode thread from ever idling: a removal still waits for the
// frame in progress only. The removal waits while frame 6 is held in its callback; frame 6 is let
// go and frame 7 held in turn, and the removal must end while frame 7 is held (the thread used to
// take the gate again at once, and the removal then waited behind every frame after it). Frame 7
// and those after it do not call the removed callback.
TEST_F(ReelcastTest, RemovalWaitsForTheFrameInProgressOnlyWhileFramesComeBackToBack) {
    const int port = OpenStreamPort();
    struct Probe {
        std::mutex mutex;
        std::condition_variable changed;
        int entered = 0;  // callbacks begun
        int allowed = 5;  // callbacks let through; the one after waits
    } probe;
    // Acts as a gate: each call takes the next number and waits until that number is allowed, so
    // the first five frames pass and the sixth is held. The wait gives up the mutex, which lets
    // the test read entered and raise allowed meanwhile.
    auto onFrame = [](int, const char*, int, const ReelcastApi::FrameInfo*, void* user, int) {
        auto* p = static_cast<Probe*>(user);
        std::unique_lock<std::mutex> lock(p->mutex);
        const int frame = ++p->entered;
        p->changed.notify_all();
        p->changed.wait(lock, [&] { return frame <= p->allowed; });
    };
    std::atomic<int> decodedCalls{0};  // each frame's, before its visible-decode callback
    // The leading plus turns the lambda into a plain function pointer at once, so onDecoded has
    // the callback's type and not that of a closure.
    const auto onDecoded = +[](int, const ReelcastApi::DecodeInfo*, void* user, int) {
        ++*static_cast<std::atomic<int>*>(user);
    };
    ASSERT_EQ(REEL(lib_, SetVisibleDecCallBack)(port, onFrame, &probe), 1);
    ASSERT_EQ(REEL(lib_, SetDecInfoCallBack)(port, onDecoded, &decodedCalls), 1);
    for (int i = 1; i <= 50; ++i) {
        ASSERT_EQ(Feed(port, VideoFrame(i, 1000)), 1) << "one stamp for all: each is due at once";
    }
    // Changes the limit under the same mutex the callback waits with, so the wake-up cannot fall
    // between its check and its wait and be lost.
    const auto letThrough = [&](int allowed) {
        std::lock_guard<std::mutex> lock(probe.mutex);
        probe.allowed = allowed;
        probe.changed.notify_all();
    };
    const auto entered = [&] {
        std::lock_guard<std::mutex> lock(probe.mutex);
        return probe.entered;
    };
    ASSERT_EQ(REEL(lib_, Play)(port, 0), 1);
    // With five allowed, entered reaches 6 and stays there: five frames are done and the sixth is
    // held, its decode information already delivered.
    ASSERT_TRUE(WaitUntil([&] { return entered() == 6; }));
    std::atomic<bool> removed{false};
    // Runs on a thread of its own because the call cannot return while frame 6 is held, and it is
    // this test that has to let that frame go.
    std::thread removal([&] {
        EXPECT_EQ(REEL(lib_, SetDecInfoCallBack)(port, nullptr, nullptr), 1);
        removed = true;
    });
    // Frame 6 is let go only after the library reports a waiting removal. Released earlier, the
    // frame could end before the removal had begun, and the order under test would not occur.
    ASSERT_TRUE(WaitUntil([&] { return lib_.State(port).waitingClears == 1; }))
        << "the removal waits for frame 6";
    EXPECT_FALSE(removed);
    letThrough(6);
    // An EXPECT, so that after a failure the test still opens the gate and joins the thread; a
    // thread object destroyed before it is joined ends the process.
    EXPECT_TRUE(WaitUntil([&] { return removed.load(); })) << "the removal waited past the frame in progress";
    letThrough(1000);
    removal.join();
    // With twelve callbacks begun, frames 7 to 11 have passed through completely, so the
    // decode-information count of 6 is checked against frames that really came after the removal.
    ASSERT_TRUE(WaitUntil([&] { return entered() >= 12; }));
    EXPECT_EQ(decodedCalls, 6) << "a frame after the removal called the removed callback";
    ASSERT_EQ(REEL(lib_, Stop)(port), 1);
}

// What the demultiplexer and decode-information callbacks were given, copied while they ran.
struct OsdProbe {
    std::mutex mutex;
    std::vector<int> encodings;                     // of video frames
    std::vector<std::vector<std::string>> blocks;   // texts of type-13 records
    std::vector<std::pair<int, int>> otherRecords;  // type and length of the rest, pictures aside
    int pictures = 0;

    static void OnDemux(int, const char*, int, const void* frame, const void*, void* user) {
        auto* probe = static_cast<OsdProbe*>(user);
        const auto* info = static_cast<const ReelcastApi::DemuxFrameInfo*>(frame);
        std::lock_guard<std::mutex> lock(probe->mutex);
        // Analysis, text and other frames pass through the same callback; only kind 1 adds an
        // encoding, which keeps the list to one entry for each video frame.
        if (info->kind == 1) {
            probe->encodings.push_back(info->encoding);
        }
    }
    static void OnDecodeInfo(int, const ReelcastApi::DecodeInfo* info, void* user, int) {
        auto* probe = static_cast<OsdProbe*>(user);
        std::lock_guard<std::mutex> lock(probe->mutex);
        if (info->type == ReelcastApi::kDecodeInfoPicture) {
            ++probe->pictures;
            return;
        }
        if (info->type != ReelcastApi::kDecodeInfoOsdTexts) {
            probe->otherRecords.emplace_back(info->type, info->length);
            return;
        }
        // On a wrong length this leaves the callback before the data is read as a text block, and
        // the missing entry in blocks makes the test fail as well.
        ASSERT_EQ(info->length, static_cast<int>(sizeof(ReelcastApi::OsdTextBlock)));
        const auto* block = reinterpret_cast<const ReelcastApi::OsdTextBlock*>(info->data);
        std::vector<std::string> texts;
        for (int i = 0; i < block->count; ++i) {
            // Each record is flattened to "x,y,size:text", so a whole block can be compared as
            // strings; a text at 100, 200 in size 24 becomes "100,200,24:" and its words.
            texts.push_back(std::to_string(block->records[i].x) + "," + std::to_string(block->records[i].y) +
                            "," + std::to_string(block->records[i].fontSize) + ":" + block->records[i].text);
        }
        probe->blocks.push_back(texts);
    }
};

// streamType carries the record type, which the decode-information callback then receives as
// info->type: 13 for texts, another number for a record handed on as raw bytes.
std::vector<uint8_t> OsdFrame(uint32_t sequence, uint64_t stampMs, uint16_t type,
                              const std::vector<uint8_t>& payload) {
    Streamformat::FrameHeader header{};
    header.kind = Streamformat::kFrameOsd;
    header.sequence = sequence;
    header.streamType = type;
    header.timestampMs = stampMs;
    return Streamformat::FrameWriter::Write(header, payload);
}

TEST_F(ReelcastTest, OnScreenTextsOfTheStreamComeAsDecodeInformation) {
    const int port = OpenStreamPort();
    OsdProbe probe;
    ASSERT_EQ(REEL(lib_, SetDemuxCallBack)(port, &OsdProbe::OnDemux, &probe), 1);
    ASSERT_EQ(REEL(lib_, SetDecInfoCallBack)(port, &OsdProbe::OnDecodeInfo, &probe), 1);
    std::vector<uint8_t> video = VideoFrame(1, 1000);
    Streamformat::FrameHeader header{};
    // The header is taken out of a finished frame, given its encoding and joined again with the
    // same payload. Writing the frame anew lets FrameWriter build it from the changed header.
    std::memcpy(&header, video.data(), sizeof(header));
    Streamformat::SetVideoEncoding(header, 13);
    video = Streamformat::FrameWriter::Write(
        header, std::vector<uint8_t>(video.begin() + sizeof(header), video.end()));
    ASSERT_EQ(Feed(port, video), 1);
    // 30 texts: the block holds 23.
    std::vector<Streamformat::OsdText> texts(30, Streamformat::OsdText{0, 12, 5, 6, "t"});
    texts[0] = Streamformat::OsdText{1, 24, 100, 200, "Gate\nNorth"};
    ASSERT_EQ(Feed(port, OsdFrame(1, 1000, 13, Streamformat::WriteOsdTexts(texts))), 1);
    ASSERT_EQ(Feed(port, OsdFrame(1, 1000, 13, {1, 2, 3})), 1);  // damaged: nothing handed on
    // A record of another type goes through with its full length of 176,056 bytes, where the texts
    // above are converted into a block of fixed size.
    ASSERT_EQ(Feed(port, OsdFrame(1, 1000, 1, std::vector<uint8_t>(176056, 0))), 1);
    ASSERT_EQ(Feed(port, VideoFrame(2, 1040)), 1);
    ASSERT_EQ(REEL(lib_, Play)(port, 0), 1);
    ASSERT_TRUE(WaitShown(port, 2));
    ASSERT_EQ(REEL(lib_, Stop)(port), 1);
    std::lock_guard<std::mutex> lock(probe.mutex);
    // The first frame reports the 13 set above; the second comes from VideoFrame, which sets no
    // encoding, and is reported as 2.
    EXPECT_EQ(probe.encodings, (std::vector<int>{13, 2}));
    EXPECT_EQ(probe.pictures, 2);
    // Two type-13 frames went in and one block came out: the 3-byte payload gives no block at all,
    // not an empty one.
    ASSERT_EQ(probe.blocks.size(), 1u);
    ASSERT_EQ(probe.blocks[0].size(), 23u);
    EXPECT_EQ(probe.blocks[0][0], "100,200,24:Gate\nNorth");
    // Index 22 is the last place in a block of 23, so the seven texts beyond it were dropped and
    // the ones kept are the first, in their order.
    EXPECT_EQ(probe.blocks[0][22], "5,6,12:t");
    EXPECT_EQ(probe.otherRecords, (std::vector<std::pair<int, int>>{{1, 176056}}));
}

TEST_F(ReelcastTest, SnapshotsAreRealPictures) {
    const int port = OpenStreamPort();
    std::vector<char> buffer(1 << 20);
    int written = 0;
    // Nothing has been decoded yet, so there is no picture to take and the call answers 0 even
    // though the buffer is large enough.
    EXPECT_EQ(REEL(lib_, GetPicJPEG)(port, buffer.data(), static_cast<int>(buffer.size()), &written, 100), 0);
    FeedFrames(port, 1, 70, 50);
    ASSERT_EQ(REEL(lib_, Play)(port, 0), 1);
    ASSERT_TRUE(WaitShown(port, 1));

    ASSERT_EQ(REEL(lib_, GetPicJPEG)(port, buffer.data(), static_cast<int>(buffer.size()), &written, 70), 1);
    Streamformat::Picture picture;
    ASSERT_TRUE(Streamformat::JpegCodec::Decode(reinterpret_cast<uint8_t*>(buffer.data()), written, picture));
    EXPECT_EQ(picture.Width(), 70);
    EXPECT_EQ(picture.Height(), 50);

    ASSERT_EQ(REEL(lib_, GetPicBMP)(port, buffer.data(), static_cast<int>(buffer.size()), &written), 1);
    EXPECT_EQ(buffer[0], 'B');
    // 70 pixels take 210 bytes, padded to 212, so the file is 54 + 212 * 50 = 10,654 bytes.
    EXPECT_EQ(written, 54 + 212 * 50) << "rows padded to 4 bytes";
    // Rows of 32 pixels take 96 bytes and need no padding, so the exact size is 54 + 1920 = 1974.
    // One byte less is refused with its own error code, and the exact size is accepted.
    EXPECT_EQ(REEL(lib_, GetPicBMPEx)(port, buffer.data(), 54 + 32 * 20 * 3 - 1, &written, 32, 20, 1), 0);
    EXPECT_EQ(REEL(lib_, GetLastErrorEx)(), ReelcastApi::kErrorBufferTooSmall);
    EXPECT_EQ(REEL(lib_, GetPicBMPEx)(port, buffer.data(), 54 + 32 * 20 * 3, &written, 32, 20, 1), 1);

    ReelcastApi::DecodedFrame frame{};
    ASSERT_EQ(REEL(lib_, GetLastYUVFrame)(port, &frame), 1);
    EXPECT_EQ(frame.widths[0], 70);
    EXPECT_EQ(frame.heights[0], 50);
    // Chroma is stored at half the width, so its rows are 70 / 2 = 35 bytes.
    EXPECT_EQ(frame.pitches[1], 35);
    EXPECT_EQ(frame.year, 2026);
    EXPECT_EQ(frame.timestampMs, 1000u);
    const std::string jpegPath = dir_ + "/snap.jpg";
    const std::string bmpPath = dir_ + "/snap.bmp";
    // Only the address of the first plane is passed on, so the conversion depends on the chroma
    // planes lying directly behind the luma in one block of 70 * 50 * 3 / 2 = 5250 bytes.
    ASSERT_EQ(REEL(lib_, ConvertToJpegFile)(reinterpret_cast<const char*>(frame.planes[0]), 70, 50, 3, 100,
                                            jpegPath.c_str()),
              1);
    std::ifstream jpegFile(jpegPath, std::ios::binary);
    const std::vector<uint8_t> jpeg((std::istreambuf_iterator<char>(jpegFile)),
                                    std::istreambuf_iterator<char>());
    ASSERT_TRUE(Streamformat::JpegCodec::Decode(jpeg.data(), jpeg.size(), picture));
    // Lies in the bottom-right quarter, which starts at 35, 25 and is painted 240 in all channels.
    // The tolerance of 12 allows for two JPEG passes and the change to YUV and back.
    const Streamformat::Rgb corner = picture.PixelAt(60, 45);
    EXPECT_NEAR(corner.r, 240, 12);  // the light quarter survives YUV and JPEG
    // The length may exceed the 5250 bytes the planes need, as the 100 added here shows; the call
    // with a length of 10 further down is refused.
    ASSERT_EQ(REEL(lib_, ConvertToBmpFile)(reinterpret_cast<const char*>(frame.planes[0]),
                                           70 * 50 * 3 / 2 + 100, 70, 50, 3, bmpPath.c_str()),
              1);
    std::ifstream bmp(bmpPath, std::ios::binary | std::ios::ate);
    EXPECT_EQ(static_cast<int>(bmp.tellg()), 54 + 212 * 50);
    EXPECT_EQ(REEL(lib_, ConvertToBmpFile)(reinterpret_cast<const char*>(frame.planes[0]), 10, 70, 50, 3,
                                           bmpPath.c_str()),
              0)
        << "a buffer shorter than the planes is refused";
}

// Percentages form a list and so need the mutex; the counters are atomics, which the test can poll
// without a lock. indexed adds up the success values, so a failed index leaves it at 0.
struct FileEvents {
    std::mutex mutex;
    std::vector<int> percents;
    std::atomic<int> ends{0};
    std::atomic<int> indexed{0};
};

TEST_F(ReelcastTest, RecordingPlaysBackThroughOpenFileToItsEnd) {
    const int live = OpenStreamPort();
    const std::string path = dir_ + "/clip.dav";
    // The live port is never played: recording takes the frames as they are fed, which is why all
    // ten are counted as soon as the recording has stopped.
    ASSERT_EQ(REEL(lib_, StartDataRecord)(live, path.c_str(), ReelcastApi::kContainerDav), 1);
    FeedFrames(live, 10);
    ASSERT_EQ(REEL(lib_, StopDataRecord)(live), 1);
    EXPECT_EQ(lib_.State(live).recordedFrames, 10u);

    int port = 0;
    ASSERT_EQ(REEL(lib_, GetFreePort)(&port), 1);
    FileEvents events;
    auto onPercent = [](int, int percent, void* user) {
        auto* e = static_cast<FileEvents*>(user);
        std::lock_guard<std::mutex> lock(e->mutex);
        e->percents.push_back(percent);
    };
    auto onEnd = [](int, void* user) { ++static_cast<FileEvents*>(user)->ends; };
    auto onIndex = [](int, int success, void* user) { static_cast<FileEvents*>(user)->indexed += success; };
    ASSERT_EQ(REEL(lib_, SetPercentCallBack)(port, 0, 0, onPercent, &events), 1);
    ASSERT_EQ(REEL(lib_, SetFileEndCallBack)(port, onEnd, &events), 1);
    ASSERT_EQ(REEL(lib_, SetFileRefCallBackEx)(port, onIndex, &events), 1);
    // The failed open must leave the port and the callbacks already set on it usable, since the
    // next line opens the real file on the same port.
    EXPECT_EQ(REEL(lib_, OpenFile)(port, (dir_ + "/missing.dav").c_str()), 0);
    ASSERT_EQ(REEL(lib_, OpenFile)(port, path.c_str()), 1);
    EXPECT_EQ(REEL(lib_, GetFileTime)(port), 0) << "400 ms round to 0 s";
    // Ten frames at 40 ms take 360 ms from the first to the last, about 45 ms at eight times the
    // speed.
    ASSERT_EQ(REEL(lib_, SetPlaySpeed)(port, 8.0f), 1);
    ASSERT_EQ(REEL(lib_, Play)(port, 0), 1);
    ASSERT_TRUE(WaitUntil([&] { return events.ends == 1; }));
    EXPECT_EQ(events.indexed, 1);
    EXPECT_EQ(lib_.State(port).framesShown, 10u);
    // Played time runs from the first frame's stamp to the last one's: 1360 - 1000 = 360 ms,
    // whatever the play speed was.
    EXPECT_EQ(REEL(lib_, GetPlayedTimeEx)(port), 360);
    {
        std::lock_guard<std::mutex> lock(events.mutex);
        ASSERT_FALSE(events.percents.empty());
        EXPECT_EQ(events.percents.back(), 100);
        EXPECT_TRUE(std::is_sorted(events.percents.begin(), events.percents.end()));
    }
    std::vector<uint32_t> shown(10);
    EXPECT_EQ(lib_.Get<ReelcastSim::GetShownFramesFn>("Sim_GetShownFrames")(port, shown.data(), 10), 10);
    EXPECT_EQ(shown, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

    // A new position plays on from there and ends again.
    ASSERT_EQ(REEL(lib_, SetPlayPos)(port, 0.5f), 1);
    ASSERT_TRUE(WaitUntil([&] { return events.ends == 2; }));
    // Half of ten frames leaves five to play, and framesShown goes on counting across the jump: 10
    // + 5 = 15. No second Play is needed after the end was reached.
    EXPECT_EQ(lib_.State(port).framesShown, 15u);
    EXPECT_EQ(REEL(lib_, Stop)(port), 1);
    EXPECT_EQ(REEL(lib_, CloseFile)(port), 1);
}

// A recording whose disk fills: the first frame the disk refuses ends the file at the last whole
// frame before it (what reached the disk of the refused one is cut off), and the stop answers 0 with
// the file error; a recording that holds no whole frame then is gone. The one recorded before it on
// the same disk stays as it was. The record-fail hook hears the refusal once, at once.
TEST_F(ReelcastTest, ARecordingWhoseDiskFillsEndsAtItsLastWholeFrameAndStopsWithTheFileError) {
    std::atomic<int> refusals{0};
    const ReelcastApi::RecordFailCallback told = [](int, void* user) {
        static_cast<std::atomic<int>*>(user)->fetch_add(1);
    };
    // 0 covers a recording that never got a whole frame and must leave no file; 2 covers one that
    // keeps its whole frames. Each pass has its own small disk and port.
    for (const int framesBeforeFill : {0, 2}) {
        SCOPED_TRACE(framesBeforeFill);
        PlatformTesting::SmallFolder disk(1u << 20);
        // Where the small disk cannot be mounted the case cannot be set up, so the test reports a
        // skip with the reason and does not fail.
        if (!disk.Mounted()) {
            GTEST_SKIP() << disk.Why();
        }
        const int live = OpenStreamPort();
        const std::string kept = (disk.Path() / "kept.dav").string();
        ASSERT_EQ(REEL(lib_, StartDataRecord)(live, kept.c_str(), ReelcastApi::kContainerDav), 1);
        FeedFrames(live, 3);
        ASSERT_EQ(REEL(lib_, StopDataRecord)(live), 1);
        // A snapshot of names and sizes with the finished recording in it. Comparing it later
        // shows both that kept.dav was not touched and that nothing else was left on the disk.
        const auto before = disk.Files();

        const std::string cut = (disk.Path() / "cut.dav").string();
        refusals = 0;
        ASSERT_EQ(REEL(lib_, SetRecordFailCallBack)(live, told, &refusals), 1);
        ASSERT_EQ(REEL(lib_, StartDataRecord)(live, cut.c_str(), ReelcastApi::kContainerDav), 1);
        // In the first pass this feeds nothing, so the disk is already full when the first frame
        // of that recording arrives.
        FeedFrames(live, framesBeforeFill);
        EXPECT_EQ(refusals.load(), 0);
        disk.Fill();
        // FeedFrames asserts that each InputData answers 1, so a disk that refuses the recording
        // must not make the port refuse its data.
        FeedFrames(live, 40);  // the slack of the file's last page takes a few, then the disk refuses
        EXPECT_EQ(refusals.load(), 1) << "told once, when the frame was refused";
        EXPECT_EQ(lib_.State(live).recording, 1) << "recording until the stop";
        EXPECT_EQ(REEL(lib_, StopDataRecord)(live), 0);
        EXPECT_EQ(REEL(lib_, GetLastErrorEx)(), ReelcastApi::kErrorFile);
        EXPECT_EQ(lib_.State(live).recording, 0);
        auto after = disk.Files();
        if (framesBeforeFill == 0) {
            EXPECT_EQ(after, before) << "no whole frame: no file";
        } else {
            const int frames = WholeFramesOf(cut);
            // The slack in the last page may take some of the 40 later frames, so the number kept
            // is not fixed; it lies between the two written before the disk was full and fewer
            // than 42.
            EXPECT_GE(frames, framesBeforeFill) << "whole frames, no cut one";
            EXPECT_LT(frames, framesBeforeFill + 40);
            // Takes the cut recording out by its name and present size; what remains must equal
            // the snapshot made before it was started.
            after.erase({"cut.dav", std::filesystem::file_size(cut)});
            EXPECT_EQ(after, before);
        }
        EXPECT_EQ(REEL(lib_, StopDataRecord)(live), 0) << "nothing left to stop";
        EXPECT_EQ(REEL(lib_, GetLastErrorEx)(), ReelcastApi::kErrorWrongState);
        EXPECT_EQ(REEL(lib_, ReleasePort)(live), 1);
    }
}

// A resume of a port that is playing changes nothing: the next frame still waits for its time.
TEST_F(ReelcastTest, AResumeWhilePlayingKeepsThePace) {
    const int live = OpenStreamPort();
    const std::string path = dir_ + "/paced.dav";
    ASSERT_EQ(REEL(lib_, StartDataRecord)(live, path.c_str(), ReelcastApi::kContainerDav), 1);
    FeedFrames(live, 3);
    ASSERT_EQ(REEL(lib_, StopDataRecord)(live), 1);

    int port = 0;
    ASSERT_EQ(REEL(lib_, GetFreePort)(&port), 1);
    ASSERT_EQ(REEL(lib_, OpenFile)(port, path.c_str()), 1);
    ASSERT_EQ(REEL(lib_, SetPlaySpeed)(port, 1.0f / 64), 1);  // frames 2.56 s apart
    ASSERT_EQ(REEL(lib_, Play)(port, 0), 1);
    ASSERT_TRUE(WaitShown(port, 1));
    // Pause with 0 is the resume. The port is already playing, so the call must succeed and leave
    // the pending frame's time alone.
    ASSERT_EQ(REEL(lib_, Pause)(port, 0), 1);
    // Frame 2 is due 40 ms * 64 = 2560 ms after frame 1, so 200 ms is far too early for it; if the
    // resume had started the clock anew or skipped the wait, a second frame would be shown by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // no frame is due yet
    EXPECT_EQ(lib_.State(port).framesShown, 1u);
    EXPECT_EQ(REEL(lib_, Stop)(port), 1);
    EXPECT_EQ(REEL(lib_, CloseFile)(port), 1);
}

// A file port records the frames it plays; with a scale size set they are encoded anew at that
// size, and the recording plays back.
TEST_F(ReelcastTest, FilePortRecordsWhatItPlaysAtTheScaledSize) {
    const int live = OpenStreamPort();
    const std::string source = dir_ + "/source.dav";
    ASSERT_EQ(REEL(lib_, StartDataRecord)(live, source.c_str(), ReelcastApi::kContainerDav), 1);
    FeedFrames(live, 6, 64, 48);
    ASSERT_EQ(REEL(lib_, StopDataRecord)(live), 1);

    // The first pass scales to 32 x 24. The second passes 0 x 0, which means no scaling, and must
    // keep the source's 64 x 48.
    for (const auto& [width, height] : {std::pair{32, 24}, std::pair{0, 0}}) {
        int port = 0;
        ASSERT_EQ(REEL(lib_, GetFreePort)(&port), 1);
        const std::string converted = dir_ + "/converted-" + std::to_string(width) + ".avi";
        ASSERT_EQ(REEL(lib_, OpenFile)(port, source.c_str()), 1);
        ASSERT_EQ(REEL(lib_, ResolutionScale)(port, width, height), 1);
        // The recording starts before the play: at 16 times the speed, frames played between the
        // two calls would be missing from it on a busy machine.
        ASSERT_EQ(REEL(lib_, StartDataRecordEx)(port, converted.c_str(), ReelcastApi::kContainerAvi, 0, 0),
                  1);
        ASSERT_EQ(REEL(lib_, Play)(port, 0), 1);
        ASSERT_EQ(REEL(lib_, SetPlaySpeed)(port, 16.0f), 1);
        ASSERT_TRUE(WaitShown(port, 6));
        ASSERT_EQ(REEL(lib_, ReleasePort)(port), 1) << "the release ends the recording";

        std::ifstream in(converted, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        Streamformat::FrameParser parser;
        // The parser gets the whole AVI file just as it was written, and the frames of the stream
        // format are expected to come out of it.
        parser.Feed(bytes.data(), bytes.size());
        Streamformat::Frame frame;
        int frames = 0;
        while (parser.Next(frame)) {
            ++frames;
            Streamformat::Picture picture;
            ASSERT_TRUE(Streamformat::JpegCodec::Decode(frame.payload.data(), frame.payload.size(), picture));
            // The width is checked in the decoded picture and the height in the frame header, so a
            // frame encoded anew under its old header would fail. CheckFrame then has to find
            // header and payload intact, which a rewritten frame meets only if its integrity data
            // was made anew too.
            EXPECT_EQ(picture.Width(), width == 0 ? 64 : width);
            EXPECT_EQ(frame.header.height, width == 0 ? 48 : height);
            EXPECT_EQ(Streamformat::CheckFrame(frame.header, frame.payload),
                      Streamformat::FrameIntegrity::kIntact);
        }
        EXPECT_EQ(frames, 6) << "every frame played is recorded";
        int back = 0;
        ASSERT_EQ(REEL(lib_, GetFreePort)(&back), 1);
        EXPECT_EQ(REEL(lib_, OpenFile)(back, converted.c_str()), 1);
        EXPECT_EQ(REEL(lib_, ReleasePort)(back), 1);
    }
    EXPECT_EQ(REEL(lib_, ResolutionScale)(live, -1, 10), 0);
}

TEST_F(ReelcastTest, SingleStepsGoForwardAndBack) {
    const int port = OpenStreamPort();
    ASSERT_EQ(REEL(lib_, Play)(port, 0), 1);
    // Paused while the buffer is still empty, so every frame shown later is shown by a step.
    ASSERT_EQ(REEL(lib_, Pause)(port, 1), 1);
    FeedFrames(port, 5);  // after the pause: no frame goes out before the steps
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(REEL(lib_, OneByOne)(port), 1);
    }
    // The steps forward must have taken effect before the step back, which starts from the frame
    // on show. After frames 1, 2 and 3 the step back shows frame 2 again, counted as the fourth
    // frame shown.
    ASSERT_TRUE(WaitShown(port, 3));
    ASSERT_EQ(REEL(lib_, OneByOneBack)(port), 1);
    ASSERT_TRUE(WaitShown(port, 4));
    EXPECT_EQ(lib_.State(port).lastSequence, 2u);
    EXPECT_EQ(lib_.State(port).paused, 1);
}

TEST_F(ReelcastTest, PlayGroupMembersFollowTheGroup) {
    const int a = OpenStreamPort();
    const int b = OpenStreamPort();
    const int group = REEL(lib_, OpenPlayGroup)();
    ASSERT_NE(group, 0);
    ASSERT_EQ(REEL(lib_, AddToPlayGroup)(group, a), 1);
    ASSERT_EQ(REEL(lib_, AddToPlayGroup)(group, b), 1);
    ASSERT_EQ(REEL(lib_, SetPlayGroupBaseChannel)(b), 1);
    int member = 0;
    int base = 0;
    // The group is asked for through port a, which is not the base, so the answer shows that a
    // member knows both its group and the group's base channel, b.
    ASSERT_EQ(lib_.Get<ReelcastSim::GetGroupFn>("Sim_GetGroup")(a, &member, &base), 1);
    EXPECT_EQ(member, group);
    EXPECT_EQ(base, b);
    ASSERT_EQ(REEL(lib_, SetPlayGroupSpeed)(group, 4.0f), 1);
    ASSERT_EQ(REEL(lib_, SetPlayGroupDirection)(group, 1), 1);
    ASSERT_EQ(REEL(lib_, PausePlayGroup)(group, 1), 1);
    for (int port : {a, b}) {
        const ReelcastSim::PortState state = lib_.State(port);
        EXPECT_FLOAT_EQ(state.speed, 4.0f);
        EXPECT_EQ(state.direction, 1);
        EXPECT_EQ(state.paused, 1);
        EXPECT_EQ(state.group, group);
    }
    // Forward again before the frames are fed and played, since the group was turned backward
    // above.
    ASSERT_EQ(REEL(lib_, SetPlayGroupDirection)(group, 0), 1);
    FeedFrames(a, 2);
    FeedFrames(b, 2);
    ASSERT_EQ(REEL(lib_, Play)(a, 0), 1);
    ASSERT_EQ(REEL(lib_, Play)(b, 0), 1);
    ASSERT_EQ(REEL(lib_, PausePlayGroup)(group, 1), 1);
    ASSERT_EQ(REEL(lib_, StepPlayGroup)(group), 1);
    // A frame may already go out between the two plays and the pause, so the step is only required
    // to bring each port to at least one frame shown.
    EXPECT_TRUE(WaitShown(a, 1) && WaitShown(b, 1));
    ASSERT_EQ(REEL(lib_, DelFromPlayGroup)(group, a), 1);
    EXPECT_EQ(REEL(lib_, DelFromPlayGroup)(group, a), 0);
    ASSERT_EQ(REEL(lib_, ClosePlayGroup)(group), 1);
    // The number of a closed group is no longer valid, even though port b was never taken out of
    // the group; the call answers 0 with an error of its own.
    EXPECT_EQ(REEL(lib_, PausePlayGroup)(group, 0), 0);
    EXPECT_EQ(REEL(lib_, GetLastErrorEx)(), ReelcastApi::kErrorNoGroup);
}

TEST_F(ReelcastTest, SoundStateIsKeptPerPort) {
    int port = 0;
    ASSERT_EQ(REEL(lib_, GetFreePort)(&port), 1);
    EXPECT_EQ(REEL(lib_, StopSoundShare)(port), 0) << "not shared yet";
    ASSERT_EQ(REEL(lib_, PlaySoundShare)(port), 1);
    ASSERT_EQ(REEL(lib_, ChooseAudio)(port, 1, 1), 1);
    ASSERT_EQ(REEL(lib_, AdjustWaveAudio)(port, -37), 1);
    EXPECT_EQ(REEL(lib_, AdjustWaveAudio)(port, -101), 0);
    EXPECT_EQ(REEL(lib_, ChooseAudio)(port, 2, 1), 0);
    // Read after the two refused calls, so it also shows that a volume of -101 and a channel of 2
    // left the earlier settings as they were.
    ReelcastSim::PortState state = lib_.State(port);
    EXPECT_EQ(state.soundShared, 1);
    EXPECT_EQ(state.leftChannel, 0);
    EXPECT_EQ(state.rightChannel, 1);
    EXPECT_EQ(state.volume, -37);
    ASSERT_EQ(REEL(lib_, StopSoundShare)(port), 1);
    EXPECT_EQ(lib_.State(port).soundShared, 0);
}

TEST_F(ReelcastTest, AudioRecordDeliversToneBlocksUntilClosed) {
    struct Capture {
        std::mutex mutex;
        std::vector<int> sizes;
        int peak = 0;
    } capture;
    // The bytes are 16-bit samples, so a block holds bytes / 2 of them; each is copied out with
    // memcpy because the char pointer promises no alignment. The peak starts at 0 and only grows,
    // so silence would leave it there.
    auto onBlock = [](const char* samples, int bytes, void* user) {
        auto* c = static_cast<Capture*>(user);
        std::lock_guard<std::mutex> lock(c->mutex);
        c->sizes.push_back(bytes);
        for (int i = 0; i < bytes / 2; ++i) {
            int16_t value;
            std::memcpy(&value, samples + 2 * i, 2);
            c->peak = std::max(c->peak, static_cast<int>(value));
        }
    };
    ASSERT_EQ(REEL(lib_, OpenAudioRecord)(onBlock, 16, 8000, 1024, 0, &capture), 1);
    EXPECT_EQ(REEL(lib_, OpenAudioRecord)(onBlock, 16, 8000, 1024, 0, &capture), 0)
        << "one capture at a time";
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> lock(capture.mutex);
        return capture.sizes.size() >= 2;
    }));
    ASSERT_EQ(REEL(lib_, CloseAudioRecord)(), 1);
    std::lock_guard<std::mutex> lock(capture.mutex);
    const size_t blocks = capture.sizes.size();
    // The block size asked for is in samples: 1024 samples of 16 bits make 2048 bytes.
    EXPECT_EQ(capture.sizes.front(), 2048);
    EXPECT_GT(capture.peak, 7000) << "a tone, not silence";
    EXPECT_EQ(REEL(lib_, CloseAudioRecord)(), 0);
    EXPECT_EQ(capture.sizes.size(), blocks);
}

TEST_F(ReelcastTest, FileNameEncodingAndSplitRecordsAreKeptForTests) {
    ASSERT_EQ(REEL(lib_, SetFileNameEncodeType)(1), 1);
    ReelcastSim::LibraryState library{};
    lib_.Get<ReelcastSim::GetLibraryStateFn>("Sim_GetLibraryState")(&library);
    EXPECT_EQ(library.fileNameEncodeType, 1);
    int port = 0;
    ASSERT_EQ(REEL(lib_, GetFreePort)(&port), 1);
    EXPECT_EQ(REEL(lib_, SplitProc)(port, 9), 0);
    ASSERT_EQ(REEL(lib_, SplitProc)(port, 6), 1);
    const int record[8] = {10, 20, 30, 40, 0, 0, 14, 40};
    ASSERT_EQ(REEL(lib_, SplitProcUpdate)(port, record), 1);
    ReelcastSim::PortState state = lib_.State(port);
    EXPECT_EQ(state.splitMode, 6);
    EXPECT_EQ(state.splitRecordLength, 8);
    EXPECT_TRUE(std::equal(std::begin(record), std::end(record), state.splitRecord));
    // Five sub-views: twenty ints; a new mode forgets the record.
    int five[20];
    // The values 1 to 20 make each place distinct, so the 20 at index 19 shows that the record was
    // kept to its very end and not cut at the eight ints of the mode before.
    std::iota(std::begin(five), std::end(five), 1);
    ASSERT_EQ(REEL(lib_, SplitProc)(port, 2), 1);
    EXPECT_EQ(lib_.State(port).splitRecordLength, 0);
    ASSERT_EQ(REEL(lib_, SplitProcUpdate)(port, five), 1);
    state = lib_.State(port);
    EXPECT_EQ(state.splitRecordLength, 20);
    EXPECT_EQ(state.splitRecord[19], 20);
}

// The log shows an update record's ints, as many as the port's mode takes; a missing record or a
// port not in use is logged as any pointer argument is.
TEST_F(ReelcastTest, SplitUpdatesAreLoggedWithTheRecordsInts) {
    int port = 0;
    ASSERT_EQ(REEL(lib_, GetFreePort)(&port), 1);
    const int record[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    const std::string p = std::to_string(port);
    struct Case {
        int mode;
        std::string logged;
    };
    // Every case passes the same 20 ints, so only the port's mode decides how many are logged.
    // Mode 0 has a record length of 0 by SplitRecordLength, yet eight ints are logged for it, so a
    // caller's array must hold at least eight even then.
    for (const Case& c :
         {Case{1, "[1,2,3,4,5,6,7,8,9,10,11,12]"}, Case{8, "[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16]"},
          Case{0, "[1,2,3,4,5,6,7,8]"}}) {
        ASSERT_EQ(REEL(lib_, SplitProc)(port, c.mode), 1);
        ASSERT_EQ(REEL(lib_, SplitProcUpdate)(port, record), 1);
        const std::string log = lib_.CallLog();
        // The log still holds the earlier cases, but the closing bracket is part of the text
        // looked for, so the line with eight ints cannot be matched by the longer ones.
        EXPECT_NE(log.find("REEL_SplitProcUpdate(" + p + "," + c.logged + ")\n"), std::string::npos)
            << "mode " << c.mode << ": " << log;
    }
    EXPECT_EQ(REEL(lib_, SplitProcUpdate)(port, nullptr), 0);
    // Port 600 is not in use and so has no mode to tell how many ints may be read; the log shows
    // the address instead.
    EXPECT_EQ(REEL(lib_, SplitProcUpdate)(600, record), 0);
    const std::string log = lib_.CallLog();
    EXPECT_NE(log.find("REEL_SplitProcUpdate(" + p + ",null)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("REEL_SplitProcUpdate(600,0x"), std::string::npos) << log;
}

// One plus three: the whole picture in the top-left quarter, each sub-view its part of the picture
// magnified into its quarter, as the latest update record says.
TEST_F(ReelcastTest, SplitModeShowsTheFullViewAndTheSubViewsParts) {
    TestWindow window(128, 96);
    const int port = OpenStreamPort();
    ASSERT_EQ(REEL(lib_, SplitProc)(port, 1), 1);
    // Picture 64 x 48: sub-view 0 shows its top-right quarter, 1 the bottom-left, 2 nothing valid.
    const int record[12] = {32, 0, 64, 24, 0, 24, 32, 48, 5, 5, 5, 5};
    ASSERT_EQ(REEL(lib_, SplitProcUpdate)(port, record), 1);
    FeedFrames(port, 1);
    ASSERT_EQ(REEL(lib_, Play)(port, window.AsPlayWindow()), 1);
    ASSERT_TRUE(WaitShown(port, 1));
    ASSERT_EQ(REEL(lib_, Stop)(port), 1);

    const Streamformat::Picture picture = QuarterPicture(64, 48, 7);
    const platform::Raster raster = platform::Windows::rasterCopy(window.handle);
    // The expected colours come from the picture before its compression, so a difference of up to
    // 23 a channel is allowed for JPEG loss. The colour value holds red in its lowest byte, then
    // green, then blue.
    auto near = [](platform::ColorRef got, Streamformat::Rgb want) {
        const int r = static_cast<int>(got & 0xFF), g = static_cast<int>((got >> 8) & 0xFF),
                  b = static_cast<int>((got >> 16) & 0xFF);
        return std::abs(r - want.r) < 24 && std::abs(g - want.g) < 24 && std::abs(b - want.b) < 24;
    };
    // Full view: the picture's four quarters shrunk into 64 x 48.
    EXPECT_TRUE(near(raster.pixel(8, 8), picture.PixelAt(8, 8)));
    EXPECT_TRUE(near(raster.pixel(56, 40), picture.PixelAt(56, 40)));
    // Sub-view 0 (top-right quarter of the window) is all the picture's top-right quarter.
    for (auto [x, y] : {std::pair{70, 4}, std::pair{124, 44}}) {
        EXPECT_TRUE(near(raster.pixel(x, y), picture.PixelAt(48, 8))) << x << "," << y;
    }
    // Sub-view 1 (bottom-left) is the picture's bottom-left quarter; sub-view 2 stays black.
    EXPECT_TRUE(near(raster.pixel(10, 90), picture.PixelAt(8, 40)));
    EXPECT_TRUE(near(raster.pixel(100, 80), Streamformat::Rgb{0, 0, 0}));
}

// What the watermark callback reported: type and time per frame.
struct Marks {
    std::mutex mutex;
    std::vector<int> types;
    std::vector<uint32_t> times;
    std::string text;
    static int On(int, const char* data, uint32_t time, int flag, int, int length, int type, void* user) {
        auto* marks = static_cast<Marks*>(user);
        std::lock_guard<std::mutex> lock(marks->mutex);
        // A flag other than 0 is stored as a negative type, so it cannot pass for an ordinary
        // report when the list is compared.
        marks->types.push_back(flag == 0 ? type : -type);
        marks->times.push_back(time);
        // Copied by the length given, without counting on a terminator; each report replaces the
        // text of the one before.
        marks->text.assign(data, static_cast<size_t>(length));
        return 0;
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(mutex);
        return types.size();
    }
};

// Turns a date and time into seconds as the machine's own time zone has them. tm counts years from
// 1900 and months from 0, so December 2026 becomes 126 and 11, and tm_isdst of -1 leaves daylight
// saving to mktime.
uint32_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return static_cast<uint32_t>(std::mktime(&local));
}

// Frames altered after they were written are reported where they lie: an altered header as a
// watermark error (2), an altered picture as a frame-data error (3), a missing frame as a
// frame-number error (4) at the frame behind it; the others as found marks (1). A stop comes after
// the checks of every frame taken in.
TEST(ReelguardTest, ExportsPlainNamesAndReportsAlteredFramesOnTheWatermarkPort) {
    ReelLibrary guard("Reelguard.so", "");
    ASSERT_TRUE(guard.Loaded()) << dlerror();
    // RTLD_NOLOAD only finds a library that is already loaded, so this asks the same one the test
    // uses whether it also exports the prefixed name; it must not.
    EXPECT_EQ(dlsym(dlopen((OutDir() + "/Reelguard.so").c_str(), RTLD_NOW | RTLD_NOLOAD), "MEDIA_REEL_Play"),
              nullptr);
    guard.Get<ReelcastSim::ResetFn>("Sim_Reset")();
    const int port = ReelcastApi::kWatermarkPort;
    Marks marks;
    auto open = [&] {
        ASSERT_EQ(REEL(guard, SetStreamOpenMode)(port, 1), 1);
        ASSERT_EQ(REEL(guard, OpenStream)(port, nullptr, 0, 102400), 1);
        ASSERT_EQ(REEL(guard, SetDisplayCallBack)(port, nullptr, nullptr), 1);
        ASSERT_EQ(REEL(guard, SetDecCallBack)(port, nullptr), 1);
        ASSERT_EQ(REEL(guard, Play)(port, 0), 1);
        // Set after the play has started but before the first frame is fed, so no report can be
        // missed.
        ASSERT_EQ(REEL(guard, SetWaterMarkCallBackEx)(port, &Marks::On, &marks), 1);
    };
    auto feed = [&](const std::vector<uint8_t>& frame) {
        ASSERT_EQ(REEL(guard, InputData)(port, reinterpret_cast<const char*>(frame.data()),
                                         static_cast<int>(frame.size())),
                  1);
    };
    auto close = [&] {
        ASSERT_EQ(REEL(guard, Stop)(port), 1);
        ASSERT_EQ(REEL(guard, CloseStream)(port), 1);
    };
    open();
    for (uint32_t sequence = 1; sequence <= 8; ++sequence) {
        std::vector<uint8_t> frame = VideoFrame(sequence, sequence * 1000);
        if (sequence == 3) {
            // Flipping the lowest bit turns minute 4 into 5 without touching the picture; the
            // altered time is what the callback reports for this frame.
            frame[offsetof(Streamformat::FrameHeader, minute)] ^= 0x01;
        } else if (sequence == 5) {
            // Flips one bit inside the JPEG and leaves the header as written, which must be told
            // apart from the altered header of frame 3.
            frame[Streamformat::kFrameHeaderSize + 40] ^= 0x20;
        } else if (sequence == 7) {
            // Frame 7 is never fed, so the gap shows only when frame 8 arrives, and it is frame 8
            // that is reported.
            continue;
        }
        feed(frame);
    }
    close();  // the frames taken in are checked before the stop
    {
        std::lock_guard<std::mutex> lock(marks.mutex);
        // Seven reports for the seven frames fed, in order 1, 2, 3, 4, 5, 6 and 8: the altered
        // header is third, the altered picture fifth and the gap last.
        EXPECT_EQ(marks.types, (std::vector<int>{1, 1, 2, 1, 3, 1, 4}));
        EXPECT_EQ(marks.times[0], LocalTime(2026, 12, 17, 3, 4, 1)) << "the frame's own time";
        EXPECT_EQ(marks.times[2], LocalTime(2026, 12, 17, 3, 5, 3)) << "as the altered header says";
        EXPECT_EQ(marks.text, "WLF1 channel 0");
        marks.types.clear();
    }
    // A new stream on the port starts its sequence afresh.
    open();
    // Coming after frame 8, sequence 40 would count as a gap if the port still remembered the old
    // stream; two found marks show that it does not.
    feed(VideoFrame(40, 0));
    feed(VideoFrame(41, 40));
    ASSERT_TRUE(WaitUntil([&] { return marks.Count() == 2; }));
    close();
    std::lock_guard<std::mutex> lock(marks.mutex);
    EXPECT_EQ(marks.types, (std::vector<int>{1, 1}));
    guard.Get<ReelcastSim::ResetFn>("Sim_Reset")();
}

}  // namespace

namespace {

using namespace ReelcastTesting;

// Frames of the simulated fisheye scene, 40 ms apart.
std::vector<uint8_t> FisheyeFrame(uint32_t sequence, int side) {
    Streamformat::FrameHeader header{};
    header.kind = Streamformat::kFrameVideoJpeg;
    header.sequence = sequence;
    header.width = static_cast<uint16_t>(side);
    header.height = static_cast<uint16_t>(side);
    header.timestampMs = 1000 + 40 * (sequence - 1);
    header.frameRate = 25;
    header.flags = Streamformat::kFlagKeyFrame;
    return Streamformat::FrameWriter::Write(
        header, Streamformat::JpegCodec::Encode(Streamformat::PaintFisheyeScene(side, side), 95));
}

// The second region of the floating layouts: its own turn of the circle in the window named, with
// the region's draw callback on the decode thread after each frame; removed, neither comes again.
TEST(ReelcastFisheyeTest, TheSecondRegionShowsItsOwnTurnInItsWindowAndCallsItsDrawingPerFrame) {
    ReelLibrary lib("Sdkshelf/Reelcast.so", "MEDIA_");
    ASSERT_TRUE(lib.Loaded()) << dlerror();
    lib.Get<ReelcastSim::ResetFn>("Sim_Reset")();
    TestWindow main(192, 96);
    TestWindow second(120, 120);
    int port = 0;
    ASSERT_EQ(REEL(lib, GetFreePort)(&port), 1);
    ASSERT_EQ(REEL(lib, SetStreamOpenMode)(port, ReelcastApi::kStreamModeFile), 1);
    ASSERT_EQ(REEL(lib, OpenStream)(port, nullptr, 0, 4 * 1024 * 1024), 1);
    // Fisheye handling is started before the second region is set up, and the region before its
    // turn is sent; without a region the turn is refused, as the end of the test shows.
    ASSERT_EQ(REEL(lib, StartFisheyeEx)(port, 0, 0, 0), 1);
    Fisheye::DewarpParams params{};
    params.sourceWidth = params.sourceHeight = 96;
    params.displayCode = 2;
    ASSERT_EQ(REEL(lib, FisheyeSecondRegion)(port, second.AsPlayWindow(), &params, 1), 1);
    struct Drawn {
        std::atomic<int> calls{0};
        std::atomic<bool> onTestThread{false};
        std::thread::id test = std::this_thread::get_id();
    } drawn;
    auto onDraw = [](int, void* deviceContext, void*, void* user) {
        auto* d = static_cast<Drawn*>(user);
        // Once true it stays true, so a single call on the test's own thread is enough to fail the
        // check, whichever call it was.
        d->onTestThread = d->onTestThread || std::this_thread::get_id() == d->test;
        if (deviceContext != nullptr) {
            ++d->calls;
        }
    };
    ASSERT_EQ(REEL(lib, RigisterDrawFunEx)(port, 16, onDraw, &drawn), 1);
    Fisheye::EptzRecord turn{};
    turn.command = Fisheye::kEptzRotate;
    // The turn is given in steps of 1/128 degree: 90 degrees are 11,520.
    turn.arg8 = 90 * 128;
    ASSERT_EQ(REEL(lib, FisheyeEptzUpdate)(port, &turn, 1), 1);
    params.displayCode = 21;
    ASSERT_EQ(REEL(lib, OptFisheyeParams)(port, 0, &params), 1);
    for (uint32_t i = 1; i <= 2; ++i) {
        const std::vector<uint8_t> frame = FisheyeFrame(i, 96);
        ASSERT_EQ(REEL(lib, InputData)(port, reinterpret_cast<const char*>(frame.data()),
                                       static_cast<int>(frame.size())),
                  1);
    }
    ASSERT_EQ(REEL(lib, Play)(port, main.AsPlayWindow()), 1);
    // The draw callback comes after its frame, so two calls also mean that both frames have been
    // drawn into the second window, and its raster can be read.
    ASSERT_TRUE(WaitUntil([&] { return drawn.calls >= 2; }));
    EXPECT_EQ(lib.State(port).framesShown, 2u);
    EXPECT_FALSE(drawn.onTestThread);
    // A quarter turn clockwise: sector 0 (just right of straight up) now lies right of the centre.
    const platform::Raster raster = platform::Windows::rasterCopy(second.handle);
    // Takes a bearing clockwise from straight up and reads the pixel 36 from the centre of the 120
    // x 120 window. Rows count downward, hence the minus before the cosine: a bearing of 112.5
    // degrees reads pixel 93, 73.
    const auto sectorAt = [&raster](double bearingDegrees) {
        const double b = bearingDegrees * 3.14159265358979 / 180;
        const int x = static_cast<int>(60 + 36 * std::sin(b));
        const int y = static_cast<int>(60 - 36 * std::cos(b));
        const platform::ColorRef c = raster.pixel(x, y);
        return Streamformat::SectorOfColour(
            Streamformat::Rgb{platform::redOf(c), platform::greenOf(c), platform::blueOf(c)});
    };
    // The bearings 22.5 and 67.5 are the middles of sectors 0 and 1, well away from the edges
    // between colours; the 90 added is the turn sent above.
    EXPECT_EQ(sectorAt(22.5 + 90), 0);
    EXPECT_EQ(sectorAt(67.5 + 90), 1);
    // A last argument of 0 removes the region, and no window or parameters are needed for that.
    ASSERT_EQ(REEL(lib, FisheyeSecondRegion)(port, 0, nullptr, 0), 1);
    EXPECT_EQ(REEL(lib, FisheyeEptzUpdate)(port, &turn, 1), 0) << "no second region any more";
    const std::vector<uint8_t> frame = FisheyeFrame(3, 96);
    ASSERT_EQ(REEL(lib, InputData)(port, reinterpret_cast<const char*>(frame.data()),
                                   static_cast<int>(frame.size())),
              1);
    // The port still plays, so a third frame is shown in the main window; only then does an
    // unchanged count of 2 prove that the region's callback no longer runs.
    ASSERT_TRUE(WaitUntil([&] { return lib.State(port).framesShown >= 3; }));
    EXPECT_EQ(drawn.calls, 2);
    ASSERT_EQ(REEL(lib, Stop)(port), 1);
    lib.Get<ReelcastSim::ResetFn>("Sim_Reset")();
}

}  // namespace
