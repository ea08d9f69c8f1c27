// Video file conversion through its page methods, with the stream parser and the play library
// stand-ins loaded by module name: the output size rules, the container codes, real conversions
// that play back, and the failures of a start.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "media/recording/CVideoFileTransManager.h"
#include "media/recording/tests/RecordingHost.h"
#include "platform/tests/SmallFolder.h"
#include "sdkshelf/framesift/FramesiftSim.h"
#include "sdkshelf/streamformat/FrameParser.h"

namespace {

namespace fs = std::filesystem;
using Avcore::CVideoFileTransManager;
using Clock = std::chrono::steady_clock;
using RecordingTesting::RecordingHost;

// Builds small source files from frames written here, has the component convert them through its
// page methods, and judges the outcome by the "ConvertVideoFileStatus" events, the play library's
// call log and the frames found in the output. A start answers 0 when it runs and 2 when it
// cannot; from then on progress arrives as events, which the tests collect by pumping. The port
// stays taken until the next start or a stop, so the tests stop before they check it. Video frames
// are stamped 40 ms apart, which matches 25 a second.
std::vector<uint8_t> VideoFrame(uint32_t sequence, int width, int height) {
    Streamformat::Picture picture(width, height, {20, 90, 160});
    picture.FillRect(0, 0, width / 2, height / 2, {230, 40, 40});
    Streamformat::FrameHeader header{};
    header.kind = Streamformat::kFrameVideoJpeg;
    header.sequence = sequence;
    header.width = static_cast<uint16_t>(width);
    header.height = static_cast<uint16_t>(height);
    header.timestampMs = sequence * 40;
    header.year = 2026;
    header.month = 12;
    header.day = 17;
    header.frameRate = 25;
    header.flags = Streamformat::kFlagKeyFrame;
    return Streamformat::FrameWriter::Write(header, Streamformat::JpegCodec::Encode(picture, 80));
}

// 160 bytes every 20 ms make 8000 a second, one byte per G.711 sample. The header has no picture
// size, so a source of such frames gives a conversion nothing to start from.
std::vector<uint8_t> AudioFrame(uint32_t sequence) {
    Streamformat::FrameHeader header{};
    header.kind = Streamformat::kFrameAudioG711A;
    header.sequence = sequence;
    header.timestampMs = sequence * 20;
    return Streamformat::FrameWriter::Write(header, std::vector<uint8_t>(160, 0xD5));
}

struct Size {
    int width;
    int height;
    bool operator==(const Size&) const = default;
};

// GoogleTest finds this by argument lookup and prints "704 x 396" for a failed comparison instead
// of raw bytes.
std::ostream& operator<<(std::ostream& out, const Size& size) {
    return out << size.width << " x " << size.height;
}

TEST(VideoFileConversionRules, OutputSizeFitsTheRequestAndKeepsTheMinimums) {
    struct Case {
        Size source;
        Size request;
        Size expected;
    };
    // A side asked below the source pulls the other along in the source's ratio: 704 wide gives
    // 704 * 1080 / 1920 = 396, already a multiple of 4. 200 high gives 200 * 1920 / 1080 = 355.6,
    // cut to 352; the height is then raised to 288 and the width ends at the full 1920. 200 wide
    // is raised to 352, and the height ends at 1080.
    const Case cases[] = {
        {{1920, 1080}, {704, 576}, {704, 576}},    // both larger: the request
        {{1920, 1080}, {704, 1080}, {704, 396}},   // only wider: the height follows, down to a multiple of 4
        {{1920, 1080}, {1920, 200}, {1920, 288}},  // only higher: fitted 352 x 200, then at least 288 high
        {{1920, 1080},
         {200, 1080},
         {352, 1080}},                           // fitted narrower than 352: the source height, at most asked
        {{320, 240}, {1920, 1080}, {352, 288}},  // small sources always at the minimum
        {{320, 240}, {100, 100}, {352, 288}},
        {{640, 480}, {704, 576}, {640, 480}},   // smaller than asked: as it is
        {{1000, 300}, {700, 280}, {700, 288}},  // fitted 700 x 280: 288 high, width down to 4, at most 700
    };
    for (const Case& c : cases) {
        const auto [width, height] = CVideoFileTransManager::OutputSize(c.source.width, c.source.height,
                                                                        c.request.width, c.request.height);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((Size{width, height}), c.expected) << c.source << " asked " << c.request;
    }
}

TEST(VideoFileConversionRules, DestinationTypesAreMatchedByTheirFirstCharacters) {
    // "tsx" and "mp4v" pass on their beginnings, while "p" is too short for "ps" and "PS" fails
    // because case counts. 0 is the answer for no match.
    const std::pair<const char*, int> cases[] = {
        {"ps", 10}, {"flv", 15}, {"avi", 1}, {"asf", 2}, {"dav", 11}, {"ts", 9}, {"tsx", 9},
        {"mp4", 5}, {"mp4v", 5}, {"mkv", 0}, {"", 0},    {"p", 0},    {"PS", 0},
    };
    for (const auto& [type, code] : cases) {
        EXPECT_EQ(CVideoFileTransManager::ContainerCode(type), code) << type;
    }
}

class CVideoFileTransManagerTest : public RecordingHost {
  protected:
    void SetUp() override {
        RecordingHost::SetUp();
        parserReset_ = Parser<FramesiftSim::ResetFn>("FS_Sim_Reset");
        ASSERT_NE(parserReset_, nullptr);
        parserReset_();
        manager_ = std::make_unique<CVideoFileTransManager>(&context_);
    }
    void TearDown() override {
        // The manager goes before the reset and the base tear-down, while the modules and context_
        // it works with are still there.
        manager_.reset();
        // Null when SetUp stopped before the lookup or found nothing; GoogleTest runs TearDown
        // even after a fatal failure in SetUp.
        if (parserReset_ != nullptr) {
            parserReset_();
        }
        RecordingHost::TearDown();
    }

    template <class Fn>
    Fn Parser(const char* name) {
        return reinterpret_cast<Fn>(modules_.ResolveFunction("Sdkshelf\\Framesift", name));
    }
    FramesiftSim::State ParserState() {
        FramesiftSim::State state{};
        Parser<FramesiftSim::GetStateFn>("FS_Sim_GetState")(&state);
        return state;
    }

    std::string WriteSource(const std::string& name, const std::vector<std::vector<uint8_t>>& frames) {
        const fs::path path = folder_ / name;
        // Binary mode, so no byte of a frame is changed as a line end. The frames stand back to
        // back without any file header, and the stream closes on return, before a conversion can
        // read the file.
        std::ofstream out(path, std::ios::binary);
        for (const auto& frame : frames) {
            out.write(reinterpret_cast<const char*>(frame.data()),
                      static_cast<std::streamsize>(frame.size()));
        }
        return path.string();
    }
    std::string WriteVideo(const std::string& name, int count, int width, int height) {
        std::vector<std::vector<uint8_t>> frames;
        for (int i = 1; i <= count; ++i) {
            frames.push_back(VideoFrame(static_cast<uint32_t>(i), width, height));
        }
        return WriteSource(name, frames);
    }

    Json::Value Request(const std::string& source, const std::string& destination, const char* type,
                        Size size, bool force) {
        Json::Value params;
        params["srcFileName"] = source;
        params["destFileName"] = destination;
        params["destType"] = type;
        params["width"] = size.width;
        params["height"] = size.height;
        params["forceEncode"] = force;
        return params;
    }
    int Start(const Json::Value& params) { return Call("StartConvertVideoFile", params).asInt(); }

    // The "process" values of "ConvertVideoFileStatus" with the moments they arrived, until 100.
    struct Status {
        int process;
        Clock::time_point at;
    };
    std::vector<Status> WaitForTheEnd(const std::string& destination) {
        std::vector<Status> seen;
        const auto end = Clock::now() + std::chrono::seconds(20);
        // The 20 s are the limit for a conversion that never tells 100. A negative value does not
        // end the loop, so AwaitStatus is the one to use for failures.
        while (Clock::now() < end && (seen.empty() || seen.back().process < 100)) {
            Pump();
            const std::vector<Json::Value> events = Events("ConvertVideoFileStatus");
            // Events returns the full list each time; starting at seen.size() takes just the new
            // ones, so a moment is noted once, when the event was first seen.
            for (size_t i = seen.size(); i < events.size(); ++i) {
                EXPECT_EQ(events[i]["params"]["fileName"].asString(), destination);
                seen.push_back({events[i]["params"]["process"].asInt(), Clock::now()});
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return seen;
    }
    // The picture sizes of the frames of a file of our container.
    std::vector<Size> FrameSizes(const std::string& path) {
        const std::string bytes = RecordingTesting::ReadFileText(path);
        Streamformat::FrameParser parser;
        parser.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        std::vector<Size> sizes;
        Streamformat::Frame frame;
        // The size comes from the decoded picture, not from the frame header, so it shows what was
        // really encoded. Payloads are read as JPEG, so the file must hold video frames only.
        while (parser.Next(frame)) {
            Streamformat::Picture picture;
            EXPECT_TRUE(Streamformat::JpegCodec::Decode(frame.payload.data(), frame.payload.size(), picture));
            sizes.push_back({picture.Width(), picture.Height()});
        }
        return sizes;
    }

    // The "process" values told so far.
    std::vector<int> Processes() {
        std::vector<int> processes;
        for (const Json::Value& event : Events("ConvertVideoFileStatus")) {
            processes.push_back(event["params"]["process"].asInt());
        }
        return processes;
    }
    // Pumps until a status passes `test` (or 20 s went by); its process value, or -2.
    int AwaitStatus(const std::function<bool(int)>& test) {
        const auto end = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < end) {
            Pump();
            // Searches from the first status again on each round, so a value told before this call
            // counts too and the earliest match wins.
            for (int process : Processes()) {
                if (test(process)) {
                    return process;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The timeout gives -2 because -1 is a real status: the one of a failed conversion.
        return -2;
    }

    FramesiftSim::ResetFn parserReset_ = nullptr;
    std::unique_ptr<CVideoFileTransManager> manager_;
};

// A conversion plays the source, reports its percent (100 a second after the library reached it)
// and writes a file that plays back at the output size.
TEST_F(CVideoFileTransManagerTest, AConversionWritesAFileThatPlaysBackAtTheOutputSize) {
    struct Case {
        const char* name;
        Size source;
        Size request;
        bool force;
        Size written;
    };
    // The first is scaled to 704 * 1080 / 1920 = 396 high, the second is raised to the minimum,
    // and the third, without force, keeps 640 x 480 although 352 x 288 is asked.
    const Case cases[] = {
        {"scaled.mp4", {1920, 1080}, {704, 1080}, true, {704, 396}},
        {"small.mp4", {320, 240}, {704, 576}, true, {352, 288}},
        {"as-is.mp4", {640, 480}, {352, 288}, false, {640, 480}},
    };
    for (const Case& c : cases) {
        // Events of the case before would otherwise still be listed, and its 100 would end
        // WaitForTheEnd at once.
        ClearTexts();
        const std::string source =
            WriteVideo(std::string("source-") + c.name + ".dav", 10, c.source.width, c.source.height);
        const std::string destination = (folder_ / c.name).string();
        ASSERT_EQ(Start(Request(source, destination, "mp4", c.request, c.force)), 0) << c.name;
        const std::vector<Status> statuses = WaitForTheEnd(destination);
        ASSERT_GE(statuses.size(), 2u) << c.name;
        EXPECT_EQ(statuses.back().process, 100);
        for (size_t i = 1; i < statuses.size(); ++i) {
            EXPECT_GT(statuses[i].process, statuses[i - 1].process);
        }
        EXPECT_GE(statuses.back().at - statuses[statuses.size() - 2].at, std::chrono::milliseconds(900))
            << "100 percent comes a second late";
        const std::string log = CallLog();
        const bool scaled = log.find("REEL_ResolutionScale") != std::string::npos;
        EXPECT_EQ(scaled, c.force) << log;
        EXPECT_NE(log.find("\",5,0,0)"), std::string::npos) << "container code of mp4: " << log;
        EXPECT_NE(log.find(",32770,8000)"), std::string::npos) << log;
        EXPECT_EQ(log.find(",32769,"), std::string::npos) << "no frame rate asked";
        // The stop comes before the port check and the reading of the file: the port stays with a
        // finished conversion until then.
        EXPECT_TRUE(Call("StopConvertVideoFile", Json::Value()).asBool());
        EXPECT_EQ(PortState(1).exists, 0) << "the port is released";

        const std::vector<Size> sizes = FrameSizes(destination);
        ASSERT_GE(sizes.size(), 9u) << c.name;
        for (const Size& size : sizes) {
            EXPECT_EQ(size, c.written) << c.name;
        }
        EXPECT_GT(PlayBackFrames(destination), 0) << "the written file plays back";
        // Without this the third case would find the scaling call of the first two in the log and
        // fail its check.
        Sim<ReelcastSim::ClearCallLogFn>("REEL_Sim_ClearCallLog")();
    }
    EXPECT_EQ(ParserState().openHandles, 0) << "every parse handle destroyed";
}

TEST_F(CVideoFileTransManagerTest, TheFrameRateFormSetsTheRecordingFrameRate) {
    const std::string source = WriteVideo("rate.dav", 3, 352, 288);
    Json::Value params = Request(source, (folder_ / "rate.avi").string(), "avi", {352, 288}, false);
    params["FrameRate"] = 12;
    ASSERT_EQ(Start(params), 0);
    const std::string log = CallLog();
    // The rate is set by the call with 32769, and one more REEL_SetInt32 has to follow directly;
    // in the conversion test above, without FrameRate, no such call may appear.
    EXPECT_NE(log.find(",32769,12)\nREEL_SetInt32("), std::string::npos) << log;
    EXPECT_NE(log.find("\",1,0,0)"), std::string::npos) << "container code of avi: " << log;
    EXPECT_TRUE(Call("StopConvertVideoFile", Json::Value()).asBool());
}

TEST_F(CVideoFileTransManagerTest, ASourceWithoutVideoFramesFailsAfterFiveSeconds) {
    const std::string source = WriteSource("sound.dav", {AudioFrame(1), AudioFrame(2), AudioFrame(3)});
    // With sound only, the start keeps waiting for a picture and blocks the caller until it gives
    // up. The 4.9 to 7 s allow for timer rounding below and a slow machine above.
    const auto started = Clock::now();
    EXPECT_EQ(Start(Request(source, (folder_ / "out.mp4").string(), "mp4", {704, 576}, true)), 2);
    const auto waited = Clock::now() - started;
    EXPECT_GE(waited, std::chrono::milliseconds(4900));
    EXPECT_LT(waited, std::chrono::milliseconds(7000));
    EXPECT_EQ(CallLog().find("REEL_GetFreePort"), std::string::npos) << "no port taken";
    EXPECT_EQ(ParserState().openHandles, 0);
    EXPECT_TRUE(Events("ConvertVideoFileStatus").empty());
}

TEST_F(CVideoFileTransManagerTest, StartsThatCannotRunFailAtOnce) {
    const std::string source = WriteVideo("fine.dav", 3, 352, 288);
    const std::string destination = (folder_ / "out.mp4").string();
    struct Case {
        const char* name;
        Json::Value params;
    };
    const Case cases[] = {
        {"no source", Request("", destination, "mp4", {704, 576}, true)},
        {"no destination", Request(source, "", "mp4", {704, 576}, true)},
        {"no type", Request(source, destination, "", {704, 576}, true)},
        {"missing source", Request((folder_ / "missing.dav").string(), destination, "mp4", {704, 576}, true)},
        {"destination folder missing",
         Request(source, (folder_ / "no" / "such" / "out.mp4").string(), "mp4", {704, 576}, true)},
    };
    // The log is not cleared between cases, so the release of port 1 checked after the loop may
    // come from any of them. Under 2 s tells these failures from the five-second wait for a
    // picture.
    for (const Case& c : cases) {
        const auto started = Clock::now();
        EXPECT_EQ(Start(c.params), 2) << c.name;
        EXPECT_LT(Clock::now() - started, std::chrono::seconds(2)) << c.name;
    }
    EXPECT_NE(CallLog().find("REEL_ReleasePort(1)"), std::string::npos) << "the failed start let its port go";
    EXPECT_EQ(PortState(1).exists, 0);
    EXPECT_EQ(ParserState().openHandles, 0);
}

// Paths reach the stream parser in code page 936 and the play library as UTF-8.
TEST_F(CVideoFileTransManagerTest, ASourceNamedInChineseIsConverted) {
    const std::string source = WriteVideo("\xE5\xBD\x95\xE5\x83\x8F.dav", 3, 352, 288);  // "录像"
    const std::string destination = (folder_ / "out.dav").string();
    ASSERT_EQ(Start(Request(source, destination, "dav", {704, 576}, false)), 0);
    // Compared byte for byte with the UTF-8 path, so a character lost in the change of code page
    // would show here.
    EXPECT_EQ(std::string(ParserState().lastPath), source);
    EXPECT_TRUE(Call("StopConvertVideoFile", Json::Value()).asBool());
}

TEST_F(CVideoFileTransManagerTest, ASecondStartStopsTheFirstBeforeOpeningItsSource) {
    // 100 frames span 4 s of video, so there is much left to convert when the second start comes.
    const std::string first = WriteVideo("first.dav", 100, 352, 288);
    const std::string second = WriteVideo("second.dav", 3, 352, 288);
    ASSERT_EQ(Start(Request(first, (folder_ / "first.mp4").string(), "mp4", {704, 576}, false)), 0);
    ASSERT_EQ(Start(Request(second, (folder_ / "second.mp4").string(), "mp4", {704, 576}, false)), 0);
    const std::string log = CallLog();
    const size_t stop = log.find("REEL_StopDataRecord(1)");
    const size_t close = log.find("REEL_CloseFile(1)");
    const size_t release = log.find("REEL_ReleasePort(1)");
    const size_t open = log.find("REEL_OpenFile(1,\"" + second + "\")");
    // Only open needs this check. If one of the other three calls were missing, its npos would be
    // the largest value and one of the comparisons below would fail.
    ASSERT_NE(open, std::string::npos) << log;
    EXPECT_LT(stop, close);
    EXPECT_LT(close, release);
    EXPECT_LT(release, open);
    EXPECT_TRUE(Call("StopConvertVideoFile", Json::Value()).asBool());
    EXPECT_EQ(PortState(1).exists, 0);
}

// Three conversions that each ran to 100 %, then one stop: each start let go of the finished one
// before it, so every output file is whole while the component lives and no port stays held.
TEST_F(CVideoFileTransManagerTest, ConversionsInARowReleaseEachFinishedOne) {
    std::vector<std::string> destinations;
    for (int i = 0; i < 3; ++i) {
        ClearTexts();
        const std::string source = WriteVideo("row-" + std::to_string(i) + ".dav", 10, 352, 288);
        destinations.push_back((folder_ / ("row-" + std::to_string(i) + ".mp4")).string());
        ASSERT_EQ(Start(Request(source, destinations.back(), "mp4", {704, 576}, false)), 0);
        const std::vector<Status> statuses = WaitForTheEnd(destinations.back());
        ASSERT_FALSE(statuses.empty());
        ASSERT_EQ(statuses.back().process, 100);
    }
    EXPECT_TRUE(Call("StopConvertVideoFile", Json::Value()).asBool());
    ReelcastSim::LibraryState library{};
    Sim<ReelcastSim::GetLibraryStateFn>("REEL_Sim_GetLibraryState")(&library);
    EXPECT_EQ(library.portsInUse, 0);
    for (const std::string& destination : destinations) {
        EXPECT_GE(FrameSizes(destination).size(), 9u) << destination;
    }
}

// A conversion into a small disk over an earlier file of the name. Full, or with 40 KiB free (a few
// frames of the 150 fit): the play library's file error ends it with "process" -1, the stop answers
// false, the earlier file stays byte for byte and no ".part" is left. A stop before the end keeps
// nothing and the earlier file too. With room, the whole conversion takes the name and plays.
TEST_F(CVideoFileTransManagerTest, AConversionIsWholeUnderItsNameOrAbsent) {
    // A disk of 2 MiB. Where it cannot be mounted the test is skipped, not failed.
    PlatformTesting::SmallFolder disk(2u << 20);
    if (!disk.Mounted()) {
        GTEST_SKIP() << disk.Why();
    }
    const std::string settings = folder_.string() + ".small.settings.json";
    FoundationTesting::ScopedPageFileFolders folders(settings, {folder_.string(), disk.Path()});
    const std::string source = WriteVideo("long.dav", 150, 352, 288);
    const fs::path destination = disk.Path() / "out.mp4";
    // The temporary stream is closed at the end of the statement, so all 3000 bytes are written
    // when Files() takes its picture next.
    std::ofstream(destination, std::ios::binary) << std::string(3000, 'e');
    const auto earlier = disk.Files();
    const auto request = Request(source, destination.string(), "mp4", {704, 576}, false);
    // 40 << 10 is 40960 bytes: room for the start of the output, but not for 150 frames. With 0
    // the disk is full from the outset.
    for (const uintmax_t free : {uintmax_t{0}, uintmax_t{40} << 10}) {
        SCOPED_TRACE(free);
        ClearTexts();
        disk.Fill();
        const fs::path filler = disk.Path() / PlatformTesting::SmallFolder::kFiller;
        fs::resize_file(filler, fs::file_size(filler) - free);
        // Even on the full disk the start answers 0; the error comes later, as a status.
        ASSERT_EQ(Start(request), 0);
        EXPECT_EQ(AwaitStatus([](int process) { return process < 0; }), -1);
        const std::vector<int> told = Processes();
        EXPECT_EQ(std::count(told.begin(), told.end(), 100), 0);
        EXPECT_FALSE(Call("StopConvertVideoFile", Json::Value()).asBool());
        // The filler is still there, so the comparison holds only because Files() leaves it out; a
        // left-over ".part" would break it.
        EXPECT_EQ(disk.Files(), earlier);
        EXPECT_EQ(RecordingTesting::ReadFileText(destination.string()), std::string(3000, 'e'));
        disk.Empty();
    }
    {
        SCOPED_TRACE("a stop before the end");
        ClearTexts();
        ASSERT_EQ(Start(request), 0);
        // Waits until some percent was told, so the stop hits a conversion that is under way. It
        // answers true although nothing is kept: a stop that was asked for is no failure.
        EXPECT_GT(AwaitStatus([](int process) { return process > 0; }), 0);
        EXPECT_TRUE(Call("StopConvertVideoFile", Json::Value()).asBool());
        EXPECT_EQ(disk.Files(), earlier);
    }
    {
        SCOPED_TRACE("with room");
        ClearTexts();
        const std::string shortSource = WriteVideo("short.dav", 10, 352, 288);
        ASSERT_EQ(Start(Request(shortSource, destination.string(), "mp4", {704, 576}, false)), 0);
        EXPECT_EQ(AwaitStatus([](int process) { return process >= 100 || process < 0; }), 100);
        const auto files = disk.Files();
        // One file under the old name means the output took the place of the earlier one and no
        // temporary name stays behind.
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files.begin()->first, "out.mp4") << "named before 100 is told";
        EXPECT_GE(FrameSizes(destination.string()).size(), 9u);
        EXPECT_GT(PlayBackFrames(destination), 0);
        EXPECT_TRUE(Call("StopConvertVideoFile", Json::Value()).asBool());
        EXPECT_EQ(disk.Files().size(), 1u);
    }
}

}  // namespace
