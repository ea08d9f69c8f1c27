/*
 * Runs live streams against the simulated devices of the fixture and checks what the data callback
 * receives and when it stops. A test logs in, starts a stream, registers a callback and waits
 * until enough blocks have come; after the stop, the content tests feed the blocks through a
 * FrameParser and compare headers and payloads. Blocks come in on another thread, so Sink guards
 * them with a mutex and keeps its flags atomic. Sinks live on the test's stack, so a stream has to
 * be ended, by its handle or by a logout, before its sink goes out of scope.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sdkshelf/streamformat/FrameParser.h"
#include "sdkshelf/streamformat/JpegCodec.h"
#include "sdkshelf/streamformat/OsdRecords.h"
#include "sdkshelf/wirelink/tests/SimFixture.h"

namespace {

using namespace std::chrono_literals;

// Collects the blocks of one stream; remembers whether any arrived after the stop returned.
struct Sink {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::vector<uint8_t>> blocks;
    // Set by the test once its stop call has returned; a callback that starts later finds it set
    // and raises lateBlock.
    std::atomic<bool> stopped{false};
    std::atomic<bool> lateBlock{false};
    // True from the first to the last statement of OnData, so a test can see whether a stop
    // returned while a callback was still running.
    std::atomic<bool> inCallback{false};
    // The thread of the latest callback, written under the mutex.
    std::thread::id thread;
    // How long OnData pauses before it stores a block. It must be set before the callback is
    // registered, because it is neither atomic nor guarded.
    std::chrono::milliseconds hold{0};

    static void OnData(int32_t, int32_t dataType, const uint8_t* data, int32_t length, void* user) {
        auto* sink = static_cast<Sink*>(user);
        sink->inCallback = true;
        if (sink->stopped) {
            sink->lateBlock = true;
        }
        // The pause comes before the lock is taken, so a long hold does not keep WaitFor from
        // looking at the blocks.
        std::this_thread::sleep_for(sink->hold);
        {
            std::lock_guard<std::mutex> lock(sink->mutex);
            EXPECT_EQ(dataType, WirelinkApi::kDataStream);
            // The bytes are copied, so a test can parse them long after the callback has returned.
            sink->blocks.emplace_back(data, data + length);
            sink->thread = std::this_thread::get_id();
        }
        sink->arrived.notify_all();
        sink->inCallback = false;
    }
    // Waits until `count` blocks are stored or five seconds have passed, and returns whether the
    // count was reached. The condition is tested before the first wait too, so blocks that came
    // earlier are not missed.
    bool WaitFor(size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return arrived.wait_for(lock, 5s, [&] { return blocks.size() >= count; });
    }
};

class WirelinkStreamTest : public WirelinkTesting::SimFixture {};

TEST_F(WirelinkStreamTest, LiveFramesAreDecodablePicturesOfTheStream) {
    const int32_t login = LoginAdmin();
    const int32_t play = WIRELINK_RealPlayEx(login, 1, 0, WirelinkApi::kStreamExtra1);
    ASSERT_GT(play, 0);
    Sink sink;
    ASSERT_EQ(WIRELINK_SetRealDataCallBack(play, &Sink::OnData, &sink), 1);
    ASSERT_TRUE(sink.WaitFor(3));
    EXPECT_EQ(WIRELINK_StopRealPlay(play), 1);
    // Delivery must not happen on the thread that called the SDK, which is blocked in WaitFor
    // during that time.
    EXPECT_NE(sink.thread, std::this_thread::get_id());

    Streamformat::FrameParser parser;
    // The blocks are read here without the mutex, which relies on the stop leaving no callback
    // running; NoBlockArrivesAfterStopReturns checks that rule.
    for (const auto& block : sink.blocks) {
        parser.Feed(block.data(), block.size());
    }
    Streamformat::Frame frame;
    uint32_t previous = 0;
    int frames = 0;
    while (parser.Next(frame)) {
        EXPECT_EQ(frame.header.channel, 1);
        EXPECT_EQ(frame.header.width, 64);
        EXPECT_EQ(frame.header.height, 48);
        EXPECT_GE(frame.header.year, 2000);
        // The first frame has no predecessor to compare with, and its number is not assumed to be
        // 0, since frames may have gone out before the callback was set. From then on a gap or a
        // repeat fails: after 7 only 8 is accepted.
        if (frames > 0) {
            EXPECT_EQ(frame.header.sequence, previous + 1);
        }
        previous = frame.header.sequence;
        Streamformat::Picture picture;
        // Decoding the payload shows that it is a whole picture; its size must then agree with the
        // 64 by 48 of the frame header.
        ASSERT_TRUE(Streamformat::JpegCodec::Decode(frame.payload.data(), frame.payload.size(), picture));
        EXPECT_EQ(picture.Width(), 64);
        EXPECT_EQ(picture.Height(), 48);
        ++frames;
    }
    EXPECT_GE(frames, 3);
}

// Every frame of the blocks a sink received.
std::vector<Streamformat::Frame> FramesOf(Sink& sink) {
    // A new parser takes the blocks in order of arrival, so a frame need not match the bounds of a
    // block. The mutex is held to the end of the function, so a caller must not hold it already.
    Streamformat::FrameParser parser;
    std::lock_guard<std::mutex> lock(sink.mutex);
    for (const auto& block : sink.blocks) {
        parser.Feed(block.data(), block.size());
    }
    std::vector<Streamformat::Frame> frames;
    Streamformat::Frame frame;
    while (parser.Next(frame)) {
        frames.push_back(frame);
    }
    return frames;
}

TEST_F(WirelinkStreamTest, OnScreenDisplayTextsFollowTheFramesOfTheirEncoding) {
    // Channel 0 gives no encoding and is expected to stream with 13, while channel 1 asks for 4
    // and the "items" form. The frame rate of 50 keeps the wait for the once-a-second items short.
    const std::string devices = R"({"devices": [{"address": "10.0.0.9", "port": 37777, "channels": 2,
      "user": "admin", "password": "pw", "streams": {"main": {"width": 64, "height": 48, "frameRate": 50}},
      "osd": [{"channel": 0, "texts": [{"text": "Gate\nNorth", "x": 10, "y": 20, "size": 12, "align": 1}]},
              {"channel": 1, "form": "items", "encoding": 4,
               "texts": [{"text": "kept", "x": 3, "y": 4, "size": 9}, {"text": "hidden", "shown": false}]}]}]})";
    ASSERT_EQ(WIRELINK_Sim_SetDevicesText(devices.c_str()), 1);
    WirelinkApi::DeviceInfo info{};
    int32_t error = -1;
    const int32_t login = WIRELINK_LoginEx("10.0.0.9", 37777, "admin", "pw", 0, nullptr, &info, &error);
    ASSERT_GT(login, 0);
    // One channel with the encoding its video frames must report and the stream type its display
    // frames must carry. The record type also selects which of the two payload layouts is checked
    // below.
    struct Case {
        int channel;
        int encoding;
        uint16_t recordType;
    };
    for (const Case& c : {Case{0, 13, 13}, Case{1, 4, 1}}) {
        const int32_t play = WIRELINK_RealPlayEx(login, c.channel, 0, WirelinkApi::kStreamMain);
        ASSERT_GT(play, 0);
        Sink sink;
        ASSERT_EQ(WIRELINK_SetRealDataCallBack(play, &Sink::OnData, &sink), 1);
        // Display items come once a second (50 frames): the first ones may have gone out before the
        // callback was set, so a second and a bit of the stream is taken.
        ASSERT_TRUE(sink.WaitFor(c.recordType == 13 ? 4 : 2 * 50 + 4));
        EXPECT_EQ(WIRELINK_StopRealPlay(play), 1);
        int videos = 0;
        int texts = 0;
        for (const Streamformat::Frame& frame : FramesOf(sink)) {
            if (frame.header.kind == Streamformat::kFrameVideoJpeg) {
                EXPECT_EQ(Streamformat::VideoEncoding(frame.header), c.encoding);
                ++videos;
                continue;
            }
            // Whatever is not video must be a display frame. The assert ends the test here, so the
            // payload of another kind is never read with the wrong layout.
            ASSERT_EQ(frame.header.kind, Streamformat::kFrameOsd);
            EXPECT_EQ(frame.header.streamType, c.recordType);
            ++texts;
            if (c.recordType == 13) {
                std::vector<Streamformat::OsdText> read;
                ASSERT_TRUE(Streamformat::ReadOsdTexts(frame.payload.data(), frame.payload.size(), read));
                ASSERT_EQ(read.size(), 1u);
                // The raw string above holds a backslash and an "n", which the JSON reader turns
                // into a line break; the expected text is therefore two lines, not the escape.
                EXPECT_EQ(read[0].text, "Gate\nNorth");
                EXPECT_EQ(read[0].x, 10);
                EXPECT_EQ(read[0].y, 20);
                EXPECT_EQ(read[0].fontSize, 12);
                EXPECT_EQ(read[0].alignment, 1);
                continue;
            }
            // Two display items of the decoder's layout; only the first is shown.
            ASSERT_EQ(frame.payload.size(), 2u * 176056);
            // Item 0 starts at byte 0 and item 1 at byte 176056. The shown item begins with 8 and
            // the hidden one with 0, so the hidden text still takes its place in the payload.
            EXPECT_EQ(frame.payload[0], 8);
            EXPECT_EQ(frame.payload[176056], 0);
            // Inside the first item, byte 175796 holds the configured size 9 and the text starts
            // at 175808. The string is built up to the first zero byte, so the comparison also
            // checks that "kept" is terminated.
            EXPECT_EQ(frame.payload[175796], 9);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(frame.payload.data()) + 175808), "kept");
        }
        // Both kinds must have been seen, or the checks inside the loop could pass without having
        // run.
        EXPECT_GE(videos, 1);
        EXPECT_GE(texts, 1) << c.channel;
    }
}

// Scripted packets (a binary block and a camera's text) follow every video frame with its stamp;
// packets without a type or with bad hexadecimal are left out.
TEST_F(WirelinkStreamTest, AnalysisPacketsFollowEveryVideoFrameWithItsStamp) {
    const std::string devices = R"({"devices": [{"address": "10.0.0.9", "port": 37777,
      "user": "admin", "password": "pw", "streams": {"main": {"width": 64, "height": 48, "frameRate": 50}},
      "analysis": [{"channel": 0, "packets": [{"type": 16, "hex": "28000000ff"},
                                              {"type": 20, "text": "{\"FocusStatus\": {\"Status\": 1}}"},
                                              {"hex": "00"}, {"type": 16, "hex": "2g"}]}]}]})";
    ASSERT_EQ(WIRELINK_Sim_SetDevicesText(devices.c_str()), 1);
    WirelinkApi::DeviceInfo info{};
    int32_t error = -1;
    const int32_t login = WIRELINK_LoginEx("10.0.0.9", 37777, "admin", "pw", 0, nullptr, &info, &error);
    ASSERT_GT(login, 0);
    const int32_t play = WIRELINK_RealPlayEx(login, 0, 0, WirelinkApi::kStreamMain);
    ASSERT_GT(play, 0);
    Sink sink;
    ASSERT_EQ(WIRELINK_SetRealDataCallBack(play, &Sink::OnData, &sink), 1);
    // One video frame and its two valid packets make a group of three, so nine blocks cover three
    // groups at one frame a block.
    ASSERT_TRUE(sink.WaitFor(9));
    EXPECT_EQ(WIRELINK_StopRealPlay(play), 1);
    std::vector<std::string> seen;
    // The stamp of the latest video frame; the packets after it are compared with it until the
    // next video frame replaces it.
    uint64_t videoStamp = 0;
    for (const Streamformat::Frame& frame : FramesOf(sink)) {
        if (frame.header.kind == Streamformat::kFrameVideoJpeg) {
            videoStamp = frame.header.timestampMs;
            seen.push_back("video");
            continue;
        }
        ASSERT_EQ(frame.header.kind, Streamformat::kFrameAnalysis);
        EXPECT_EQ(frame.header.timestampMs, videoStamp);
        // Each packet becomes "type payload" in one string, so that order, type and bytes can be
        // compared together below.
        seen.push_back(std::to_string(frame.header.streamType) + " " +
                       std::string(frame.payload.begin(), frame.payload.end()));
    }
    // Guards the indexes 0 to 3 read next.
    ASSERT_GE(seen.size(), 6u);
    EXPECT_EQ(seen[0], "video");
    // The length 5 is given because the payload holds zero bytes; without it the expected string
    // would end after the first byte.
    EXPECT_EQ(seen[1], std::string("16 ") + std::string("\x28\x00\x00\x00\xff", 5));
    EXPECT_EQ(seen[2], "20 {\"FocusStatus\": {\"Status\": 1}}");
    // The next video frame comes straight after the second packet, which shows that the two
    // invalid packets produced no frame of their own.
    EXPECT_EQ(seen[3], "video");
}

TEST_F(WirelinkStreamTest, NoBlockArrivesAfterStopReturns) {
    const int32_t login = LoginAdmin();
    // The race between stop and callback depends on timing, so it is tried five times, each with a
    // new stream and a new sink.
    for (int round = 0; round < 5; ++round) {
        const int32_t play = WIRELINK_RealPlayEx(login, 0, 0, WirelinkApi::kStreamMain);
        ASSERT_GT(play, 0);
        Sink sink;
        sink.hold = 5ms;  // widens the window in which a stop meets a callback in flight
        WIRELINK_SetRealDataCallBack(play, &Sink::OnData, &sink);
        ASSERT_TRUE(sink.WaitFor(1));
        EXPECT_EQ(WIRELINK_StopRealPlay(play), 1);
        // Has to be read before anything else waits: a callback still running now would mean that
        // the stop did not wait for it.
        EXPECT_FALSE(sink.inCallback);
        sink.stopped = true;
        // At 5 ms a callback, 50 ms leaves time for several late blocks to show up if the stream
        // were still running.
        std::this_thread::sleep_for(50ms);
        EXPECT_FALSE(sink.lateBlock);
        // The handle is used up by the first stop, so a second one reports 0.
        EXPECT_EQ(WIRELINK_StopRealPlay(play), 0);
    }
    EXPECT_EQ(WIRELINK_Sim_ActiveStreams(), 0);
}

TEST_F(WirelinkStreamTest, StopFromInsideTheCallbackDoesNotWaitForItself) {
    const int32_t login = LoginAdmin();
    struct SelfStop {
        int32_t play = 0;
        std::atomic<int> calls{0};
        static void OnData(int32_t handle, int32_t, const uint8_t*, int32_t, void* user) {
            auto* self = static_cast<SelfStop*>(user);
            // The counter is atomic and the old value is compared, so the first call alone stops
            // the stream. That stop runs on the delivering thread, where waiting for the running
            // callback to end would never finish.
            if (self->calls++ == 0) {
                WIRELINK_StopRealPlay(handle);
            }
        }
    };
    SelfStop self;
    self.play = WIRELINK_RealPlayEx(login, 0, 0, WirelinkApi::kStreamDefault);
    WIRELINK_SetRealDataCallBack(self.play, &SelfStop::OnData, &self);
    // Polls for the first callback for at most 200 * 5 ms = 1 second, so a stream that never
    // delivers fails the test instead of hanging it.
    for (int i = 0; i < 200 && self.calls == 0; ++i) {
        std::this_thread::sleep_for(5ms);
    }
    // Gives the stream time to deliver again; the count must still be 1 afterwards.
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(self.calls, 1);
    EXPECT_EQ(WIRELINK_Sim_ActiveStreams(), 0);
}

TEST_F(WirelinkStreamTest, StreamRequestsAreCheckedAndCounted) {
    const int32_t login = LoginAdmin();
    // A refused request returns 0 and leaves its reason in WIRELINK_GetLastError, which is read
    // right after it, before another call can replace the reason. Channels count from 0, so 2 is
    // the third one.
    EXPECT_EQ(WIRELINK_RealPlayEx(login, 2, 0, WirelinkApi::kStreamMain), 0);
    EXPECT_EQ(static_cast<uint32_t>(WIRELINK_GetLastError()), WirelinkApi::kErrorNoSuchChannel);
    EXPECT_EQ(WIRELINK_RealPlayEx(login, 0, 0, WirelinkApi::kStreamExtra2), 0);
    EXPECT_EQ(static_cast<uint32_t>(WIRELINK_GetLastError()), WirelinkApi::kErrorNoSuchStream);
    // 0 is not a login handle, so the request fails whatever its channel and stream.
    EXPECT_EQ(WIRELINK_RealPlayEx(0, 0, 0, WirelinkApi::kStreamMain), 0);

    const int32_t play = WIRELINK_RealPlayEx(login, 0, 0, WirelinkApi::kStreamMain);
    Sink sink;
    WIRELINK_SetRealDataCallBack(play, &Sink::OnData, &sink);
    ASSERT_TRUE(sink.WaitFor(2));
    EXPECT_GT(WIRELINK_GetStatiscFlux(login, play), 0);
    EXPECT_NE(
        CallLog().find("WIRELINK_RealPlayEx login=" + std::to_string(login) + " channel=0 window=0 type=2"),
        std::string::npos);
    // Logging out ends the login's streams.
    EXPECT_EQ(WIRELINK_Logout(login), 1);
    // The stream was never stopped by its handle, so the logout alone must bring the count to 0.
    EXPECT_EQ(WIRELINK_Sim_ActiveStreams(), 0);
    sink.stopped = true;
    std::this_thread::sleep_for(40ms);
    EXPECT_FALSE(sink.lateBlock);
}

}  // namespace
