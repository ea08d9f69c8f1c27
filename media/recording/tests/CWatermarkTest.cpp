// The watermark check through its page methods: pictures checked at once, recordings fed to the
// play library's checking build (loaded by module name) with progress and reports as page events,
// and folder listings in groups of ten.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "media/recording/CWatermark.h"
#include "media/recording/tests/RecordingHost.h"

namespace {

namespace fs = std::filesystem;
using RecordingTesting::RecordingHost;

// A frame of the stream format whose picture is noise, so each frame is some kilobytes long.
std::vector<uint8_t> NoisyFrame(uint32_t sequence) {
    Streamformat::Picture picture(160, 120, {0, 0, 0});
    // Seeding with the sequence number makes the noise repeatable: the same sequence number gives
    // the same picture in every recording that holds it.
    std::mt19937 random(sequence);
    for (uint8_t& value : picture.Pixels()) {
        value = static_cast<uint8_t>(random());
    }
    Streamformat::FrameHeader header{};
    header.kind = Streamformat::kFrameVideoJpeg;
    header.sequence = sequence;
    header.width = 160;
    header.height = 120;
    header.timestampMs = sequence * 40;
    header.year = 2026;
    header.month = 12;
    header.day = 17;
    header.hour = 2;
    header.minute = 3;
    // The second is the only part of the time that changes, so a report names its frame by its
    // time: frame 7 carries 02:03:07. Beyond 59 frames the seconds repeat.
    header.second = static_cast<int16_t>(sequence % 60);
    header.frameRate = 25;
    header.flags = Streamformat::kFlagKeyFrame;
    return Streamformat::FrameWriter::Write(header, Streamformat::JpegCodec::Encode(picture, 80));
}

// --- pictures ---

// A picture with its marker and watermark block: marker at 100, the table at marker + 1792
// (copy offset L, data offset D, count E), the copy at marker + 1792 + L, the data at
// S + D + marker + 2048 (+ 256 with the flag at block byte 556).
struct PictureLayout {
    // Counted from the table, not from the marker: with the marker at 100 the copy starts at 100 +
    // 1792 + 16 = 1908.
    int32_t copyAt = 16;
    // With no segment and no flag the data starts at 500 + 100 + 2048 = 2648, so both copies of
    // the default 32 bytes lie well inside the 4000 byte file.
    int32_t dataAt = 500;
    int32_t count = 32;
    // 0 means no segment is counted and S stays 0. Otherwise this is a position in the file whose
    // bytes 2 and 3 hold the segment's length, high byte first.
    uint16_t segmentAt = 0;  // block byte 542
    std::vector<uint8_t> segmentBytes;
    uint16_t extraFlag = 0;  // block byte 556
    size_t length = 4000;
    int64_t dataPlacedAt = -1;  // where the data copy goes; -1: where the check looks for it
    bool alterData = false;
    bool marker = true;
};

// Builds the picture in a buffer larger than any layout here needs, then cuts it to the wanted
// length. Offsets that point behind the end can thus be written like the others, and the cut
// removes what the file must not hold. The data position is worked out here in the same way as the
// check is expected to do it, so a change to the formula has to be made on both sides.
std::vector<uint8_t> MakePicture(const PictureLayout& layout) {
    constexpr int kMarker = 100;
    std::vector<uint8_t> bytes(10000, 0x20);  // cut to the length at the end
    bytes[0] = 0xFF;
    bytes[1] = 0xD8;
    // memcpy is used because the fields may lie at any byte position, where a write through a
    // wider pointer could be misaligned. The values go in with the byte order of the machine.
    auto put32 = [&](size_t at, int32_t value) { std::memcpy(bytes.data() + at, &value, 4); };
    auto put16 = [&](size_t at, uint16_t value) { std::memcpy(bytes.data() + at, &value, 2); };
    if (layout.marker) {
        const uint8_t mark[] = {0xFF, 0xFE, 0x07, 0xFE};
        std::memcpy(bytes.data() + kMarker, mark, 4);
    }
    put16(kMarker + 542, layout.segmentAt);
    put16(kMarker + 556, layout.extraFlag);
    for (size_t i = 0; i < layout.segmentBytes.size(); ++i) {
        bytes[layout.segmentAt + 2 + i] = layout.segmentBytes[i];
    }
    put32(kMarker + 1792, layout.copyAt);
    put32(kMarker + 1796, layout.dataAt);
    put32(kMarker + 1800, layout.count);
    int64_t segment = 0;
    if (layout.segmentAt != 0) {
        // The comparison is with the final length, not with the 10000 bytes of the buffer, because
        // the check sees only the cut file. A segment at 5000 in a 4000 byte file takes the
        // presets 0x02 and 0xA4, so S = 2 * 256 + 164 + 2 = 678 and the data goes to 678 + 2648 =
        // 3326.
        const uint8_t first = layout.segmentAt + 2u < layout.length ? bytes[layout.segmentAt + 2u] : 0x02;
        const uint8_t second = layout.segmentAt + 3u < layout.length ? bytes[layout.segmentAt + 3u] : 0xA4;
        // The sum is cut to 16 bits, so length bytes 0xFF 0xFF would give 65537 and wrap to 1.
        segment = static_cast<uint16_t>(first * 256 + second + 2);
    }
    const int64_t dataAt = layout.dataPlacedAt >= 0
                               ? layout.dataPlacedAt
                               : segment + layout.dataAt + kMarker + 2048 + (layout.extraFlag != 0 ? 256 : 0);
    // The same values go to both places, which is what makes the copies agree. At most 64 bytes
    // are written even when the table claims more, so a layout with a count of 4000 still fits the
    // buffer while its table keeps the large number.
    for (int32_t i = 0; i < layout.count && i < 64; ++i) {
        const uint8_t value = static_cast<uint8_t>(0x30 + i);
        bytes[static_cast<size_t>(kMarker + 1792 + layout.copyAt + i)] = value;
        if (dataAt + i < static_cast<int64_t>(bytes.size())) {
            bytes[static_cast<size_t>(dataAt + i)] = value;
        }
    }
    if (layout.alterData) {
        // One flipped bit in the data alone is enough to make the copies differ: byte 5 turns from
        // 0x35 into 0x34, and the copy beside the table keeps 0x35.
        bytes[static_cast<size_t>(dataAt + 5)] ^= 0x01;
    }
    bytes.resize(layout.length);
    return bytes;
}

// Runs a CWatermark inside the recording host and reaches the simulated play library behind it
// through functions looked up by name. Tests start checks as a page would, then pump events and
// compare what arrived with the library's own call log and port state.
class CWatermarkTest : public RecordingHost {
  protected:
    void SetUp() override {
        RecordingHost::SetUp();
        // The library keeps its log, holds and injected failures outside this fixture, so it is
        // reset before each test and again after it. Otherwise one test's calls would show up in
        // the next one's log.
        guardReset_ = Guard<ReelcastSim::ResetFn>("REEL_Sim_Reset");
        ASSERT_NE(guardReset_, nullptr);
        guardReset_();
        watermark_ = std::make_unique<Avcore::CWatermark>(&context_);
    }
    void TearDown() override {
        // The watermark object was given a pointer to the host's context, so it goes first, before
        // the library is reset and the host is torn down.
        watermark_.reset();
        // TearDown also runs when the assertion in SetUp failed, and the pointer is null then.
        if (guardReset_ != nullptr) {
            guardReset_();
        }
        RecordingHost::TearDown();
    }

    // The cast is unchecked: the type given as Fn has to match the function exported under that
    // name. SetUp tests its result for null, the other callers use it directly.
    template <class Fn>
    Fn Guard(const char* name) {
        return reinterpret_cast<Fn>(modules_.ResolveFunction(Avcore::kWatermarkLibraryModule, name));
    }
    ReelcastSim::PortState GuardPort() {
        ReelcastSim::PortState state{};
        Guard<ReelcastSim::GetPortStateFn>("REEL_Sim_GetPortState")(ReelcastApi::kWatermarkPort, &state);
        return state;
    }

    // The result has two meanings. For a recording it tells whether a check was started, and the
    // outcome follows as events; for a picture it is the verdict itself.
    bool Start(const std::string& path) {
        Json::Value params;
        params["fullPath"] = path;
        return Call("StartVerifyWatermark", params).asBool();
    }
    std::string GuardCallLog() {
        auto get = Guard<ReelcastSim::GetCallLogFn>("REEL_Sim_GetCallLog");
        // The first call passes no buffer and only asks for the length. One character is added for
        // the terminator, and the second call's result trims the string to the text.
        std::string text(static_cast<size_t>(get(nullptr, 0)) + 1, '\0');
        text.resize(static_cast<size_t>(get(text.data(), static_cast<int>(text.size()))));
        return text;
    }

    // Runs the handed-over events until the condition holds; false when it did not in time.
    bool PumpUntil(const std::function<bool()>& condition) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            // Pumping comes before the test of the condition, so the condition sees the events
            // handed over so far. The time limit is looked at last, which gives the condition at
            // least one try.
            Pump();
            if (condition()) {
                return true;
            }
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    std::vector<Json::Value> Params(const std::string& event) {
        std::vector<Json::Value> params;
        for (const Json::Value& text : Events(event)) {
            params.push_back(text["params"]);
        }
        return params;
    }
    // (pos, status) of every "WaterMarkPos" so far.
    std::vector<std::pair<int, int>> Positions() {
        std::vector<std::pair<int, int>> positions;
        for (const Json::Value& p : Params("WaterMarkPos")) {
            EXPECT_EQ(p["total"].asInt(), 100);
            positions.emplace_back(p["pos"].asInt(), p["status"].asInt());
        }
        return positions;
    }
    // Waits for the end of the check and its final "WaterMarkPos" (any status but progress).
    bool WaitForEnd() {
        // Both parts are needed: the worker must be done, so that the next start is not refused,
        // and its final event must have been delivered. Positions are gathered since the last
        // ClearTexts, so a test that runs several checks clears between them, or an earlier final
        // status would satisfy the wait. A check that ends without an event would use up the whole
        // time limit here.
        return PumpUntil([&] {
            if (watermark_->IsChecking()) {
                return false;
            }
            Pump();  // what the check handed over came before its end
            for (const auto& [pos, status] : Positions()) {
                if (status != 0) {
                    return true;
                }
            }
            return false;
        });
    }

    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        const fs::path path = folder_ / name;
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete when its path is returned. An existing file of the same name is replaced.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    // A recording of `count` frames; `alter` may change or drop (false) the bytes of a frame.
    std::string WriteRecording(const std::string& name, uint32_t count,
                               const std::function<bool(uint32_t, std::vector<uint8_t>&)>& alter = {}) {
        std::vector<uint8_t> bytes;
        for (uint32_t sequence = 1; sequence <= count; ++sequence) {
            std::vector<uint8_t> frame = NoisyFrame(sequence);
            // An empty function counts as false and keeps the frame as it is. A dropped frame
            // leaves a gap in the sequence numbers, since the later frames keep theirs.
            if (alter && !alter(sequence, frame)) {
                continue;
            }
            bytes.insert(bytes.end(), frame.begin(), frame.end());
        }
        return WriteFile(name, bytes);
    }

    ReelcastSim::ResetFn guardReset_ = nullptr;
    std::unique_ptr<Avcore::CWatermark> watermark_;
};

TEST_F(CWatermarkTest, ARecordingOf10000BytesReportsItsProgressAndItsEnd) {
    const std::string path = WriteFile("ten-thousand.dav", std::vector<uint8_t>(10000, 0x11));
    EXPECT_TRUE(Start(path));
    ASSERT_TRUE(WaitForEnd());
    // Percents are rounded down: steps of 4096 bytes give 40.96 and 81.92, hence 40 and 81.
    // Progress has status 0, and the last event has status 1.
    EXPECT_EQ(Positions(), (std::vector<std::pair<int, int>>{{0, 0}, {40, 0}, {81, 0}, {100, 1}}));
    const std::string log = GuardCallLog();
    std::vector<std::string> calls;
    // The log has one call per line, written as name(arguments). Repeats in a row are folded into
    // one entry, so the comparison fixes the order of the calls but not how many chunks were fed.
    for (size_t at = 0, end = 0; (end = log.find('(', at)) != std::string::npos;
         at = log.find('\n', end) + 1) {
        const std::string name = log.substr(at, end - at);
        if (calls.empty() || calls.back() != name) {
            calls.push_back(name);
        }
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"REEL_SetStreamOpenMode", "REEL_OpenStream",
                                               "REEL_SetDisplayCallBack", "REEL_SetDecCallBack", "REEL_Play",
                                               "REEL_SetWaterMarkCallBackEx", "REEL_InputData", "REEL_Stop",
                                               "REEL_CloseStream"}))
        << log;
    EXPECT_NE(log.find("REEL_OpenStream(90,null,0,102400)"), std::string::npos) << log;
    EXPECT_NE(log.find("REEL_InputData(90,"), std::string::npos) << log;
}

// Start still returns true for both files; the page learns of the problem only from a single event
// at 0 percent, with -2 for the empty file and -3 for the missing one.
TEST_F(CWatermarkTest, EmptyAndMissingFilesEndWithTheirStatus) {
    struct Case {
        std::string path;
        std::pair<int, int> end;
    };
    const Case cases[] = {
        {WriteFile("empty.dav", {}), {0, -2}},
        {(folder_ / "missing.dav").string(), {0, -3}},
    };
    for (const Case& c : cases) {
        ClearTexts();
        EXPECT_TRUE(Start(c.path)) << c.path;
        ASSERT_TRUE(WaitForEnd()) << c.path;
        EXPECT_EQ(Positions(), (std::vector<std::pair<int, int>>{c.end})) << c.path;
        EXPECT_TRUE(Params("WaterMarkInfo").empty());
    }
}

// Frames altered after writing are reported at those frames: the watermark found first, then an
// altered header (2), an altered picture (3) and a missing frame (4, at the frame behind it), with
// error numbers that go on counting in the next check.
TEST_F(CWatermarkTest, AlteredFramesAreReportedWithTheirErrorTypes) {
    const std::string path =
        WriteRecording("altered.dav", 24, [](uint32_t sequence, std::vector<uint8_t>& frame) {
            if (sequence == 2) {
                // A flipped bit in a header field leaves the picture bytes alone, while the change
                // in frame 4 lies 700 bytes behind the header and leaves the header alone. Each
                // frame thus causes its own error type.
                frame[offsetof(Streamformat::FrameHeader, streamType)] ^= 0x01;
            } else if (sequence == 4) {
                frame[Streamformat::kFrameHeaderSize + 700] ^= 0x40;
            }
            return sequence != 6;
        });
    ASSERT_GT(fs::file_size(path), 2u * 102400) << "the frames checked lie well before the end";
    // The second round uses the same CWatermark, so its error numbers go on: 1, 2, 3 in the first
    // round and 4, 5, 6 in the second.
    for (int round = 0; round < 2; ++round) {
        ClearTexts();
        EXPECT_TRUE(Start(path));
        ASSERT_TRUE(WaitForEnd());
        // Status 1 says that the check reached the end, not that the recording is unaltered; the
        // alterations show only in the "WaterMarkInfo" events.
        EXPECT_EQ(Positions().back(), (std::pair<int, int>{100, 1}));
        const std::vector<Json::Value> infos = Params("WaterMarkInfo");
        ASSERT_GE(infos.size(), 4u);
        EXPECT_EQ(infos[0]["waterMark"].asString(), "WLF1 channel 0");
        EXPECT_EQ(infos[0]["waterMarkNo"].asInt(), 1);
        EXPECT_EQ(infos[0]["errNo"].asInt(), 0);
        EXPECT_EQ(infos[0]["errType"].asInt(), 1);
        EXPECT_EQ(infos[0]["time"].asString(), "");
        struct Expected {
            int type;
            const char* time;
        };
        // The seconds are the sequence numbers of the frames. Frame 6 was dropped, so its error
        // carries the time of frame 7.
        const Expected expected[] = {
            {2, "2026-12-17 02:03:02"}, {3, "2026-12-17 02:03:04"}, {4, "2026-12-17 02:03:07"}};
        for (int i = 0; i < 3; ++i) {
            const Json::Value& info = infos[static_cast<size_t>(i) + 1];
            EXPECT_EQ(info["errType"].asInt(), expected[i].type) << i;
            EXPECT_EQ(info["errNo"].asInt(), round * 3 + i + 1) << "counted across checks";
            EXPECT_EQ(info["waterMark"].asString(), "");
            EXPECT_EQ(info["waterMarkNo"].asInt(), 0);
            EXPECT_EQ(info["time"].asString(), expected[i].time);
        }
    }
}

// The altered frame is the very last one, with no data behind it to push it through the library.
// Its report must still arrive before the check ends.
TEST_F(CWatermarkTest, TheLastFramesOfASmallRecordingAreCheckedToo) {
    const std::string path =
        WriteRecording("short.dav", 4, [](uint32_t sequence, std::vector<uint8_t>& frame) {
            if (sequence == 4) {
                frame[Streamformat::kFrameHeaderSize + 900] ^= 0x02;
            }
            return true;
        });
    ASSERT_LT(fs::file_size(path), 102400u) << "the whole recording fits the library's buffer";
    EXPECT_TRUE(Start(path));
    ASSERT_TRUE(WaitForEnd());
    const std::vector<Json::Value> infos = Params("WaterMarkInfo");
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0]["errType"].asInt(), 1);
    EXPECT_EQ(infos[1]["errType"].asInt(), 3);
    EXPECT_EQ(infos[1]["time"].asString(), "2026-12-17 02:03:04");
}

TEST_F(CWatermarkTest, UnalteredRecordingReportsItsWatermarkOnce) {
    const std::string path = WriteRecording("genuine.dav", 24);
    EXPECT_TRUE(Start(path));
    ASSERT_TRUE(WaitForEnd());
    const std::vector<Json::Value> infos = Params("WaterMarkInfo");
    // All 24 frames are good, yet there is one event: a found watermark is reported once, not per
    // frame.
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0]["errType"].asInt(), 1);
}

// While the play library is busy the check waits at its chunk; a second start and a picture check
// come meanwhile, and a stop ends it with one "WaterMarkPos" that repeats the last percent.
TEST_F(CWatermarkTest, StopWhileTheLibraryIsBusyEndsWithOneStoppedStatus) {
    const std::string path = WriteRecording("long.dav", 60);
    // Decoding is held before the start, so nothing is taken out of the source buffer and the
    // check is sure to be still running at the stop.
    ASSERT_EQ(Guard<ReelcastSim::HoldDecodingFn>("REEL_Sim_HoldDecoding")(ReelcastApi::kWatermarkPort, 1), 1);
    EXPECT_TRUE(Start(path));
    ASSERT_TRUE(PumpUntil([&] { return GuardPort().queuedBytes > 102400 - 30000; }))
        << "the source buffer fills";
    // At least one progress event has to be there before the stop, because the final event is
    // compared with the percent before it.
    ASSERT_TRUE(PumpUntil([&] { return !Positions().empty(); }));
    EXPECT_FALSE(Start(path)) << "a check is running";
    EXPECT_TRUE(Start(WriteFile("genuine.jpeg", MakePicture(PictureLayout{}))))
        << "a picture is checked all the same";
    EXPECT_TRUE(Call("StopVerifyWatermark", Json::Value()).asBool());
    ASSERT_TRUE(WaitForEnd());
    const std::vector<std::pair<int, int>> positions = Positions();
    ASSERT_GE(positions.size(), 2u);
    EXPECT_EQ(positions.back().second, -1);
    EXPECT_EQ(positions.back().first, positions[positions.size() - 2].first) << "the last percent";
    EXPECT_LT(positions.back().first, 100);
    // Every event but the last is plain progress, so the stopped status occurs exactly once.
    for (size_t i = 0; i + 1 < positions.size(); ++i) {
        EXPECT_EQ(positions[i].second, 0);
    }
    Guard<ReelcastSim::HoldDecodingFn>("REEL_Sim_HoldDecoding")(ReelcastApi::kWatermarkPort, 0);
    // The stopped status of the first check would otherwise count as the end of the next one.
    ClearTexts();
    EXPECT_TRUE(Start(WriteFile("after.dav", std::vector<uint8_t>(100, 1)))) << "the next check starts";
    ASSERT_TRUE(WaitForEnd());
}

TEST_F(CWatermarkTest, AFailedPortOpeningEndsTheCheckWithoutAnEvent) {
    Guard<ReelcastSim::InjectFailureFn>("REEL_Sim_InjectFailure")("REEL_Play", 9);
    const std::string empty = WriteFile("empty.dav", {});
    EXPECT_TRUE(Start(empty));
    // WaitForEnd cannot be used, as it waits for a final event and this check sends none.
    ASSERT_TRUE(PumpUntil([&] { return !watermark_->IsChecking(); }));
    // An event handed over between the last pump and the end of the check would still be waiting.
    // This pump delivers it, so the empty list below really means that none was sent.
    Pump();
    EXPECT_TRUE(Positions().empty());
    const std::string log = GuardCallLog();
    // The stream was already open when playing failed, so it is closed again, directly and without
    // a REEL_Stop.
    EXPECT_NE(log.find("REEL_Play(90,0)\nREEL_CloseStream(90)"), std::string::npos) << log;
    // The failure hits one call only. The same empty file now gets its -2, which shows that the
    // silence before came from the port and not from the file.
    EXPECT_TRUE(Start(empty)) << "the next check starts";
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Positions(), (std::vector<std::pair<int, int>>{{0, -2}}));
}

TEST_F(CWatermarkTest, APictureIsVerifiedWhenItsTwoCopiesAgree) {
    struct Case {
        const char* name;
        PictureLayout layout;
        bool verified;
    };
    // Each case starts from the layout that verifies and changes only what it names, so a
    // different result comes from that change.
    const auto with = [](auto change) {
        PictureLayout layout;
        change(layout);
        return layout;
    };
    const Case cases[] = {
        {"genuine", PictureLayout{}, true},
        {"altered copy", with([](PictureLayout& l) { l.alterData = true; }), false},
        {"segment length read at its offset", with([](PictureLayout& l) {
             // The length bytes 1 and 0 give S = 256 + 0 + 2 = 258, which moves the data from 2648
             // to 2906.
             l.segmentAt = 10;
             l.segmentBytes = {0x01, 0x00};
         }),
         true},
        {"segment length beyond the end takes its presets",
         with([](PictureLayout& l) { l.segmentAt = 5000; }), true},
        {"extra block flag", with([](PictureLayout& l) { l.extraFlag = 1; }), true},
        {"data where the flag's extra block is not counted", with([](PictureLayout& l) {
             // The flag makes the check look at 2904, but the data lies at 2648, where it would be
             // without the flag. Only filler is found.
             l.extraFlag = 1;
             l.dataPlacedAt = 500 + 100 + 2048;
         }),
         false},
        {"copy offset 0", with([](PictureLayout& l) { l.copyAt = 0; }), false},
        {"copy offset 2048", with([](PictureLayout& l) { l.copyAt = 2048; }), false},
        {"copy offset 2047", with([](PictureLayout& l) {
             // The largest copy offset that is accepted: the copy starts at 100 + 1792 + 2047 =
             // 3939. With 2048 the copies agree as well, and the picture is refused for its
             // offset.
             l.copyAt = 2047;
             l.length = 6000;
         }),
         true},
        {"data offset 0", with([](PictureLayout& l) { l.dataAt = 0; }), false},
        {"count as long as the file", with([](PictureLayout& l) { l.count = 4000; }), false},
        {"data beyond the end", with([](PictureLayout& l) { l.dataAt = 3900; }), false},
        {"no marker", with([](PictureLayout& l) { l.marker = false; }), false},
        {"too short for the table", with([](PictureLayout& l) { l.length = 1892; }), false},
    };
    for (const Case& c : cases) {
        const std::string path = WriteFile("picture.jpg", MakePicture(c.layout));
        EXPECT_EQ(Avcore::CWatermark::VerifyPicture(path.c_str()), c.verified) << c.name;
    }
    EXPECT_FALSE(Avcore::CWatermark::VerifyPicture((folder_ / "missing.jpg").string().c_str()));
}

// The extension is compared without regard to case. The verdict comes back from the call itself,
// so neither an event nor an open stream may be left behind.
TEST_F(CWatermarkTest, PicturesAreCheckedAtOnceByTheirExtension) {
    const std::vector<uint8_t> genuine = MakePicture(PictureLayout{});
    for (const char* name : {"a.jpg", "b.JPG", "c.jpeg", "d.JPEG"}) {
        EXPECT_TRUE(Start(WriteFile(name, genuine))) << name;
    }
    PictureLayout altered;
    altered.alterData = true;
    EXPECT_FALSE(Start(WriteFile("e.jpg", MakePicture(altered))));
    EXPECT_TRUE(Positions().empty()) << "no worker ran";
    EXPECT_EQ(GuardPort().streamOpen, 0);
}

// --- folder listings ---

TEST_F(CWatermarkTest, TwentyThreeMatchesAreListedInGroupsOfTen) {
    const fs::path records = folder_ / "records";
    // The folder is named like a recording on purpose: with the 22 files it makes 23 matches,
    // listed as 10, 10 and 3. The text file must not be counted.
    fs::create_directories(records / "folder.dav");
    for (int i = 0; i < 22; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "clip%02d.dav", i);
        // The 10 extra bytes show that lengths are given in whole units of 1024 bytes, rounded
        // down: clip00 with 10 bytes is "0" and clip05 with 5130 bytes is "5".
        std::ofstream(records / name, std::ios::binary)
            << std::string(static_cast<size_t>(1024 * i + 10), 'x');
    }
    std::ofstream(records / "notes.txt") << "x";
    std::string given = records.string();
    // The page passes the folder with backslashes. The listing has to find it in that form and
    // return the same text in "WaterMarkDir".
    std::replace(given.begin(), given.end(), '/', '\\');
    Json::Value params;
    params["fileDir"] = given;
    params["filter"] = "*.dav";
    EXPECT_TRUE(Call("ListDirectory", params).asBool());
    const std::vector<Json::Value> events = Params("WaterMarkFilesInfo");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]["Files"].size(), 10u);
    EXPECT_EQ(events[1]["Files"].size(), 10u);
    EXPECT_EQ(events[2]["Files"].size(), 3u);
    EXPECT_EQ(events[0]["WaterMarkDir"].asString(), given);
    const Json::Value& first = events[0]["Files"][0];
    EXPECT_EQ(first["Name"].asString(), "clip00.dav");
    EXPECT_EQ(first["Length"].asString(), "0");
    EXPECT_EQ(events[0]["Files"][5]["Length"].asString(), "5");
    // The creation time is not known beforehand, so only its form is checked.
    EXPECT_TRUE(std::regex_match(first["CreateTime"].asString(),
                                 std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")))
        << first["CreateTime"];
    EXPECT_EQ(events[2]["Files"][2]["Name"].asString(), "folder.dav") << "folders match too";

    // With nothing to list the call returns false and sends no event at all, rather than one with
    // an empty list.
    for (const char* filter : {"", "*.mp4"}) {
        ClearTexts();
        params["filter"] = filter;
        EXPECT_FALSE(Call("ListDirectory", params).asBool()) << filter;
        EXPECT_TRUE(Events("WaterMarkFilesInfo").empty());
    }
    // 254 characters, a separator and the 5 of the filter make 260, one more than the limit.
    params["fileDir"] = std::string(254, 'd');
    params["filter"] = "*.dav";
    EXPECT_FALSE(Call("ListDirectory", params).asBool()) << "a pattern longer than 259 characters";
}

}  // namespace
