/*
 * Plays recorded streams from the simulated device and checks where they start, how fast they run
 * and how they end. A play handle comes from a record file, a file info, a time span or a queued
 * request; it then takes speed steps until it is stopped, runs out or is broken off. Frames and
 * positions reach the PlaybackViewer from other threads, so tests wait on it with WaitUntil and
 * take its mutex before reading its fields. The viewer must outlive its stream, and the call log
 * shows what was asked of the SDK.
 */
#include <chrono>
#include <string>
#include <thread>

#include <json/json.h>

#include "device/tests/DevlinkHost.h"
#include "device/tests/PlaybackViewer.h"
#include "framework/JsonText.h"

namespace {

using namespace std::chrono_literals;
using DevlinkTesting::PlaybackViewer;

// 1024000 bytes over 100 seconds make 1000 KiB, or 10 KiB a second, so the seek offsets can be
// worked out in the head: second 50 is offset 500.
const char kLongRecord[] =
    R"({"FilePath": "/mnt/sd/1/long.dav", "Channel": 1, "Length": 1024000, "Disk": 0, "Cluster": 38,)"
    R"( "StartTime": "2026-12-02 00:00:00", "EndTime": "2026-12-02 00:01:40"})";

// Logs the first device in for all tests; id_ is that login's device.
class CRemoteRecordStreamMgrTest : public DevlinkTesting::DevlinkHost {
  protected:
    void SetUp() override {
        DevlinkHost::SetUp();
        StartUp("Protocol2");
        ASSERT_FALSE(playbackSet_->PlayBackByRecordFile.empty());
        id_ = LoginFirstDevice();
    }
    // Ends a stream and proves that it stays silent. The flag is set once the stop has returned,
    // and the short sleep gives a stray callback time to show up as late.
    void Stop(int play, PlaybackViewer& viewer) {
        EXPECT_TRUE(playbackSet_->StopPlayBack(play));
        viewer.stopped = true;
        std::this_thread::sleep_for(30ms);
        EXPECT_FALSE(viewer.late) << "nothing after the stop";
    }
    // Sixteen times faster, so that a stream reaches its end quickly.
    void SkipAhead(int play) {
        // Each step doubles the speed, so four steps give 2 * 2 * 2 * 2 = 16.
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(playbackSet_->FastPlayBack(play));
        }
    }
    int id_ = 0;
};

// A locate time inside the record turns into a seek by size: the length goes to the SDK in KiB,
// and the offset is the elapsed share of the span applied to it.
TEST_F(CRemoteRecordStreamMgrTest, RecordFileWithALocateTimeSeeksThere) {
    PlaybackViewer viewer;
    int error = -1;
    const int play = playbackSet_->PlayBackByRecordFile(id_, kLongRecord, "2026-12-02 00:00:50", &viewer.data,
                                                        &viewer.position, &error);
    ASSERT_GT(play, 0);
    const std::string log = CallLog();
    EXPECT_NE(log.find("window=0 length=1000\n"), std::string::npos) << "length in KiB";
    EXPECT_NE(
        log.find("WIRELINK_SeekPlayBack play=" + std::to_string(play) + " time=4294967295 offset=500\n"),
        std::string::npos)
        << "50 of 100 seconds into 1000 KiB";
    // Waits for a frame that carries the locate time or a later second of the same minute, which
    // shows that the device followed the seek and not just that it was sent.
    ASSERT_TRUE(viewer.WaitUntil([](PlaybackViewer& v) {
        return !v.frames.empty() && v.frames.back().second >= 50 && v.frames.back().minute == 0;
    }));
    // Neither the open nor the seek failed, so the error keeps its starting value.
    EXPECT_EQ(error, -1);
    Stop(play, viewer);
    std::lock_guard<std::mutex> lock(viewer.mutex);
    EXPECT_EQ(viewer.total, 1000);
    EXPECT_LE(viewer.frames.size(), 60u) << "the stream jumped instead of playing up to the locate time";
}

// Both ends of the span still seek: 0 of 100 seconds gives offset 0, and 100 of 100 gives 1000.
// One second outside on either side sends no seek, yet the stream still opens.
TEST_F(CRemoteRecordStreamMgrTest, SeekPositionsFollowTheSpan) {
    struct Case {
        const char* locate;
        const char* seek;  // expected offset text, or null for no seek
    };
    for (const Case& c :
         {Case{"2026-12-02 00:00:00", " offset=0\n"}, Case{"2026-12-02 00:01:40", " offset=1000\n"},
          Case{"2026-12-02 00:01:41", nullptr}, Case{"2026-12-01 23:59:59", nullptr}}) {
        // Emptied for each case; an earlier case's seek would otherwise satisfy or spoil this
        // one's check.
        DevlinkTesting::Sim<decltype(&WIRELINK_Sim_ClearCallLog)>("WIRELINK_Sim_ClearCallLog")();
        const int play =
            playbackSet_->PlayBackByRecordFile(id_, kLongRecord, c.locate, nullptr, nullptr, nullptr);
        ASSERT_GT(play, 0) << c.locate;
        const std::string log = CallLog();
        if (c.seek == nullptr) {
            EXPECT_EQ(log.find("WIRELINK_SeekPlayBack"), std::string::npos) << c.locate;
        } else {
            EXPECT_NE(log.find(c.seek), std::string::npos) << c.locate;
        }
        EXPECT_TRUE(playbackSet_->StopPlayBack(play));
    }
    // The locate time is required for a record file, unlike for a file info: an empty one opens
    // nothing.
    EXPECT_EQ(playbackSet_->PlayBackByRecordFile(id_, kLongRecord, "", nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(playbackSet_->PlayBackByRecordFile(id_, R"({"Channel": 1})", "2026-12-02 00:00:00", nullptr,
                                                 nullptr, nullptr),
              0)
        << "no file path";
    EXPECT_EQ(
        playbackSet_->PlayBackByRecordFile(99, kLongRecord, "2026-12-02 00:00:00", nullptr, nullptr, nullptr),
        0);
}

// The two failures differ in effect. A failed open gives no handle, while a failed seek keeps the
// stream and only reports the error.
TEST_F(CRemoteRecordStreamMgrTest, OpenAndSeekFailuresReportTheMaskedError) {
    auto failNext = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_FailNextCall)>("WIRELINK_Sim_FailNextCall");
    int error = 0;
    failNext("WIRELINK_PlayBackByRecordFileEx", static_cast<int32_t>(0x80000017u));
    EXPECT_LE(
        playbackSet_->PlayBackByRecordFile(id_, kLongRecord, "2026-12-02 00:00:50", nullptr, nullptr, &error),
        0);
    // Only the top bit is removed: 0x80000017 becomes 0x17, and 0xC0000019 below keeps its next
    // bit and becomes 0x40000019.
    EXPECT_EQ(error, 0x17);
    error = 0;
    failNext("WIRELINK_SeekPlayBack", static_cast<int32_t>(0xC0000019u));
    const int play =
        playbackSet_->PlayBackByRecordFile(id_, kLongRecord, "2026-12-02 00:00:50", nullptr, nullptr, &error);
    EXPECT_GT(play, 0) << "a failed seek keeps the stream";
    EXPECT_EQ(error, 0x40000019);
    EXPECT_TRUE(playbackSet_->StopPlayBack(play));
}

// 4294967295 bytes are 4194303 whole KiB, and 36000 of 72000 seconds is half of that, rounded down
// to 2097151. Multiplying first gives 36000 * 4194303, about 151 thousand million, so the product
// needs 64 bits.
TEST_F(CRemoteRecordStreamMgrTest, LongFilesSeekWithoutOverflow) {
    // 20 hours of 4 GB: the offset times the length passes 32 bits.
    const char* record = R"({"FilePath": "/mnt/sd/1/long.dav", "Length": 4294967295,)"
                         R"( "StartTime": "2026-12-02 00:00:00", "EndTime": "2026-12-02 20:00:00"})";
    const int play =
        playbackSet_->PlayBackByRecordFile(id_, record, "2026-12-02 10:00:00", nullptr, nullptr, nullptr);
    ASSERT_GT(play, 0);
    EXPECT_NE(CallLog().find(" offset=2097151\n"), std::string::npos) << "half of 4194303 KiB";
    EXPECT_TRUE(playbackSet_->StopPlayBack(play));
}

// Speed above normal leaves frames out, and speed below it spaces them in time. The test goes two
// steps up, six down, then tries one too many.
TEST_F(CRemoteRecordStreamMgrTest, FasterSkipsFramesSlowerStretchesThem) {
    PlaybackViewer viewer;
    const int play = playbackSet_->PlayBackByRecordFile(id_, kLongRecord, "2026-12-02 00:00:10", &viewer.data,
                                                        &viewer.position, nullptr);
    ASSERT_GT(play, 0);
    ASSERT_TRUE(playbackSet_->FastPlayBack(play));
    ASSERT_TRUE(playbackSet_->FastPlayBackEx(play, 0));
    // At four times the speed, neighbouring frames are four sequence numbers apart. Waiting for
    // the last pair lets frames sent before the speed change pass first.
    ASSERT_TRUE(viewer.WaitUntil([](PlaybackViewer& v) {
        const size_t n = v.frames.size();
        return n >= 3 && v.frames[n - 1].sequence - v.frames[n - 2].sequence == 4;
    })) << "two steps faster: every fourth frame";
    // From four times the speed, six halvings lead over 2, 1, 1/2, 1/4 and 1/8 to 1/16.
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(playbackSet_->SlowPlayBack(play)) << i;  // down to a sixteenth
    }
    // Counts the frames that came before or during the speed change. Waiting for three more means
    // that the last three, which the checks below use, arrived after it.
    size_t seen = 0;
    {
        std::lock_guard<std::mutex> lock(viewer.mutex);
        seen = viewer.frames.size();
    }
    ASSERT_TRUE(viewer.WaitUntil([seen](PlaybackViewer& v) { return v.frames.size() >= seen + 3; }));
    {
        std::lock_guard<std::mutex> lock(viewer.mutex);
        const size_t n = viewer.frames.size();
        // Slowed down, the stream leaves nothing out: neighbouring frames have neighbouring
        // numbers.
        EXPECT_EQ(viewer.frames[n - 1].sequence - viewer.frames[n - 2].sequence, 1u);
        // The device sends a stream it does not show itself at sixteen times the record's pace, and a
        // sixteenth of that is the record's own: a frame every 20 ms, where two steps faster gave 1.25 ms.
        // A device that fell behind sends its next frame at once and keeps its pace from there, so
        // it is two frames that take at least one step of it.
        EXPECT_GE(viewer.frames[n - 1].at - viewer.frames[n - 3].at, 12ms) << "a frame every 20 ms";
    }
    EXPECT_FALSE(playbackSet_->SlowPlayBack(play)) << "no slower step";
    Stop(play, viewer);
    // The stop ended the handle, so another stop or a speed step on it is refused.
    EXPECT_FALSE(playbackSet_->StopPlayBack(play));
    EXPECT_FALSE(playbackSet_->FastPlayBack(play));
}

// Zero is what a failed start returns, so callers may pass it on. The empty log proves that the
// refusal happens before the SDK is called.
TEST_F(CRemoteRecordStreamMgrTest, HandleZeroIsRefusedWithoutTheSdk) {
    DevlinkTesting::Sim<decltype(&WIRELINK_Sim_ClearCallLog)>("WIRELINK_Sim_ClearCallLog")();
    EXPECT_FALSE(playbackSet_->StopPlayBack(0));
    EXPECT_FALSE(playbackSet_->FastPlayBack(0));
    EXPECT_FALSE(playbackSet_->SlowPlayBack(0));
    EXPECT_EQ(CallLog(), "");
}

// Takes a record from a query and plays it by its info text. The channel in that text decides:
// first the one the query found, then a changed one.
TEST_F(CRemoteRecordStreamMgrTest, FoundRecordPlaysOnItsChannelUnlessTheInfoNamesOne) {
    const int query =
        querySet_->StartRecordQuery(id_, 0, 0, 0, "2026-12-01 00:00:00", "2027-01-01 00:00:00", "");
    Json::Value found;
    ASSERT_TRUE(Foundation::ParseJson(querySet_->FindNextToJson(query, 16), found));
    // The second entry, index 1, starts at 08:00:10, so its first frame can be told from the first
    // record's.
    Json::Value info = found["infos"][1];
    PlaybackViewer viewer;
    const int play = playbackSet_->PlayBackByFileInfo(id_, Foundation::WriteFastJson(info).c_str(), nullptr,
                                                      &viewer.data, &viewer.position, nullptr);
    ASSERT_GT(play, 0);
    EXPECT_NE(CallLog().find(" channel=0 wait=10000"), std::string::npos) << "the found record's channel";
    SkipAhead(play);
    // The stream has ended once all of the total was received. The test for total > 0 keeps two
    // counts that are still zero from passing as the end.
    ASSERT_TRUE(viewer.WaitUntil([](PlaybackViewer& v) { return v.total > 0 && v.received == v.total; }));
    Stop(play, viewer);
    {
        std::lock_guard<std::mutex> lock(viewer.mutex);
        EXPECT_EQ(viewer.frames.front().second, 10) << "the second record starts at 08:00:10";
    }
    // Without this, the first playback's entries would still be in the log and could answer the
    // searches for the second.
    DevlinkTesting::Sim<decltype(&WIRELINK_Sim_ClearCallLog)>("WIRELINK_Sim_ClearCallLog")();
    info["Channel"] = 1;
    playbackSet_->PlayBackByFileInfo(id_, Foundation::WriteFastJson(info).c_str(), "", nullptr, nullptr,
                                     nullptr);
    EXPECT_NE(CallLog().find("WIRELINK_PlayBackByTimeEx2 login="), std::string::npos);
    EXPECT_NE(CallLog().find(" channel=1 wait=10000"), std::string::npos) << "the info's own channel";
    // Text that isn't JSON and an info without an end time are both refused with 0.
    EXPECT_EQ(playbackSet_->PlayBackByFileInfo(id_, "{not json", nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(playbackSet_->PlayBackByFileInfo(id_, R"({"StartTime": "2026-12-01 08:00:00"})", nullptr,
                                               nullptr, nullptr, nullptr),
              0)
        << "no end time";
}

// The channel comes from the JSON array if it can be read, and from the second argument otherwise.
// The first call names channel 0 in the array and 1 as the argument, and plays channel 0.
TEST_F(CRemoteRecordStreamMgrTest, TimeSpanWithoutDelegatesRunsToTheEnd) {
    const Devlink::RecordTime start{2026, 12, 1, 8, 0, 0};
    const Devlink::RecordTime end{2026, 12, 1, 8, 0, 2};
    PlaybackViewer viewer;
    // No data delegate: the SDK's blocks are taken as accepted and the stream moves on.
    const int play = playbackSet_->PlayBackByTime(id_, 1, R"([{"Channel": 0}])", &start, &end, nullptr,
                                                  &viewer.position, nullptr);
    ASSERT_GT(play, 0) << "the array's first channel, 0, has the record";
    // Shortens the run through the two-second span.
    SkipAhead(play);
    ASSERT_TRUE(viewer.WaitUntil([](PlaybackViewer& v) { return v.total > 0 && v.received == v.total; }));
    Stop(play, viewer);
    EXPECT_EQ(playbackSet_->PlayBackByTime(id_, 1, "not json", &start, &end, nullptr, nullptr, nullptr), 0)
        << "channel 1 has nothing then";
    EXPECT_NE(CallLog().find("WIRELINK_PlayBackByTimeEx login="), std::string::npos);
}

// A stalled device holds its streams; a dropped one breaks them off, and the last position reports
// the end with the SDK's failure in the third value.
TEST_F(CRemoteRecordStreamMgrTest, StalledStreamsWaitAndDroppedOnesEndWithAFailure) {
    PlaybackViewer viewer;
    const int play = playbackSet_->PlayBackByRecordFile(id_, kLongRecord, "2026-12-02 00:00:00", &viewer.data,
                                                        &viewer.position, nullptr);
    ASSERT_GT(play, 0);
    // Makes sure that the stream is running, so the silence below comes from the stall and not
    // from a slow start.
    ASSERT_TRUE(viewer.WaitUntil([](PlaybackViewer& v) { return v.frames.size() >= 3; }));
    auto stall = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_StallDevice)>("WIRELINK_Sim_StallDevice");
    ASSERT_EQ(stall("10.1.0.5", 37777, 1), 1);
    // Lets frames that were already under way arrive before they are counted; counted at once,
    // they would look like frames sent during the stall.
    std::this_thread::sleep_for(60ms);
    // The lock covers just the count and is released when the lambda returns, so the viewer can
    // take frames during the sleep that follows.
    const size_t held = [&] {
        std::lock_guard<std::mutex> lock(viewer.mutex);
        return viewer.frames.size();
    }();
    std::this_thread::sleep_for(150ms);
    {
        std::lock_guard<std::mutex> lock(viewer.mutex);
        EXPECT_EQ(viewer.frames.size(), held) << "nothing while stalled";
        EXPECT_EQ(viewer.failure, 0);
    }
    ASSERT_EQ(stall("10.1.0.5", 37777, 0), 1);
    // New frames on the same handle show that the stream was held, not ended, and that no restart
    // is needed.
    ASSERT_TRUE(viewer.WaitUntil([held](PlaybackViewer& v) { return v.frames.size() > held; }));

    auto drop = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_DropDevice)>("WIRELINK_Sim_DropDevice");
    // No wait follows: by the time the drop returns, the stream's last position must have been
    // reported.
    ASSERT_EQ(drop("10.1.0.5", 37777), 1);
    {
        std::lock_guard<std::mutex> lock(viewer.mutex);
        EXPECT_EQ(viewer.received, viewer.total) << "the drop ends the stream";
        // The failure in the position has its top bit removed, as the error values of the starts
        // do.
        EXPECT_EQ(viewer.failure, static_cast<int>(WirelinkApi::kErrorNetwork & 0x7FFFFFFF));
    }
    EXPECT_FALSE(playbackSet_->StopPlayBack(play)) << "the stream is gone already";
    // Brings the device back, so the simulator isn't left with it dropped.
    DevlinkTesting::Sim<decltype(&WIRELINK_Sim_RestoreDevice)>("WIRELINK_Sim_RestoreDevice")("10.1.0.5",
                                                                                             37777);
}

// The same starts on the device's worker: each kind answers its handle and plays into the delegates
// once handed over; one nobody waits for any more is stopped.
TEST_F(CRemoteRecordStreamMgrTest, LaterStartsPlayOnceHandedOverAndStopWhenNobodyWaits) {
    using Request = Partsdeck::IRemoteFileStreamMgrSet::PlaybackRequest;
    // An unfilled slot ends the test here, before anything is queued through it.
    ASSERT_FALSE(playbackSet_->PlayBackLater.empty());
    const Devlink::RecordTime start{2026, 12, 1, 8, 0, 0};
    const Devlink::RecordTime end{2026, 12, 1, 8, 0, 2};
    const char kFoundRecord[] =
        R"({"Channel": 0, "StartTime": "2026-12-01 08:00:00", "EndTime": "2026-12-01 08:00:02"})";
    // One request per kind. The two delegate pointers stay null in these templates and are filled
    // in per round; the time span points at start and end above, which outlive the loop.
    const Request requests[] = {
        {Request::ByFileInfo, id_, 0, kFoundRecord, "", nullptr, nullptr, nullptr, nullptr},
        {Request::ByRecordFile, id_, 0, kLongRecord, "2026-12-02 00:00:00", nullptr, nullptr, nullptr,
         nullptr},
        {Request::ByTime, id_, 0, "", nullptr, &start, &end, nullptr, nullptr},
    };
    for (const Request& each : requests) {
        SCOPED_TRACE(each.kind);
        // Each kind runs twice: once with a caller that stays and plays the stream, and once with
        // one that leaves before the answer.
        for (const bool callerLeaves : {false, true}) {
            PlaybackViewer viewer;
            // A copy, because the template is const and serves both rounds, each with its own
            // viewer.
            Request request = each;
            request.data = &viewer.data;
            request.position = &viewer.position;
            DevlinkTesting::LaterCatcher caller;
            // The search for the stop below must see this round's calls, not the stop that ended
            // the round before.
            DevlinkTesting::Sim<decltype(&WIRELINK_Sim_ClearCallLog)>("WIRELINK_Sim_ClearCallLog")();
            ASSERT_TRUE(playbackSet_->PlayBackLater(&request, &caller.answer));
            if (callerLeaves) {
                // Leaving comes before the answer is handed over. The started stream then has no
                // owner who could stop it, so the component has to do so itself.
                caller.Leave();
                DrainWorker(id_);
                EXPECT_TRUE(caller.results.empty());
                EXPECT_NE(CallLog().find("WIRELINK_StopPlayBack"), std::string::npos) << "stopped for nobody";
                std::lock_guard<std::mutex> lock(viewer.mutex);
                EXPECT_TRUE(viewer.frames.empty()) << "nothing reached a caller that left";
                continue;
            }
            // The answer is delivered on this thread, so the test pumps its queue until it arrives
            // instead of just sleeping.
            ASSERT_TRUE(PumpUntil([&] { return !caller.results.empty(); }));
            const int play = caller.results[0];
            ASSERT_GT(play, 0);
            // Frames in this viewer show that the handle in the answer belongs to a stream
            // connected to the request's delegates.
            ASSERT_TRUE(viewer.WaitUntil([](PlaybackViewer& v) { return !v.frames.empty(); }));
            Stop(play, viewer);
        }
    }
    // The request is a good one; it is refused because there is no answer to hand the handle to.
    EXPECT_FALSE(playbackSet_->PlayBackLater(&requests[0], nullptr));
    // Text that can't be parsed shows up in the return value at once, so the caller gets no later
    // answer for it.
    const Request notJson{Request::ByFileInfo, id_, 0, "{not json", "", nullptr, nullptr, nullptr, nullptr};
    DevlinkTesting::LaterCatcher caller;
    EXPECT_FALSE(playbackSet_->PlayBackLater(&notJson, &caller.answer))
        << "refused before anything is queued";
}

}  // namespace
