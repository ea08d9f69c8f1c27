/*
 * Checks recordings, playback, downloads, PTZ control, talk and the serial port over one admin
 * login, then the HTTP service that hands out record files. The library reports through callbacks
 * with a user pointer, so small sink structs collect the reports under a mutex or in atomics, and
 * the tests wait on them with a time limit. A sink lives on the test's stack, so its playback,
 * download or talk has to be stopped before the test leaves. The HTTP tests use no login: they
 * load a device on a free loopback port, read it with plain GET requests and put the shared
 * devices back at the end.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <json/json.h>

#include "platform/RunFolder.h"
#include "platform/tests/SmallFolder.h"
#include "sdkshelf/streamformat/FrameParser.h"
#include "sdkshelf/wirelink/tests/HttpProbe.h"
#include "sdkshelf/wirelink/tests/SimFixture.h"

namespace {

using namespace std::chrono_literals;
using WirelinkApi::RecordFileInfo;
using WirelinkApi::RecordTime;

// Gives each test a logged-in handle and a folder of its own. A fatal failure in SetUp keeps the
// test body from running, so the tests use login_ without checking it.
class WirelinkMediaTest : public WirelinkTesting::SimFixture {
  protected:
    void SetUp() override {
        SimFixture::SetUp();
        login_ = LoginAdmin();
        ASSERT_GT(login_, 0);
    }
    void TearDown() override { SimFixture::TearDown(); }
    // A file that cannot be opened gives an empty string, just as an empty file does. A test that
    // cares about the difference has to ask whether the file exists.
    static std::string ReadAll(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // Runs one quick query and returns just the records found. `room` is how many records the
    // library is told it may write; it limits the answer and must not exceed the 16 the buffer
    // holds. Failures are noted with EXPECT, because ASSERT cannot be used in a function that
    // returns a value.
    std::vector<RecordFileInfo> Query(int channel, RecordTime start, RecordTime end, int room) {
        std::vector<RecordFileInfo> buffer(16);
        int32_t count = -1;
        EXPECT_EQ(WIRELINK_QuickQueryRecordFile(login_, channel, 0, &start, &end, "", buffer.data(),
                                                room * static_cast<int32_t>(sizeof(RecordFileInfo)), &count,
                                                1000, 0),
                  1);
        // If the call fails and leaves count at -1, the result is an empty list rather than a
        // resize to a huge unsigned number.
        buffer.resize(static_cast<size_t>(std::max(count, 0)));
        return buffer;
    }

    int32_t login_ = 0;
    // Must stay declared before dir_, which is initialized from it; members are built in the order
    // of their declaration.
    const platform::RunFolder own_{"wirelink-media"};
    const std::string dir_ = own_.Path().string();
};

TEST_F(WirelinkMediaTest, CalendarMarksTheDaysWithRecords) {
    // One byte for each day, counted from zero: index 0 is the 1st and index 30 the 31st. The
    // month is asked for with day 0.
    uint8_t status[96] = {};
    const RecordTime month{2026, 12, 0, 0, 0, 0};
    ASSERT_EQ(WIRELINK_QueryRecordStatus(login_, 0, 0, &month, "", status, 1000), 1);
    EXPECT_EQ(status[0], 1);
    EXPECT_EQ(status[1], 0);
    EXPECT_EQ(status[30], 1);
    // The buffer is not cleared between the two queries, so status[0] going from 1 to 0 shows that
    // the call also writes the days without records.
    ASSERT_EQ(WIRELINK_QueryRecordStatus(login_, 1, 0, &month, "", status, 1000), 1);
    EXPECT_EQ(status[0], 0);
    EXPECT_EQ(status[1], 1);
}

// A client pages by asking again from the end of the last record it got. With room for two of
// channel 0's three records, the first page holds the ones at 8 and 9 o'clock.
TEST_F(WirelinkMediaTest, QuickQueryPagesOnFromTheLastEnd) {
    const RecordTime from{2026, 12, 1, 0, 0, 0};
    const RecordTime to{2027, 1, 1, 0, 0, 0};
    auto first = Query(0, from, to, 2);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].startTime.hour, 8);
    EXPECT_EQ(first[0].length, 100);
    EXPECT_EQ(first[1].startTime.hour, 9);
    // The second record ends exactly where this query starts and is not returned again. Otherwise
    // a client paging this way would never get past it.
    auto rest = Query(0, first[1].endTime, to, 16);
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].recordType, 2);
    EXPECT_TRUE(Query(0, rest[0].endTime, to, 16).empty());
}

// Walks one find handle through its life: count, read, jump, read to the end, close. The handle
// keeps a position between reads, and closing it twice fails the second time.
TEST_F(WirelinkMediaTest, FindHandleCountsJumpsAndEnds) {
    WirelinkApi::FindRecordCondition condition{};
    condition.size = sizeof(condition);
    condition.channel = 0;
    condition.startTime = {2026, 12, 1, 0, 0, 0};
    condition.endTime = {2027, 1, 1, 0, 0, 0};
    const int32_t find =
        WIRELINK_FindFileEx(login_, WirelinkApi::kFindRecordFiles, &condition, nullptr, 1000);
    ASSERT_GT(find, 0);
    int32_t total = 0;
    ASSERT_EQ(WIRELINK_GetTotalFileCount(find, &total, nullptr, 1000), 1);
    EXPECT_EQ(total, 3);
    RecordFileInfo buffer[4];
    EXPECT_EQ(WIRELINK_FindNextFileEx(find, 2, buffer, sizeof(buffer), nullptr, 1000), 2);
    // Offset 0 goes back to the first record. Two of three were already read, so without the jump
    // the next call could return only one instead of three.
    const WirelinkApi::FindJumpOption jump{sizeof(WirelinkApi::FindJumpOption), 0};
    ASSERT_EQ(WIRELINK_SetFindingJumpOption(find, &jump, nullptr, 1000), 1);
    EXPECT_EQ(WIRELINK_FindNextFileEx(find, 4, buffer, sizeof(buffer), nullptr, 1000), 3);
    // The end of the list is a plain 0, the same value a failed call gives elsewhere in these
    // tests.
    EXPECT_EQ(WIRELINK_FindNextFileEx(find, 4, buffer, sizeof(buffer), nullptr, 1000), 0);
    EXPECT_EQ(WIRELINK_FindCloseEx(find), 1);
    EXPECT_EQ(WIRELINK_FindCloseEx(find), 0);
    // A query type the device does not know gives no handle.
    EXPECT_EQ(WIRELINK_FindFileEx(login_, 9, &condition, nullptr, 1000), 0);
}

// Playback sink: refuses the first offer of every block once, to show that refused blocks come again.
struct PlaybackSink {
    std::mutex mutex;
    std::condition_variable changed;
    // Frame numbers and hours of the blocks taken, in order of arrival. Refused blocks are not
    // recorded, so a block offered twice appears once.
    std::vector<uint32_t> sequences;
    std::vector<int> hours;
    int refusals = 0;
    // Flips with each offer: a refusal clears it and taking a block sets it again. A test that
    // clears it beforehand therefore spares only the first block its refusal.
    bool refuseNext = true;
    int32_t total = 0;
    int32_t received = 0;
    // Atomic because OnData reads it before it takes the mutex. The test sets it after the stop
    // has returned, and a block that comes later marks `late`.
    std::atomic<bool> stopped{false};
    std::atomic<bool> late{false};

    // Returning 0 refuses the block, and the library offers it again; returning 1 takes it. A
    // block that does not parse as one frame is taken too but leaves no sequence number, so the
    // test's count would come out short.
    static int32_t OnData(int32_t, int32_t, const uint8_t* data, int32_t length, void* user) {
        auto* self = static_cast<PlaybackSink*>(user);
        if (self->stopped) {
            self->late = true;
        }
        Streamformat::Frame frame;
        std::lock_guard<std::mutex> lock(self->mutex);
        if (self->refuseNext) {
            self->refuseNext = false;
            ++self->refusals;
            return 0;
        }
        self->refuseNext = true;
        if (Streamformat::FrameParser::ParseOne(data, static_cast<size_t>(length), frame)) {
            self->sequences.push_back(frame.header.sequence);
            self->hours.push_back(frame.header.hour);
        }
        self->changed.notify_all();
        return 1;
    }
    static void OnPosition(int32_t, int32_t total, int32_t received, void* user) {
        auto* self = static_cast<PlaybackSink*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->total = total;
        self->received = received;
        self->changed.notify_all();
    }
    // The condition runs with the mutex held, so it may read the fields freely but must not lock
    // again. False means five seconds passed without it coming true.
    template <class Done>
    bool WaitUntil(Done done) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, 5s, [&] { return done(*this); });
    }
};

TEST_F(WirelinkMediaTest, PlaybackOffersRefusedBlocksAgainAndReachesTheEnd) {
    RecordFileInfo record{};
    std::strcpy(record.filePath, "/mnt/sd/0/");
    const RecordTime from{2026, 12, 1, 0, 0, 0};
    const RecordTime to{2027, 1, 1, 0, 0, 0};
    // at() throws when the query found nothing, which fails the test at this line instead of
    // reading past an empty list.
    record = Query(0, from, to, 1).at(0);
    PlaybackSink sink;
    const int32_t play = WIRELINK_PlayBackByRecordFileEx(login_, &record, 0, &PlaybackSink::OnPosition, &sink,
                                                         &PlaybackSink::OnData, &sink);
    ASSERT_GT(play, 0);
    // Both counters start at 0, so equality alone would hold before the first report. The total
    // has to be known first.
    ASSERT_TRUE(sink.WaitUntil([](PlaybackSink& s) { return s.total > 0 && s.received == s.total; }));
    // Stops before the mutex is taken below. OnData needs that mutex, so a stop that waits for a
    // running callback could never return if the test already held it.
    EXPECT_EQ(WIRELINK_StopPlayBack(play), 1);
    sink.stopped = true;
    std::lock_guard<std::mutex> lock(sink.mutex);
    EXPECT_EQ(sink.total, 100);
    EXPECT_EQ(sink.sequences.size(), 100u) << "two seconds at 50 frames a second";
    // One refusal for each of the 100 frames. The loop below then shows that the refusals neither
    // lost, doubled nor reordered a frame: sequence i stands at index i.
    EXPECT_EQ(sink.refusals, 100);
    for (size_t i = 0; i < sink.sequences.size(); ++i) {
        ASSERT_EQ(sink.sequences[i], i);
    }
    EXPECT_EQ(sink.hours.front(), 8);
    EXPECT_EQ(WIRELINK_StopPlayBack(play), 0);
    EXPECT_FALSE(sink.late);
}

// Plays three seconds from 9:00:00, jumps to the middle and stops while frames may still be due.
// The point is that nothing arrives once the stop has returned.
TEST_F(WirelinkMediaTest, PlaybackByTimeSeeksAndStopsWithoutLateBlocks) {
    WirelinkApi::PlayBackByTimeIn in{};
    in.startTime = {2026, 12, 1, 9, 0, 0};
    in.endTime = {2026, 12, 1, 9, 0, 3};
    PlaybackSink sink;
    in.posCallback = &PlaybackSink::OnPosition;
    in.posUser = &sink;
    in.dataCallback = &PlaybackSink::OnData;
    in.dataUser = &sink;
    in.waitTime = 10000;
    WirelinkApi::PlayBackByTimeOut out{};
    const int32_t play = WIRELINK_PlayBackByTimeEx2(login_, 0, &in, &out);
    ASSERT_GT(play, 0);
    ASSERT_TRUE(sink.WaitUntil([](PlaybackSink& s) { return !s.sequences.empty(); }));
    int32_t total = 0;
    // Copies the total while the mutex is held. It comes through the position callback, which may
    // run later than the first block.
    ASSERT_TRUE(sink.WaitUntil([&total](PlaybackSink& s) { return (total = s.total) > 0; }));
    // Seeks by position, not by time. Three seconds at 50 frames make 150, so half the total is
    // 75, the frame number the next wait looks for.
    ASSERT_EQ(WIRELINK_SeekPlayBack(play, 0xFFFFFFFF, static_cast<uint32_t>(total / 2)), 1);
    // back() is valid here: the first wait saw a block, and the sink only ever appends.
    ASSERT_TRUE(sink.WaitUntil([](PlaybackSink& s) { return s.sequences.back() >= 75; }));
    EXPECT_EQ(WIRELINK_StopPlayBack(play), 1);
    sink.stopped = true;
    // Leaves time for a late block to show itself; checking at once could miss one.
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(sink.late);
    // Start and end are the same moment and no callback is given. Such a playback is refused and
    // gets no handle.
    EXPECT_EQ(WIRELINK_PlayBackByTimeEx(login_, 0, &in.startTime, &in.startTime, 0, nullptr, nullptr, nullptr,
                                        nullptr),
              0);
}

// Two speed steps make the playback send every fourth frame. It still sends the last frame, 149,
// although 149 is not a multiple of 4, so a client sees the true end.
TEST_F(WirelinkMediaTest, FasterSkipsFramesAndStillEndsOnTheLastOne) {
    const RecordTime from{2026, 12, 1, 9, 0, 0};
    const RecordTime to{2026, 12, 1, 9, 0, 3};
    PlaybackSink sink;
    sink.refuseNext = false;
    const int32_t play = WIRELINK_PlayBackByTimeEx(login_, 0, &from, &to, 0, &PlaybackSink::OnPosition, &sink,
                                                   &PlaybackSink::OnData, &sink);
    ASSERT_GT(play, 0);
    ASSERT_EQ(WIRELINK_FastPlayBack(play), 1);
    ASSERT_EQ(WIRELINK_FastPlayBack(play), 1);
    ASSERT_TRUE(sink.WaitUntil([](PlaybackSink& s) { return s.total > 0 && s.received == s.total; }));
    EXPECT_EQ(WIRELINK_StopPlayBack(play), 1);
    std::lock_guard<std::mutex> lock(sink.mutex);
    // The step check below reaches back to the third entry from the end. With fewer than three its
    // index would wrap around.
    ASSERT_GE(sink.sequences.size(), 3u);
    EXPECT_EQ(sink.sequences.back(), 149u) << "three seconds at 50 frames a second end on frame 149";
    // Leaves out the final frame, because the step onto it may be shorter than four: from 148 to
    // 149, for example, is one.
    const size_t last = sink.sequences.size() - 2;
    EXPECT_EQ(sink.sequences[last] - sink.sequences[last - 1], 4u) << "two steps faster: every fourth frame";
    // Every fourth of 150 frames is about 38. The bound leaves room for frames sent singly before
    // the speed calls took effect, yet stays far below the full 150.
    EXPECT_LT(sink.sequences.size(), 60u);
}

// Compares a downloaded file with the bytes the simulator says the record has, so other tests can
// rely on WIRELINK_Sim_RecordBytes for the expected content.
TEST_F(WirelinkMediaTest, RecordBytesAreWhatTheDownloadWrites) {
    const RecordTime from{2026, 12, 1, 0, 0, 0};
    const RecordTime to{2027, 1, 1, 0, 0, 0};
    RecordFileInfo record = Query(0, from, to, 1).at(0);
    // With no buffer the call only returns the length. The second call fills a buffer of that
    // size, and a path the device does not have gives -1.
    const int32_t length = WIRELINK_Sim_RecordBytes("10.0.0.5", 37777, record.filePath, nullptr, 0);
    ASSERT_GT(length, 0);
    std::string expected(static_cast<size_t>(length), '\0');
    ASSERT_EQ(WIRELINK_Sim_RecordBytes("10.0.0.5", 37777, record.filePath,
                                       reinterpret_cast<uint8_t*>(expected.data()), length),
              length);
    EXPECT_EQ(WIRELINK_Sim_RecordBytes("10.0.0.5", 37777, "/no/such.dav", nullptr, 0), -1);
    const std::string path = dir_ + "/r.dav";
    struct Last {
        // Different start values keep the wait below from ending before the first report.
        std::atomic<int32_t> total{0}, done{-1};
        static void On(int32_t, int32_t t, int32_t d, void* user) {
            auto* self = static_cast<Last*>(user);
            // Total is stored before done. The other way round, a first report with done 0 would
            // for a moment equal the initial total of 0 and end the wait too early.
            self->total = t;
            self->done = d;
        }
    } last;
    const int32_t download = WIRELINK_DownloadByRecordFile(login_, &record, path.c_str(), &Last::On, &last);
    ASSERT_GT(download, 0);
    // Waits at most about a second, 500 times 2 ms. If the download is not finished by then, the
    // comparison of the bytes shows it.
    for (int i = 0; i < 500 && last.done != last.total; ++i) {
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(WIRELINK_StopDownload(download), 1);
    EXPECT_EQ(ReadAll(path), expected) << "complete on disk when the last progress arrives";
}

// Faults for one function form a queue, and each call uses up one entry. A queued 0 lets its call
// pass, so the first call works, the second gets the busy error and the third finds the queue
// empty and works again. This is how a test can fail a later call instead of the next one.
TEST_F(WirelinkMediaTest, QueuedPassLetsACallThroughBeforeTheFault) {
    WIRELINK_Sim_FailNextCall("WIRELINK_QVPTZControlEx", 0);
    WIRELINK_Sim_FailNextCall("WIRELINK_QVPTZControlEx", static_cast<int32_t>(WirelinkApi::kErrorBusy));
    EXPECT_EQ(WIRELINK_QVPTZControlEx(login_, 0, 0, 0, 4, 0, 0), 1);
    EXPECT_EQ(WIRELINK_QVPTZControlEx(login_, 0, 0, 0, 4, 0, 0), 0);
    EXPECT_EQ(static_cast<uint32_t>(WIRELINK_GetLastError()), WirelinkApi::kErrorBusy);
    EXPECT_EQ(WIRELINK_QVPTZControlEx(login_, 0, 0, 0, 4, 0, 0), 1);
}

// Collects progress from the three kinds of download callback. Record and time downloads keep only
// the latest total and done; a multi-file download keeps each report, because the order within and
// between files matters.
struct Progress {
    std::mutex mutex;
    std::condition_variable changed;
    int32_t total = 0;
    int32_t done = 0;
    std::vector<std::pair<int32_t, int32_t>> files;  // index, done

    static void OnRecord(int32_t, int32_t total, int32_t done, void* user) {
        auto* self = static_cast<Progress*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->total = total;
        self->done = done;
        self->changed.notify_all();
    }
    // The time download's callback has more parameters, but total and done mean the same, so it
    // hands them on to OnRecord.
    static void OnTime(int32_t handle, int32_t total, int32_t done, int32_t, RecordFileInfo, void* user) {
        OnRecord(handle, total, done, user);
    }
    static void OnFile(int32_t, int32_t index, int32_t, int32_t done, int32_t, void* user, int32_t) {
        auto* self = static_cast<Progress*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->files.emplace_back(index, done);
        self->changed.notify_all();
    }
    template <class Done>
    bool WaitUntil(Done done) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, 5s, [&] { return done(*this); });
    }
};

// Downloads the first record whole and then a time range that crosses two records, and checks that
// the files hold the recorded seconds. A handle can be stopped once, and a local path in a folder
// that does not exist gets no handle at all.
TEST_F(WirelinkMediaTest, DownloadsWriteFramesOfTheRecordedTime) {
    const RecordTime from{2026, 12, 1, 0, 0, 0};
    const RecordTime to{2027, 1, 1, 0, 0, 0};
    RecordFileInfo record = Query(0, from, to, 1).at(0);
    Progress byFile;
    const std::string filePath = dir_ + "/a.dav";
    const int32_t download =
        WIRELINK_DownloadByRecordFile(login_, &record, filePath.c_str(), &Progress::OnRecord, &byFile);
    ASSERT_GT(download, 0);
    ASSERT_TRUE(byFile.WaitUntil([](Progress& p) { return p.total > 0 && p.done == p.total; }));
    EXPECT_EQ(WIRELINK_StopDownload(download), 1);
    const std::string bytes = ReadAll(filePath);
    Streamformat::FrameParser parser;
    parser.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    Streamformat::Frame frame;
    int frames = 0;
    // The hour comes from the frame itself, so this checks the recorded time and not the time of
    // the download. The file holds one frame a second: two for this record, which plays back as
    // 100.
    while (parser.Next(frame)) {
        EXPECT_EQ(frame.header.hour, 8);
        ++frames;
    }
    EXPECT_EQ(frames, 2) << "one frame per recorded second";

    Progress byTime;
    // The range starts one second into the two-second record of 8 o'clock and ends two seconds
    // into the one of 9 o'clock. One second plus two makes the total of 3, and the hour between
    // the records counts for nothing.
    const RecordTime start{2026, 12, 1, 8, 0, 1};
    const RecordTime end{2026, 12, 1, 9, 0, 2};
    const std::string timePath = dir_ + "/b.dav";
    const int32_t timed =
        WIRELINK_DownloadByTime(login_, 0, 0, &start, &end, timePath.c_str(), &Progress::OnTime, &byTime);
    ASSERT_GT(timed, 0);
    ASSERT_TRUE(byTime.WaitUntil([](Progress& p) { return p.total > 0 && p.done == p.total; }));
    EXPECT_EQ(byTime.total, 3);
    EXPECT_EQ(WIRELINK_StopDownload(timed), 1);
    EXPECT_EQ(WIRELINK_StopDownload(timed), 0);
    EXPECT_EQ(
        WIRELINK_DownloadByRecordFile(login_, &record, (dir_ + "/missing/x.dav").c_str(), nullptr, nullptr),
        0);
}

// Fetches three pictures with one request and checks each file's reports and content. The request
// only points at the entries and the progress sink, so both stay alive until the stop at the end.
TEST_F(WirelinkMediaTest, MultiFileDownloadWritesEveryEntry) {
    WirelinkApi::MultiFileEntry entries[3] = {};
    for (int i = 0; i < 3; ++i) {
        entries[i].size = sizeof(WirelinkApi::MultiFileEntry);
        // The callback names a file by this index, which is what the pairs checked below start
        // with.
        entries[i].index = i;
        std::snprintf(entries[i].localPath, sizeof(entries[i].localPath), "%s/%d.jpg", dir_.c_str(), i);
    }
    std::strcpy(entries[0].remoteName, "/pic/1.jpg");
    std::strcpy(entries[1].remoteName, "/pic/other.jpg");
    std::strcpy(entries[2].remoteName, "/pic/empty.jpg");  // an empty file is written empty
    Progress progress;
    WirelinkApi::MultiFileRequest request{};
    request.size = sizeof(request);
    request.count = 3;
    request.entries = entries;
    request.callback = &Progress::OnFile;
    request.user = &progress;
    WirelinkApi::MultiFileResult result{sizeof(WirelinkApi::MultiFileResult), 0};
    ASSERT_EQ(WIRELINK_DownLoadMultiFile(login_, &request, &result, 6000), 1);
    ASSERT_GT(result.handle, 0);
    // Each file reports twice, first its progress and then a done of -1 as its end. Three files
    // make six reports, and the ends stand at positions 1, 3 and 5, so the files come one after
    // another in the order of the entries.
    ASSERT_TRUE(progress.WaitUntil([](Progress& p) { return p.files.size() == 6; }));
    EXPECT_EQ(progress.files[1], std::make_pair(0, -1));
    EXPECT_EQ(progress.files[3], std::make_pair(1, -1));
    EXPECT_EQ(progress.files[5], std::make_pair(2, -1));
    // Checked apart from the content, because ReadAll gives an empty string for a missing file as
    // well.
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/2.jpg"));
    EXPECT_EQ(ReadAll(dir_ + "/2.jpg"), "");
    EXPECT_EQ(ReadAll(dir_ + "/0.jpg"), "JPEGDATA");
    const std::string picture = ReadAll(dir_ + "/1.jpg");
    ASSERT_GT(picture.size(), 2u);
    EXPECT_EQ(static_cast<uint8_t>(picture[0]), 0xFF);
    EXPECT_EQ(WIRELINK_StopLoadMultiFile(result.handle), 1);
}

// What a download reports when the disk does not take its file: the record downloads' progress
// `done` kDownloadFailed once and nothing after it, with the write error as the reporting thread's
// last error; each picture of a multi-file download reports the error with its progress and its end.
struct WriteFailures {
    std::mutex mutex;
    std::condition_variable changed;
    // Runs in step with `errors`: Add appends to both under one lock, so the same index belongs to
    // the same report.
    std::vector<int32_t> done;
    std::vector<uint32_t> errors;  // the last error, or the picture's own error value

    void Add(int32_t value, uint32_t error) {
        std::lock_guard<std::mutex> lock(mutex);
        done.push_back(value);
        errors.push_back(error);
        changed.notify_all();
    }
    static void OnRecord(int32_t, int32_t, int32_t done, void* user) {
        // The last error is read here, inside the callback, because it belongs to the reporting
        // thread. Read later from the test's thread it would not be this download's error.
        static_cast<WriteFailures*>(user)->Add(done, static_cast<uint32_t>(WIRELINK_GetLastError()));
    }
    static void OnTime(int32_t handle, int32_t total, int32_t done, int32_t, RecordFileInfo, void* user) {
        OnRecord(handle, total, done, user);
    }
    static void OnFile(int32_t, int32_t, int32_t, int32_t done, int32_t error, void* user, int32_t) {
        static_cast<WriteFailures*>(user)->Add(done, static_cast<uint32_t>(error));
    }
    template <class Done>
    bool WaitUntil(Done isDone) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, 5s, [&] { return isDone(*this); });
    }
};

// Runs a record download, a time download and a picture download against a full disk. Each must
// report the write error through its callback, although its starting call succeeded, and leave
// nothing behind in the folder.
TEST_F(WirelinkMediaTest, DownloadsTheDiskDoesNotTakeReportTheWriteErrorAndLeaveNoFile) {
    PlatformTesting::SmallFolder disk(1u << 20);
    // Where the small disk cannot be mounted the test is skipped with the reason, since without it
    // no write would run out of room.
    if (!disk.Mounted()) {
        GTEST_SKIP() << disk.Why();
    }
    // Comes before the downloads start, so that their writes find no room.
    disk.Fill();
    const RecordTime from{2026, 12, 1, 0, 0, 0};
    const RecordTime to{2027, 1, 1, 0, 0, 0};
    RecordFileInfo record = Query(0, from, to, 1).at(0);
    const RecordTime start{2026, 12, 1, 8, 0, 1};
    const RecordTime end{2026, 12, 1, 9, 0, 2};
    const std::string byFile = (disk.Path() / "by-file.dav").string();
    const std::string byTime = (disk.Path() / "by-time.dav").string();
    WriteFailures fileReports;
    WriteFailures timeReports;
    const int32_t fileDownload = WIRELINK_DownloadByRecordFile(login_, &record, byFile.c_str(),
                                                               &WriteFailures::OnRecord, &fileReports);
    const int32_t timeDownload = WIRELINK_DownloadByTime(login_, 0, 0, &start, &end, byTime.c_str(),
                                                         &WriteFailures::OnTime, &timeReports);
    ASSERT_GT(fileDownload, 0);
    ASSERT_GT(timeDownload, 0);
    // A frame held in the writer's buffer is reported before the write that finds no room; the
    // stop returns after any report in flight, so what was reported is all there is.
    for (WriteFailures* reports : {&fileReports, &timeReports}) {
        // Waits for the failure itself, not for a number of reports, since how many frames are
        // reported before it is not fixed.
        ASSERT_TRUE(reports->WaitUntil([](const WriteFailures& r) {
            return std::count(r.done.begin(), r.done.end(), WirelinkApi::kDownloadFailed) > 0;
        }));
    }
    EXPECT_EQ(WIRELINK_StopDownload(fileDownload), 1);
    EXPECT_EQ(WIRELINK_StopDownload(timeDownload), 1);
    for (WriteFailures* reports : {&fileReports, &timeReports}) {
        std::lock_guard<std::mutex> lock(reports->mutex);
        EXPECT_EQ(reports->done.back(), WirelinkApi::kDownloadFailed) << "nothing after the failure";
        // Exactly one failure, and the check above wants it last: a client may treat it as the end
        // of the download.
        EXPECT_EQ(std::count(reports->done.begin(), reports->done.end(), WirelinkApi::kDownloadFailed), 1);
        EXPECT_EQ(reports->errors.back(), WirelinkApi::kErrorWriteFile);
    }

    WirelinkApi::MultiFileEntry entry{};
    entry.size = sizeof(entry);
    std::strcpy(entry.remoteName, "/pic/other.jpg");  // a painted picture
    std::snprintf(entry.localPath, sizeof(entry.localPath), "%s/0.jpg", disk.Path().c_str());
    WriteFailures pictureReports;
    WirelinkApi::MultiFileRequest request{};
    request.size = sizeof(request);
    request.count = 1;
    request.entries = &entry;
    request.callback = &WriteFailures::OnFile;
    request.user = &pictureReports;
    WirelinkApi::MultiFileResult result{sizeof(WirelinkApi::MultiFileResult), 0};
    ASSERT_EQ(WIRELINK_DownLoadMultiFile(login_, &request, &result, 6000), 1);
    ASSERT_TRUE(pictureReports.WaitUntil([](const WriteFailures& r) { return r.done.size() >= 2; }));
    {
        std::lock_guard<std::mutex> lock(pictureReports.mutex);
        // The picture gives its usual two reports, progress 0 and the end mark -1, but both carry
        // the write error. The end mark alone therefore does not mean success; a client has to
        // look at the error value too.
        EXPECT_EQ(pictureReports.done, (std::vector<int32_t>{0, -1}));
        EXPECT_EQ(pictureReports.errors,
                  (std::vector<uint32_t>{WirelinkApi::kErrorWriteFile, WirelinkApi::kErrorWriteFile}));
    }
    EXPECT_EQ(WIRELINK_StopLoadMultiFile(result.handle), 1);
    EXPECT_TRUE(disk.Files().empty()) << "no cut file, no temporary";
}

// A command is refused for a channel the device does not have (it has 0 and 1), for a command
// number it does not know, such as 17, and for login 0.
TEST_F(WirelinkMediaTest, PtzCommandsAreChecked) {
    EXPECT_EQ(WIRELINK_QVPTZControlEx(login_, 0, 0, 0, 4, 0, 0), 1);
    EXPECT_EQ(WIRELINK_QVPTZControlEx(login_, 1, 51, 100, -200, 3, 0), 1);
    EXPECT_EQ(WIRELINK_QVPTZControlEx(login_, 0, 17, 0, 0, 0, 0), 0);
    EXPECT_EQ(WIRELINK_QVPTZControlEx(login_, 2, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(WIRELINK_QVPTZControlEx(0, 0, 0, 0, 0, 0, 0), 0);
    // The log line keeps the arguments as they were passed, the negative one included. Its exact
    // text is part of what is checked, so a change to the log's format breaks this test.
    EXPECT_NE(CallLog().find("WIRELINK_QVPTZControlEx login=" + std::to_string(login_) +
                             " channel=1 command=51 p1=100 p2=-200 p3=3 stop=0"),
              std::string::npos);
}

// Sends one JSON request over the login and parses the answer. A failed call is noted but does not
// stop the caller, which then goes on with whatever the reply buffer holds.
Json::Value Rpc(int32_t login, const std::string& request) {
    // Zeroed so that the reply reads as a terminated string as long as the call leaves the last
    // byte alone.
    char reply[4096] = {};
    EXPECT_EQ(WIRELINK_TransmitInfoForWeb(login, request.c_str(), static_cast<int32_t>(request.size()), reply,
                                          sizeof(reply), 0, 1000),
              1);
    Json::Value value;
    std::istringstream(reply) >> value;
    return value;
}

// Moves channel 1 with PTZ commands and reads the result back through JSON requests, which shows
// that both ways work on the same state. Each step starts from where the last one left the camera,
// so steps cannot be reordered or removed without working out the numbers again.
TEST_F(WirelinkMediaTest, PtzCommandsAndPresetsChangeTheChannelsState) {
    // The instance belongs to channel 1. Later requests name only this object, so it decides which
    // channel they read and change.
    const int object =
        Rpc(login_, R"({"method":"ptz.factory.instance","params":{"channel":1}})")["result"].asInt();
    auto status = [&] {
        return Rpc(login_, R"({"method":"ptz.getStatus","object":)" + std::to_string(object) +
                               "}")["params"]["status"];
    };
    // The start of a move changes the position at once by its speed, from 0 to 5. The status stays
    // Moving until the same command is sent with its last argument set to 1.
    EXPECT_EQ(WIRELINK_QVPTZControlEx(login_, 1, 3, 0, 5, 0, 0), 1);  // right, speed 5
    EXPECT_EQ(status()["Position"][0].asDouble(), 5.0);
    EXPECT_EQ(status()["MoveStatus"].asString(), "Moving");
    EXPECT_EQ(WIRELINK_QVPTZControlEx(login_, 1, 3, 0, 5, 0, 1), 1);
    EXPECT_EQ(status()["MoveStatus"].asString(), "Idle");
    // On a diagonal the first value is the vertical speed and the second the horizontal one: 5 + 1
    // gives 6 across and 0 + 2 gives 2 up.
    EXPECT_EQ(WIRELINK_QVPTZControlEx(login_, 1, 33, 2, 1, 0, 0), 1);  // upper right
    EXPECT_EQ(status()["Position"][0].asDouble(), 6.0);
    EXPECT_EQ(status()["Position"][1].asDouble(), 2.0);
    // Moves by an offset in the picture instead of a speed. 8192 adds 30 across, from 6 to 36.
    EXPECT_EQ(WIRELINK_QVPTZControlEx(login_, 1, 51, 8192, 0, 4, 0), 1);  // to the right edge, zoom 4
    EXPECT_EQ(status()["Position"][0].asDouble(), 36.0);
    EXPECT_EQ(status()["Position"][2].asDouble(), 4.0);
    EXPECT_EQ(status()["LastCommand"]["Code"].asInt(), 51);
    EXPECT_EQ(status()["LastCommand"]["Arg1"].asInt(), 8192);
    EXPECT_EQ(WIRELINK_QVPTZControlEx(login_, 1, 51, 0, 0, -2, 0), 1);
    EXPECT_EQ(status()["Position"][2].asDouble(), 2.0);

    // Requests are put together as head, method name with its parameters, and tail. Head leaves
    // the method's string open after "ptz." and tail adds the object and the closing brace, so the
    // middle part has to close the string itself.
    const std::string head = R"({"method":"ptz.)";
    const std::string tail = R"(,"object":)" + std::to_string(object) + "}";
    EXPECT_TRUE(
        Rpc(login_, head + R"(setPreset","params":{"index":3,"name":"Gate"})" + tail)["result"].asBool());
    // Moves left by 30, from 36 to 6, so that the return to 36 can only come from the preset
    // stored before the move.
    EXPECT_EQ(WIRELINK_QVPTZControlEx(login_, 1, 2, 0, 30, 0, 0), 1);
    EXPECT_EQ(status()["Position"][0].asDouble(), 6.0);
    EXPECT_TRUE(
        Rpc(login_, head + R"(gotoPreset","params":{"index":3,"speed":[0.5,0.5,0.5]})" + tail)["result"]
            .asBool());
    EXPECT_EQ(status()["Position"][0].asDouble(), 36.0);
    EXPECT_EQ(status()["PresetSpeed"].asDouble(), 0.5);
    // Starting a tour puts its number in the status, and stopping it puts back 0.
    EXPECT_TRUE(Rpc(login_, head + R"(start","params":{"code":"StartTour","arg1":2,"arg2":0,"arg3":0})" +
                                tail)["result"]
                    .asBool());
    EXPECT_EQ(status()["Tour"].asInt(), 2);
    EXPECT_TRUE(Rpc(login_, head + R"(start","params":{"code":"StopTour","arg1":2,"arg2":0,"arg3":0})" +
                                tail)["result"]
                    .asBool());
    EXPECT_EQ(status()["Tour"].asInt(), 0);
}

// Plays the client's part in a talk. Its counters are atomic because the callback changes them
// while the test's loops read them.
struct TalkSink {
    std::atomic<int> fromDevice{0};
    std::atomic<int> captured{0};
    static void OnAudio(int32_t talk, const uint8_t* data, int32_t length, int32_t flag, void* user) {
        auto* self = static_cast<TalkSink*>(user);
        // Flag 0 marks a block from the local microphone, which has to be sent on to the device by
        // the client. A block with another flag came from the device and is decoded for playing.
        if (flag == 0) {
            ++self->captured;
            WIRELINK_TalkSendData(talk, data, length);
            return;
        }
        ++self->fromDevice;
        WIRELINK_AudioDec(data, length);
    }
};

// Sends microphone blocks to the device, which answers with what it received, and checks that the
// block decoded last is the microphone's pattern. That covers the whole way from capture through
// sending and echo to decoding.
TEST_F(WirelinkMediaTest, TalkDeliversDeviceAudioAndCaptureWhileRecording) {
    TalkSink sink;
    const int32_t talk = WIRELINK_StartTalkEx(login_, &TalkSink::OnAudio, &sink);
    ASSERT_GT(talk, 0);
    ASSERT_EQ(WIRELINK_RecordStart(), 1);
    // Capture runs on its own, so the test polls, for about a second at most. If too little
    // arrives, the checks after the stop report it.
    for (int i = 0; i < 100 && sink.captured < 2; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    // The device block after a captured one is that block's echo.
    const int capturedSoFar = sink.captured;
    // Waits until more blocks have come from the device than had been captured. With two captured
    // that means a third device block, so the last one decoded is an echo.
    for (int i = 0; i < 100 && sink.fromDevice <= capturedSoFar; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    WIRELINK_RecordStop();
    EXPECT_EQ(WIRELINK_StopTalkEx(talk), 1);
    EXPECT_GE(sink.fromDevice, 2);
    EXPECT_GE(sink.captured, 2);
    // The device answers with what it was sent: the microphone's block comes back to be decoded.
    uint8_t decoded[WirelinkApi::kMicrophoneBlockBytes] = {};
    ASSERT_EQ(WIRELINK_Sim_LastDecoded(decoded, sizeof(decoded)),
              static_cast<int32_t>(WirelinkApi::kMicrophoneBlockBytes));
    for (size_t i = 0; i < sizeof(decoded); ++i) {
        ASSERT_EQ(decoded[i], WirelinkApi::MicrophoneByte(i)) << i;
    }
    EXPECT_EQ(WIRELINK_StopTalkEx(talk), 0);
}

// Keeps each block as the reported channel, a colon and the bytes, so one comparison covers both.
// The text is built with the given length, because the data need not end in a zero.
struct SerialSink {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> blocks;
    static void OnData(int32_t, int32_t channel, const uint8_t* data, int32_t length, void* user) {
        auto* self = static_cast<SerialSink*>(user);
        {
            std::lock_guard<std::mutex> lock(self->mutex);
            self->blocks.push_back(std::to_string(channel) + ":" +
                                   std::string(reinterpret_cast<const char*>(data), length));
        }
        self->arrived.notify_all();
    }
};

// The port sends back what the client writes, and input injected on the device's side arrives
// through the same callback. Once the channel is destroyed, sending on it fails.
TEST_F(WirelinkMediaTest, SerialPortEchoesAndForwardsDeviceInput) {
    SerialSink sink;
    const int32_t channel =
        WIRELINK_CreateTransComChannel(login_, 1, 9600, 8, 1, 0, &SerialSink::OnData, &sink);
    ASSERT_GT(channel, 0);
    const uint8_t hello[5] = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(WIRELINK_SendTransComData(channel, hello, 5), 1);
    EXPECT_EQ(WIRELINK_Sim_SerialInput("10.0.0.5", 0, reinterpret_cast<const uint8_t*>("ok"), 2), 1);
    // Blocks are delivered as events. Waiting until none are left makes the count of two final and
    // settles their order: first the echo, then the injected input.
    ASSERT_EQ(WIRELINK_Sim_WaitEventsIdle(2000), 1);
    {
        std::lock_guard<std::mutex> lock(sink.mutex);
        ASSERT_EQ(sink.blocks.size(), 2u);
        EXPECT_EQ(sink.blocks[0], std::to_string(channel) + ":hello") << "the channel reported is the handle";
        EXPECT_EQ(sink.blocks[1], std::to_string(channel) + ":ok");
    }
    EXPECT_EQ(WIRELINK_DestroyTransComChannel(channel), 1);
    EXPECT_EQ(WIRELINK_SendTransComData(channel, hello, 5), 0);
}

}  // namespace

// --- the device's HTTP file service ---

namespace {

using WirelinkTesting::FreeLoopbackPort;
using WirelinkTesting::HttpGet;

// Returns the digest as lower-case hex, the form in which Digest authentication joins hashes into
// further hashes. The 16 bytes of MD5 give 32 characters.
std::string Md5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    // Two hex digits and the terminating zero that snprintf writes.
    char hex[3];
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof(hex), "%02x", digest[i]);
        out += hex;
    }
    return out;
}

// The quoted field of a challenge line.
std::string Field(const std::string& text, const std::string& name) {
    const size_t at = text.find(name + "=\"");
    if (at == std::string::npos) {
        return "";
    }
    // Skips the name, the equals sign and the opening quote. In realm="x" the value starts 5 + 2 =
    // 7 characters after the start of the name.
    const size_t start = at + name.size() + 2;
    return text.substr(start, text.find('"', start) - start);
}

// The Authorization line a client sends for the challenge of `reply`, with these credentials.
std::string DigestAnswer(const std::string& reply, const std::string& user, const std::string& password,
                         const std::string& uri) {
    const std::string realm = Field(reply, "realm");
    const std::string nonce = Field(reply, "nonce");
    const std::string ha1 = Md5Hex(user + ":" + realm + ":" + password);
    const std::string ha2 = Md5Hex("GET:" + uri);
    // The count 00000001, the client nonce c0ffee and the word auth are hashed here and sent again
    // in the line below. The server hashes what it reads there, so the two places have to be
    // changed together.
    const std::string response = Md5Hex(ha1 + ":" + nonce + ":00000001:c0ffee:auth:" + ha2);
    return "Authorization: Digest username=\"" + user + "\", realm=\"" + realm + "\", nonce=\"" + nonce +
           "\", uri=\"" + uri + "\", response=\"" + response +
           "\", qop=auth, nc=00000001, cnonce=\"c0ffee\"\r\n";
}

}  // namespace

// A device whose entry asks for Digest credentials answers only a request that proves its account:
// none or a wrong password gets the challenge again, the right one the file.
TEST(WirelinkHttpFilesTest, ADigestDeviceAsksForItsAccount) {
    // The port is chosen first because it has to be written into the device's entry, and the
    // service listens on the port named there.
    const int port = FreeLoopbackPort();
    const std::string devices = R"({"devices": [{"address": "127.0.0.1", "port": )" + std::to_string(port) +
                                R"(, "httpFiles": true, "httpDigest": true, "user": "admin", "password": "p2",
        "records": [{"channel": 0, "start": "2026-12-01 08:00:00", "end": "2026-12-01 08:00:01",
                     "file": "/mnt/sd/a.dav"}]}]})";
    ASSERT_EQ(WIRELINK_Sim_SetDevicesText(devices.c_str()), 1);
    const std::string target = "/mnt/sd/a.dav";
    const std::string challenge = HttpGet(port, target);
    // rfind with position 0 looks only at the start of the reply, so the status has to be its
    // first line.
    ASSERT_EQ(challenge.rfind("HTTP/1.0 401 Unauthorized\r\n", 0), 0u) << challenge.substr(0, 80);
    EXPECT_NE(challenge.find("WWW-Authenticate: Digest realm=\""), std::string::npos);
    EXPECT_NE(challenge.find("qop=\"auth\""), std::string::npos);
    struct Case {
        const char* name;
        std::string user;
        std::string password;
        std::string uri;
        const char* status;
    };
    // Each case changes one part of a right answer. The last one has the right account but is
    // computed for another file, and it fails because the path is part of the hash.
    for (const Case& c : {Case{"right", "admin", "p2", "mnt/sd/a.dav", "HTTP/1.0 200 OK"},
                          Case{"wrong password", "admin", "p1", "mnt/sd/a.dav", "HTTP/1.0 401"},
                          Case{"unknown user", "guest", "p2", "mnt/sd/a.dav", "HTTP/1.0 401"},
                          Case{"another file's answer", "admin", "p2", "mnt/sd/b.dav", "HTTP/1.0 401"}}) {
        // All the answers are computed from the one challenge fetched above, so the service has to
        // accept its nonce more than once.
        const std::string reply = HttpGet(port, target, DigestAnswer(challenge, c.user, c.password, c.uri));
        EXPECT_EQ(reply.rfind(c.status, 0), 0u) << c.name << ": " << reply.substr(0, 60);
    }
    // The web interface's file loader names the same record in its query.
    const std::string loader = "/Onvif/device_service/LoadFile?filename=/mnt/sd/a.dav";
    // The answer covers the path together with its query, and without the leading slash, as in the
    // cases above.
    const std::string loaded =
        HttpGet(port, loader, DigestAnswer(challenge, "admin", "p2", loader.substr(1)));
    EXPECT_EQ(loaded.rfind("HTTP/1.0 200 OK", 0), 0u) << loaded.substr(0, 60);
    // A plain TEST has no fixture to clean up after it, and the devices are shared by the whole
    // process. The set the other tests use is put back here.
    WIRELINK_Sim_Reset();
    WIRELINK_Sim_SetDevicesText(WirelinkTesting::kDevices);
}

// A device with "httpFiles" answers a record's path with its frames, each second's video frame
// followed by the channel's rule text and targets; other paths are not found.
TEST(WirelinkHttpFilesTest, ARecordComesWithItsAnalysis) {
    const int port = FreeLoopbackPort();
    const std::string devices = R"({"devices": [{"address": "127.0.0.1", "port": )" + std::to_string(port) +
                                R"(, "httpFiles": true, "user": "admin", "password": "p",
        "records": [{"channel": 0, "start": "2026-12-01 08:00:00", "end": "2026-12-01 08:00:03",
                     "file": "/mnt/sd/a b.dav"}],
        "analysis": [{"channel": 0, "rules": {"VideoAnalyseRule": []},
                      "targets": [{"after": 0, "event": "appear", "object": 9, "class": 1,
                                   "box": [4000, 4000, 500, 500]}]}]}]})";
    ASSERT_EQ(WIRELINK_Sim_SetDevicesText(devices.c_str()), 1);
    // The record's name holds a space, so the request carries it as %20 and the service has to
    // decode it before it looks for the file. The path prefix in front of the name is accepted
    // too.
    const std::string reply = HttpGet(port, "/Onvif/device_service/mnt/sd/a%20b.dav");
    ASSERT_EQ(reply.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << reply.substr(0, 80);
    const size_t bodyAt = reply.find("\r\n\r\n") + 4;
    const std::string body = reply.substr(bodyAt);
    EXPECT_NE(reply.find("Content-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);
    std::vector<std::string> kinds;
    size_t at = 0;
    Streamformat::Frame frame;
    size_t used = 0;
    // Frames follow one another without a separator. ParseOne reports how many bytes a frame took,
    // and that is how the loop finds the next one; it stops at the first bytes that are not a
    // frame.
    while (at < body.size() &&
           Streamformat::FrameParser::ParseOne(reinterpret_cast<const uint8_t*>(body.data()) + at, body.size() - at,
                                               frame, &used)) {
        at += used;
        if (frame.header.kind == Streamformat::kFrameVideoJpeg) {
            kinds.push_back("video " + std::to_string(frame.header.second));
        } else {
            kinds.push_back("analysis " + std::to_string(frame.header.streamType));
        }
    }
    // Shows that the loop ended because the body was used up, and not at a piece it could not
    // parse.
    EXPECT_EQ(at, body.size());
    // The record lasts three seconds, and each gives a video frame, then stream types 5 and 7, so
    // nine frames in all.
    const std::vector<std::string> expected = {"video 0", "analysis 5", "analysis 7", "video 1", "analysis 5",
                                               "analysis 7", "video 2", "analysis 5", "analysis 7"};
    EXPECT_EQ(kinds, expected);
    EXPECT_EQ(HttpGet(port, "/Onvif/device_service/mnt/sd/other.dav").rfind("HTTP/1.0 404", 0), 0u);
    WIRELINK_Sim_Reset();
    WIRELINK_Sim_SetDevicesText(WirelinkTesting::kDevices);
    // Loading other devices has to end the service of the earlier one. An empty reply means there
    // was no answer at all, unlike the 404 for an unknown path.
    EXPECT_EQ(HttpGet(port, "/mnt/sd/a%20b.dav"), "") << "the service went with its device";
}
