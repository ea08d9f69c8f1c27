// The segment player of the false-alarm review and the review's play, locate and capture, against
// the play library stand-in (loaded by module name) playing a recording file of our container,
// with the real player manager and live player beside them.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/tests/ScopedPageFileFolders.h"
#include "media/core/utils/StringUtils.h"
#include "media/events/CIntelligentDrawInforPublisherMgr.h"
#include "media/events/CLocalFileSegmentPlayerMgr.h"
#include "media/events/CMisreportObjectsFilter.h"
#include "media/events/CObjectsIDSelectorMgr.h"
#include "media/events/CTrackObjectsExtractorMgr.h"
#include "media/players/CRealtimeStreamPlayerMgr.h"
#include "media/players/CVisibleDecodeDataPublisherMgr.h"
#include "media/recording/tests/PlaybackHost.h"
#include "platform/RunFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using PlaybackTesting::WaitUntil;
using PlayersTesting::FakeWindowId;

constexpr int kFrames = 30;  // 3 s at 10 frames a second
constexpr int kFrameMs = 100;
// The wall-clock time of the first frame: 2026-03-14 10:00:00 local time.
const DateTimeRecord kFirstFrame{2026, 3, 14, 0, 10, 0, 0};

// A recording of kFrames frames, one every frameMs, whose wall clock starts at kFirstFrame.
void WriteRecording(const fs::path& path, int frameMs = kFrameMs) {
    // One encoded picture serves all the frames. They differ in their headers alone, so tests tell
    // them apart by stream time and not by content.
    const std::vector<uint8_t> jpeg =
        Streamformat::JpegCodec::Encode(Streamformat::Picture(64, 48, {20, 40, 60}), 70);
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < kFrames; ++i) {
        Streamformat::FrameHeader header{};
        header.kind = Streamformat::kFrameVideoJpeg;
        header.sequence = static_cast<uint32_t>(i);
        header.width = 64;
        header.height = 48;
        // Stream time starts at 0, so the last of the 30 frames lies at 2900 ms with the default
        // spacing and at 29000 ms with a frame a second.
        header.timestampMs = static_cast<uint64_t>(i) * static_cast<uint64_t>(frameMs);
        header.year = 2026;
        header.month = 3;
        header.day = 14;
        header.hour = 10;
        header.minute = 0;
        // Whole seconds only: at 100 ms a frame, frame 9 is still in second 0 and frame 10 is in
        // second 1. Nothing carries into the minute, so the recording has to stay under 60
        // seconds.
        header.second = static_cast<int16_t>(i * frameMs / 1000);
        // 100 ms gives 10 and 1000 ms gives 1. Above 1000 ms the integer division would give 0,
        // which the lower bound of 1 prevents.
        header.frameRate = static_cast<uint16_t>(std::max(1, 1000 / frameMs));
        // Every frame is a complete JPEG, so each can be marked as a key frame.
        header.flags = Streamformat::kFlagKeyFrame;
        const auto bytes = Streamformat::FrameWriter::Write(header, jpeg);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
}

// Runs the segment player manager beside the live player manager and the two publisher managers.
// The tests act through the manager or through page calls and judge the outcome by the window's
// active player, the state of the simulated ports and the statuses sent.
class SegmentPlayerTest : public PlaybackTesting::PlaybackHost {
  protected:
    static constexpr int kWindow = 100;  // the fake display's selected window

    void SetUp() override {
        file_ = (folder_ / "alarm.dav").string();
        WriteRecording(file_);
        RegisterObject(new Avcore::CVisibleDecodeDataPublisherMgr(&context_));
        RegisterObject(new Avcore::CIntelligentDrawInforPublisherMgr(&context_));
        live_ = new Avcore::CRealtimeStreamPlayerMgr(&context_);
        RegisterObject(live_);
        segments_ = new Avcore::CLocalFileSegmentPlayerMgr(&context_);
        RegisterObject(segments_);
        fakes_.rights.insert("Monitor_01");
    }
    void TearDown() override {
        // The exit signal goes first and the tasks it leaves are then run. The port hold is state
        // of the play library and not of the fixture, so it is lifted here whichever test set it.
        commonComExit_.Emit();
        Pump();
        Sim<ReelcastSim::HoldNewPortsFn>("REEL_Sim_HoldNewPorts")(0);
    }

    int ActivePlayer() { return playerSet_->GetActivePlayer(kWindow); }
    // Null until a slice has been tried in the window. After a failed play the object is still
    // there, so a test has to ask IsOpened as well.
    Avcore::CLocalFileSegmentPlayer* Player() { return segments_->FindSegmentPlayer(kWindow); }
    // Statuses arrive as tasks of the component thread.
    bool WaitForStatus(int status, int count = 1) {
        // The pump belongs inside the polled condition: without it the status tasks would not run
        // while the test waits. A status that came earlier counts too, since the total is compared
        // and not the change.
        return WaitUntil([&] {
            Pump();
            return CountStatus(status) >= count;
        });
    }
    // Answers the id of the live player, which is above 0 when the connection succeeded.
    int ConnectLive() {
        Json::Value params;
        params["deviceID"] = 1;
        params["nodeIndex"] = 0;
        params["viewIndex"] = 0;
        params["channel"] = 0;
        params["stream"] = 1;
        params["protocol"] = 0;
        return Call("ConnectRealVideo", params).asInt();
    }

    // Has to be declared before folder_, which is a reference obtained from it. Members are
    // initialized in order of declaration, so swapping the two would call Path() on an object not
    // yet built.
    const platform::RunFolder own_{"segment"};
    const fs::path& folder_ = own_.Path();
    std::string file_;
    Avcore::CRealtimeStreamPlayerMgr* live_ = nullptr;
    Avcore::CLocalFileSegmentPlayerMgr* segments_ = nullptr;
};

// The live player of the selected window is closed and the file plays there.
TEST_F(SegmentPlayerTest, OpeningOverLiveVideoClosesItAndPlaysTheFileThere) {
    StartUpWithStatus();
    NoticeInitialized("Protocol2");
    const int live = ConnectLive();
    ASSERT_GT(live, 0);
    ASSERT_EQ(ActivePlayer(), live);
    ASSERT_TRUE(segments_->OpenSegment(file_.c_str(), 0, 2000));
    const int segment = ActivePlayer();
    EXPECT_NE(segment, live);
    EXPECT_GT(segment, 0);
    EXPECT_TRUE(WaitForStatus(4));
    // A status reads as window, player and code. The first one must be code 4 for the live player,
    // so the live video is closed before anything is reported about the file.
    EXPECT_EQ(Statuses().front(), std::to_string(kWindow) + " " + std::to_string(live) + " 4");
    const int port = Player()->GetPort();
    EXPECT_EQ(PortState(port).fileOpen, 1);
    EXPECT_TRUE(WaitUntil([&] { return PortState(port).framesShown >= 2; })) << "it plays";
    // Live video and file would make two ports, so a count of 1 means that the live one was given
    // back.
    EXPECT_EQ(PortsInUse(), 1) << "the live port is gone";
}

TEST_F(SegmentPlayerTest, SeeksStayInsideTheSlice) {
    StartUpWithStatus();
    // Both ends belong to the slice: 500 and 1500 are accepted, 499 and 1501 refused. Offsets
    // count from the start of the file, not of the slice.
    ASSERT_TRUE(segments_->OpenSegment(file_.c_str(), 500, 1500));
    Avcore::CLocalFileSegmentPlayer* player = Player();
    struct Case {
        uint32_t offset;
        bool accepted;
    };
    for (const Case& c : {Case{1500, true}, Case{1501, false}, Case{499, false}, Case{500, true}}) {
        EXPECT_EQ(player->SetPlayedTime(c.offset), c.accepted) << c.offset;
    }
}

// After the file end QueryPlayInfo answers 2 (the slice reaches past the file) until a seek.
TEST_F(SegmentPlayerTest, TheFileEndHoldsUntilASeek) {
    StartUpWithStatus();
    // The slice end lies far beyond the last frame at 2900 ms, so play runs into the end of the
    // file, which is what brings status 3.
    ASSERT_TRUE(segments_->OpenSegment(file_.c_str(), 0, 60000));
    Avcore::CLocalFileSegmentPlayer* player = Player();
    int32_t record[6] = {};
    // Answer 0 means that play is inside the slice, and the record then holds the wall-clock time
    // of the frame, year first.
    EXPECT_EQ(player->QueryPlayInfo(record), 0);
    EXPECT_EQ(record[0], 2026) << "the frame's date";
    ASSERT_TRUE(WaitForStatus(3));
    EXPECT_EQ(player->QueryPlayInfo(record), 2);
    // Asked a second time because reading the answer must not use it up.
    EXPECT_EQ(player->QueryPlayInfo(record), 2);
    // Play is held and not resumed afterwards, so it is the seek alone that takes the answer from
    // 2 back to 0.
    ASSERT_TRUE(player->Pause());
    ASSERT_TRUE(player->SetPlayedTime(0));
    EXPECT_EQ(player->QueryPlayInfo(record), 0);
    EXPECT_TRUE(player->Close());
    // The same pointer is used after Close: closing ends the play but leaves the player object in
    // place, and its answer becomes 1.
    EXPECT_EQ(player->QueryPlayInfo(record), 1) << "closed";
}

TEST_F(SegmentPlayerTest, PastTheSliceEndTheAnswerIsTwo) {
    StartUpWithStatus();
    // The slice ends at 300 ms while the file goes on to 2900 ms, so the answer 2 comes here from
    // the position reached and not from the end of the file.
    ASSERT_TRUE(segments_->OpenSegment(file_.c_str(), 0, 300));
    Avcore::CLocalFileSegmentPlayer* player = Player();
    int32_t record[6] = {};
    EXPECT_TRUE(WaitUntil([&] { return player->GetPlayedTime() >= 300; }));
    EXPECT_EQ(player->QueryPlayInfo(record), 2);
    EXPECT_EQ(CountStatus(3), 0) << "the file has not ended";
}

TEST_F(SegmentPlayerTest, ASecondSliceInTheWindowKeepsThePlayerId) {
    StartUpWithStatus();
    ASSERT_TRUE(segments_->OpenSegment(file_.c_str(), 0, 1000));
    const int first = ActivePlayer();
    // Opening again in the same window closes the first slice, hence one status 4, and reuses its
    // player id. The port count stays at 1 instead of growing to 2.
    ASSERT_TRUE(segments_->OpenSegment(file_.c_str(), 1000, 2000));
    EXPECT_EQ(ActivePlayer(), first);
    EXPECT_EQ(Player()->StartOffset(), 1000u);
    EXPECT_EQ(PortsInUse(), 1);
    EXPECT_TRUE(WaitForStatus(4)) << "the first slice was closed";
}

// A decoder that never delivers a frame: Play gives up after its wait (10001 ms unless shortened)
// and leaves the window closed, its port released.
TEST_F(SegmentPlayerTest, ADecoderThatNeverDeliversFailsThePlay) {
    // The wait is shortened below, so the real value is pinned here; otherwise a change to it
    // would go unnoticed.
    EXPECT_EQ(Avcore::CLocalFileSegmentPlayer::kFrameWaitMs, 10001u);
    StartUpWithStatus();
    segments_->SetFrameWait(80);
    // Set after start-up and before the slice opens, so that the port the slice takes is a held
    // one.
    Sim<ReelcastSim::HoldNewPortsFn>("REEL_Sim_HoldNewPorts")(1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(segments_->OpenSegment(file_.c_str(), 0, 1000));
    // At least the shortened wait must have passed, which tells a play that waited for its frame
    // from one that failed at once.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 80ms);
    EXPECT_EQ(ActivePlayer(), 0);
    EXPECT_EQ(PortsInUse(), 0);
    ASSERT_NE(Player(), nullptr);
    EXPECT_FALSE(Player()->IsOpened());
    // The close is reported even though no frame was ever shown.
    EXPECT_TRUE(WaitForStatus(4));
}

TEST_F(SegmentPlayerTest, AFileThatCannotOpenReleasesItsPort) {
    StartUpWithStatus();
    EXPECT_FALSE(segments_->OpenSegment((folder_ / "missing.dav").string().c_str(), 0, 1000));
    // The file itself is good this time. The failure is injected into a later step, when play
    // already has a port that it must hand back.
    Sim<ReelcastSim::InjectFailureFn>("REEL_Sim_InjectFailure")("REEL_SetFileEndCallBack", 99);
    EXPECT_FALSE(segments_->OpenSegment(file_.c_str(), 0, 1000));
    EXPECT_FALSE(segments_->OpenSegment(nullptr, 0, 1000));
    // Checked after all three failures, so a port kept by any one of them would show here.
    EXPECT_EQ(PortsInUse(), 0);
    EXPECT_EQ(ActivePlayer(), 0);
}

// --- the review's play, locate and capture ---

class ReviewPlayTest : public SegmentPlayerTest {
  protected:
    // The review's objects are registered between the base set-up and StartUpWithStatus. The base
    // leaves that start to each of its tests, whereas the tests of this class find the host
    // already started.
    void SetUp() override {
        SegmentPlayerTest::SetUp();
        // The played records lie in the test's folder, one a page may use.
        pageFolders_ = std::make_unique<FoundationTesting::ScopedPageFileFolders>(
            (folder_ / "settings.json").string(), std::vector<std::string>{folder_.string()});
        extractor_ = new Avcore::CTrackObjectsExtractorMgr(&context_);
        RegisterObject(extractor_);
        pickers_ = new Avcore::CObjectsIDSelectorMgr(&context_);
        RegisterObject(pickers_);
        customer_->GetStoragePath.bind(this, &ReviewPlayTest::StoragePath);
        filter_ = std::make_unique<Avcore::CMisreportObjectsFilter>(&context_);
        StartUpWithStatus();
        // Seconds are widened to 64 bits before the multiplication, because a present-day time in
        // milliseconds does not fit into 32 bits.
        videoStart_ = static_cast<uint64_t>(DateTimeToTime(kFirstFrame)) * 1000;
    }
    void TearDown() override {
        // The filter goes before the base emits the exit signal, while the context and managers it
        // works with are still there. The page folders are reset last, after the players have been
        // told to exit.
        filter_.reset();
        SegmentPlayerTest::TearDown();
        pageFolders_.reset();
    }
    std::unique_ptr<FoundationTesting::ScopedPageFileFolders> pageFolders_;
    // The returned pointer leads into storage_, so it holds until the next call replaces that
    // text. A local string would be gone as soon as the function returned.
    const char* StoragePath(const char* key) {
        storage_ = (folder_ / key).string();
        return storage_.c_str();
    }

    // Page times are frame times in ms: the file starts at videoStart_.
    Json::Value PlayParams(uint64_t playFrom, uint64_t playTo, bool play) {
        // playFrom and playTo are offsets in milliseconds from the start of the file; 500 becomes
        // videoStart_ + 500. The times travel as doubles, which hold such whole numbers exactly.
        // The video end of 3000 is 30 frames of 100 ms.
        Json::Value params;
        params["localPath"] = file_;
        params["videoStartTimetamp"] = static_cast<double>(videoStart_);
        params["videoEndTimetamp"] = static_cast<double>(videoStart_ + 3000);
        params["playStartTimetamp"] = static_cast<double>(videoStart_ + playFrom);
        params["playEndTimetamp"] = static_cast<double>(videoStart_ + playTo);
        params["play"] = play;
        return params;
    }
    // The number argument is a suffix put behind each timestamp and the interval: ".0" makes them
    // real numbers, an empty one leaves integers. The list goes in directly before the closing
    // brace, so it must bring its own leading comma. The play end lies 60000 ms after the start,
    // past the end of the file.
    std::string Condition(const char* number, const std::string& list) {
        // snprintf cuts a longer text without complaint, which would leave broken JSON, so a long
        // list needs a larger buffer.
        char text[600];
        std::snprintf(
            text, sizeof(text),
            R"({"videoStartTimetamp": %llu%s, "videoEndTimetamp": %llu%s, "playStartTimetamp": %llu%s,
                          "playEndTimetamp": %llu%s, "CaptureInterval": 1000%s})",
            static_cast<unsigned long long>(videoStart_), number,
            static_cast<unsigned long long>(videoStart_ + 3000), number,
            static_cast<unsigned long long>(videoStart_), number,
            static_cast<unsigned long long>(videoStart_ + 60000), number, list.c_str());
        return text;
    }
    // The position is again an offset from the start of the file. The player id is sent as 0
    // whatever id the review has, so the answers expected from this helper turn on the position
    // and on whether a review is playing.
    bool Locate(uint64_t at) {
        Json::Value params;
        params["playID"] = 0;
        params["locate"] = static_cast<double>(videoStart_ + at);
        return Call("locatevideoByTimestamp", params).asBool();
    }

    uint64_t videoStart_ = 0;
    std::string storage_;
    Avcore::CTrackObjectsExtractorMgr* extractor_ = nullptr;
    Avcore::CObjectsIDSelectorMgr* pickers_ = nullptr;
    std::unique_ptr<Avcore::CMisreportObjectsFilter> filter_;
};

// "play" false leaves the slice paused on the first frame it showed.
TEST_F(ReviewPlayTest, NotPlayingStaysOnTheFirstFrame) {
    // The slice plays until the pause lands; with a frame a second, a loaded machine cannot show
    // a second frame in between.
    WriteRecording(file_, 1000);
    const unsigned int player = Call("PlayMisreportVideo", PlayParams(0, 2000, false)).asUInt();
    ASSERT_GT(player, 0u);
    EXPECT_EQ(player, static_cast<unsigned int>(ActivePlayer()));
    // The id given to the page, the window's active player and the player the filter remembers
    // must be one and the same.
    EXPECT_EQ(filter_->ReviewPlayer(), player);
    const int port = Player()->GetPort();
    EXPECT_EQ(PortState(port).paused, 1);
    // Taken once the port is known to be paused, so any later growth would mean that the pause did
    // not hold.
    const uint64_t shown = PortState(port).framesShown;
    std::this_thread::sleep_for(300ms);  // the next frame is not due before 1 s, and must not come
    EXPECT_EQ(PortState(port).framesShown, shown);
    EXPECT_EQ(Player()->GetPlayedTime(), 0u);
    Json::Value stop;
    stop["playID"] = player;
    EXPECT_TRUE(Call("StopMisreportVideo", stop).asBool());
    EXPECT_EQ(ActivePlayer(), 0);
}

// Only the review's own player takes object selection; another window's player is refused.
TEST_F(ReviewPlayTest, SelectionIsForTheReviewPlayerOnly) {
    const unsigned int player = Call("PlayMisreportVideo", PlayParams(0, 2000, false)).asUInt();
    ASSERT_GT(player, 0u);
    auto selection = [this](const char* method, unsigned int id) {
        Json::Value params;
        params["playID"] = id;
        return Call(method, params).asBool();
    };
    EXPECT_FALSE(selection("EnableMisreportObjectsSelection", player + 1));
    EXPECT_TRUE(selection("EnableMisreportObjectsSelection", player));
    // Tried while selection is on: a foreign id must not switch it off, and the review's own id
    // must still be able to.
    EXPECT_FALSE(selection("DisableMisreportObjectsSelection", player + 1));
    EXPECT_TRUE(selection("DisableMisreportObjectsSelection", player));
}

TEST_F(ReviewPlayTest, LocatingOutsideTheSliceIsRefused) {
    // 1000 ms lies inside the file and would be accepted later, so this refusal comes from there
    // being no slice.
    EXPECT_FALSE(Locate(1000)) << "no review yet";
    // With the slice at 500 to 1500 both ends are accepted and the millisecond beyond each is
    // refused.
    ASSERT_GT(Call("PlayMisreportVideo", PlayParams(500, 1500, false)).asUInt(), 0u);
    struct Case {
        uint64_t at;
        bool accepted;
    };
    for (const Case& c :
         {Case{499, false}, Case{1501, false}, Case{500, true}, Case{1500, true}, Case{1000, true}}) {
        EXPECT_EQ(Locate(c.at), c.accepted) << c.at;
    }
}

TEST_F(ReviewPlayTest, ACaptureWithIntegerTimesIsRefusedAndPlaysNothing) {
    Json::Value params;
    params["localFile"] = file_;
    // The same condition as in the next test except for the missing ".0", so the form of the
    // numbers is all that gets it refused.
    params["condition"] = Condition("", "");
    EXPECT_FALSE(Call("CaptureMisreportMaterial", params).asBool());
    EXPECT_EQ(PortsInUse(), 0);
    EXPECT_EQ(ActivePlayer(), 0);
    // The refusal comes before a player object exists for the window, not merely before a port is
    // taken.
    EXPECT_EQ(Player(), nullptr) << "no slice was opened";
}

// Without "objectIDList" the slice plays, no picture is taken and the end is still reported.
TEST_F(ReviewPlayTest, ACaptureWithoutObjectsPlaysAndStillReportsTheEnd) {
    Json::Value params;
    params["localFile"] = file_;
    // The empty list leaves "objectIDList" out of the condition, which is why no capture rule is
    // counted below.
    params["condition"] = Condition(".0", "");
    ASSERT_TRUE(Call("CaptureMisreportMaterial", params).asBool());
    ASSERT_NE(Player(), nullptr);
    EXPECT_TRUE(Player()->IsOpened());
    EXPECT_EQ(filter_->CaptureRuleCount(), 0u);
    // Takes about as long as the recording, some 3 seconds, because the event comes at the end of
    // play.
    ASSERT_TRUE(WaitUntil([&] {
        Pump();
        return !Events("MisreportMaterialCaptured").empty();
    }));
    const auto events = Events("MisreportMaterialCaptured");
    ASSERT_EQ(events.size(), 1u);
    // The event spells its key this way. Any other spelling would read as an empty path and fail
    // the folder check.
    const fs::path material = events[0]["params"]["materialPah"].asString();
    EXPECT_TRUE(fs::is_directory(material));
    EXPECT_TRUE(fs::is_empty(material));
}

// The frames a capture's slice shows while it opens come before the extractor listens (a loaded
// machine shows a second or more of them): the slice opens held and plays again from its first
// frame once the extractor takes the frames.
class DecodedStamps {
  public:
    // Frames can arrive while the test thread is reading the list, so both sides take the lock. A
    // call without a frame is ignored.
    void OnFrame(long, const ReelcastApi::DecodedFrame* frame, const ReelcastApi::FrameInfoEx*) {
        if (frame != nullptr) {
            std::lock_guard<std::mutex> lock(mutex_);
            stamps_.push_back(frame->timestampMs);
        }
    }
    // Hands out a copy, so the caller can walk through it without holding the lock while frames
    // keep coming.
    std::vector<uint32_t> Stamps() {
        std::lock_guard<std::mutex> lock(mutex_);
        return stamps_;
    }

  private:
    std::mutex mutex_;
    std::vector<uint32_t> stamps_;
};

TEST_F(ReviewPlayTest, ACapturePlaysItsSliceFromTheFirstFrameOnceTheExtractorListens) {
    // This first play serves to create the player and its publisher. Subscribing fails for a
    // player without an entry, and the watcher must be listening before the capture opens its
    // slice.
    const unsigned int player = Call("PlayMisreportVideo", PlayParams(0, 3000, false)).asUInt();
    ASSERT_GT(player, 0u);
    auto frames = Foundation::QueryInterfaceSetOf<Avcore::CVisibleDecodeDataPublisherMgr>(&context_, "");
    ASSERT_TRUE(frames);
    // The handler keeps a pointer to this object, so the object must outlive the subscription,
    // which is ended below before the stamps are read for the last time.
    DecodedStamps seen;
    const Avcore::CVisibleDecodeDataPublisherMgr::Handler handler(&seen, &DecodedStamps::OnFrame);
    frames->Subscribe(static_cast<int>(player), handler);
    Json::Value params;
    params["localFile"] = file_;
    params["condition"] = Condition(".0", "");
    ASSERT_TRUE(Call("CaptureMisreportMaterial", params).asBool());
    EXPECT_EQ(static_cast<unsigned int>(ActivePlayer()), player)
        << "the same window's player plays the slice";
    // The first frame shows as the slice opens, then again when it plays from its start.
    const bool restarted = WaitUntil([&] {
        // One copy serves both checks, so they judge the same moment. Stamps of 0 0 100 pass,
        // while 0 100 200 show a slice that was not started again. The count comes first because
        // back() needs a list that is not empty.
        const std::vector<uint32_t> stamps = seen.Stamps();
        return std::count(stamps.begin(), stamps.end(), 0u) >= 2 && stamps.back() > 0;
    });
    frames->Unsubscribe(static_cast<int>(player), handler);
    const std::vector<uint32_t> stamps = seen.Stamps();
    std::string shown;
    for (const uint32_t stamp : stamps) {
        shown += std::to_string(stamp) + " ";
    }
    EXPECT_TRUE(restarted) << "stream times of the frames decoded: " << shown;
}

}  // namespace
