/*
 * Checks the download slots against the simulated SDK: records by file or time span, picture
 * batches started directly or on the worker, the error codes they give back, and the stop calls. A
 * test starts a download, waits on a ProgressSink until the SDK's callbacks report the end, stops
 * the handle, and then compares the written file or the call log. The slots take no device
 * argument; they work on the fixture's lastLogin_, so a login has to come first. Sinks and
 * requests are passed by pointer and have to stay alive until the download is stopped.
 */
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "device/MultiFileRequest.h"
#include "device/tests/DevlinkHost.h"

namespace {

using namespace std::chrono_literals;

// Collects progress under a lock so that the test can wait for it. Both handlers hold this
// object's address, so it has to stay in place while a download can still report.
struct ProgressSink {
    std::mutex mutex;
    std::condition_variable changed;
    int total = 0;
    // Starts at -1, so a sink that has heard nothing does not look finished by having done equal
    // to total at 0.
    int done = -1;
    Partsdeck::IRemoteFileDownloadMgrSet::ProgressHandler handler{this, &ProgressSink::On};
    std::vector<Partsdeck::PictureProgress> pictures;
    Partsdeck::IRemoteFileDownloadMgrSet::PictureHandler pictureHandler{this, &ProgressSink::OnPicture};

    void On(int all, int now) {
        std::lock_guard<std::mutex> lock(mutex);
        total = all;
        done = now;
        changed.notify_all();
    }
    int OnPicture(int, const Partsdeck::PictureProgress* progress) {
        std::lock_guard<std::mutex> lock(mutex);
        // Stores a copy, so the checks do not depend on how long the reported structure lives
        // after the callback.
        pictures.push_back(*progress);
        changed.notify_all();
        return 0;
    }
    // The condition runs with the lock held and may read the fields directly, but it must not lock
    // the mutex again. The result is false if the condition is not met within five seconds.
    template <class Done>
    bool WaitUntil(Done finished) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, 5s, [&] { return finished(*this); });
    }
};

// Reads in binary so that the bytes compare exactly. A file that cannot be opened gives an empty
// string, which then fails the comparison in the test.
std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Two files of the device (five bytes of text, a picture) to download into `folder`; the request
// points into the entries, so it is never copied.
struct TwoPictures {
    Partsdeck::PictureFileEntry files[2] = {};
    Partsdeck::PictureRequest request{};

    explicit TwoPictures(const std::string& folder) {
        std::strcpy(files[0].path, "/cfg/small.txt");
        files[0].length = 5;
        std::strcpy(files[1].path, "/pic/other.jpg");
        request.fileCount = 2;
        request.files = files;
        // The folder ends in a slash because the file names are appended to it directly. A folder
        // too long for the field would be cut off by snprintf.
        std::snprintf(request.downloadDir, sizeof(request.downloadDir), "%s/", folder.c_str());
    }
    TwoPictures(const TwoPictures&) = delete;
    TwoPictures& operator=(const TwoPictures&) = delete;
};

class CRemoteFileDownloadMgrTest : public DevlinkTesting::DevlinkHost {
  protected:
    void SetUp() override {
        DevlinkHost::SetUp();
        StartUp("Protocol2");
        ASSERT_FALSE(downloadSet_->DownloadRecordFile.empty());
        lastLogin_ = LoginFirstDevice();
    }
    // Finds a record under the current login, so it has to run while lastLogin_ is valid. The
    // batch is zeroed, so a query that finds nothing returns an empty record and not random
    // memory.
    Devlink::RecordFileInfo FirstRecord() {
        const int query = querySet_->StartRecordQuery(lastLogin_, 0, 0, 0, "2026-12-01 00:00:00",
                                                      "2027-01-01 00:00:00", "");
        Devlink::RecordFileInfo batch[16] = {};
        int count = 0;
        EXPECT_TRUE(querySet_->QuickQueryRecordFile(query, batch, &count));
        return batch[0];
    }
    // Takes the code unsigned, so that values with the top bit set, such as 0x80000017, can be
    // written as they are.
    static void FailNext(const char* function, uint32_t code) {
        DevlinkTesting::Sim<decltype(&WIRELINK_Sim_FailNextCall)>("WIRELINK_Sim_FailNextCall")(
            function, static_cast<int32_t>(code));
    }
};

TEST_F(CRemoteFileDownloadMgrTest, RecordFileDownloadWritesTheRecordWithProgressToTheEnd) {
    const Devlink::RecordFileInfo record = FirstRecord();
    ProgressSink progress;
    int32_t error = -1;
    const std::string path = tempDir_ + "/record.dav";
    const int handle = downloadSet_->DownloadRecordFile(&record, path.c_str(), 1, &progress.handler, &error);
    ASSERT_GT(handle, 0);
    ASSERT_TRUE(progress.WaitUntil([](ProgressSink& p) { return p.total > 0 && p.done == p.total; }));
    EXPECT_EQ(progress.done * 1000 / progress.total, 1000);
    EXPECT_TRUE(downloadSet_->StopDownload(handle));
    auto recordBytes = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_RecordBytes)>("WIRELINK_Sim_RecordBytes");
    // Asked twice: with a null buffer the simulator gives just the length, then it fills a buffer
    // of that size.
    const int32_t length = recordBytes("10.1.0.5", 37777, record.filePath, nullptr, 0);
    ASSERT_GT(length, 0);
    std::string expected(static_cast<size_t>(length), '\0');
    recordBytes("10.1.0.5", 37777, record.filePath, reinterpret_cast<uint8_t*>(expected.data()), length);
    EXPECT_EQ(ReadAll(path), expected);
    // The error is written on failure alone, so the initial -1 survives a download that worked.
    EXPECT_EQ(error, -1);
    EXPECT_NE(CallLog().find(" mode=6 value=1\n"), std::string::npos) << "the mode value";
    EXPECT_EQ(record.endTime.second, 2) << "the caller's record is left as it was";
}

TEST_F(CRemoteFileDownloadMgrTest, TimeSpanDownloadMapsTheRecordType) {
    ProgressSink progress;
    int32_t error = -1;
    const Devlink::RecordTime start{2026, 12, 31, 0, 0, 0};
    const Devlink::RecordTime end{2027, 1, 1, 0, 0, 0};
    const std::string path = tempDir_ + "/span.dav";
    const int any =
        downloadSet_->DownloadByTimeSpan(0, 1, &start, &end, path.c_str(), &progress.handler, &error);
    ASSERT_GT(any, 0);
    std::string log = CallLog();
    EXPECT_NE(log.find(" mode=6 value=1\n"), std::string::npos);
    EXPECT_NE(log.find("WIRELINK_DownloadByTime login="), std::string::npos);
    EXPECT_NE(log.find(" channel=0 type=0 path=" + path), std::string::npos) << "type 1 reaches the SDK as 0";
    ASSERT_TRUE(progress.WaitUntil([](ProgressSink& p) { return p.total > 0 && p.done == p.total; }));
    EXPECT_TRUE(downloadSet_->StopDownload(any));
    EXPECT_GT(downloadSet_->DownloadByTimeSpan(0, 2, &start, &end, path.c_str(), nullptr, &error), 0)
        << "the type-2 record";
    // No record matches type 3. The handle is 0 and the SDK's not-found code comes back with its
    // top four bits cleared.
    EXPECT_EQ(downloadSet_->DownloadByTimeSpan(0, 3, &start, &end, path.c_str(), nullptr, &error), 0);
    EXPECT_EQ(error, static_cast<int32_t>(WirelinkApi::kErrorNotFound & 0x0FFFFFFF));
    // Reset so that the refused calls below can be told from failed ones: a negative channel, a
    // null time and an empty path return 0 and leave the error alone.
    error = -1;
    EXPECT_EQ(downloadSet_->DownloadByTimeSpan(-1, 1, &start, &end, path.c_str(), nullptr, &error), 0);
    EXPECT_EQ(downloadSet_->DownloadByTimeSpan(0, 1, nullptr, &end, path.c_str(), nullptr, &error), 0);
    EXPECT_EQ(downloadSet_->DownloadByTimeSpan(0, 1, &start, &end, "", nullptr, &error), 0);
    EXPECT_EQ(error, -1) << "refused before the SDK";
}

TEST_F(CRemoteFileDownloadMgrTest, ErrorsWithTheTopBitSetAreMaskedAsEachSlotSays) {
    const Devlink::RecordFileInfo record = FirstRecord();
    const std::string path = tempDir_ + "/x.dav";
    int32_t error = 0;
    FailNext("WIRELINK_DownloadByRecordFile", 0x80000017u);
    EXPECT_EQ(downloadSet_->DownloadRecordFile(&record, path.c_str(), 0, nullptr, &error), 0);
    EXPECT_EQ(error, 0x17);
    const Devlink::RecordTime start{2026, 12, 1, 0, 0, 0};
    const Devlink::RecordTime end{2026, 12, 2, 0, 0, 0};
    // 0xF000001B comes back as 0x1B, which takes clearing the top four bits; clearing the top bit
    // alone would leave 0x7000001B. The multi-file slot below returns its code with the top bit
    // still set.
    FailNext("WIRELINK_DownloadByTime", 0xF000001Bu);
    EXPECT_EQ(downloadSet_->DownloadByTimeSpan(0, 1, &start, &end, path.c_str(), nullptr, &error), 0);
    EXPECT_EQ(error, 0x1B);
    FailNext("WIRELINK_DownLoadMultiFile", 0x80000063u);
    Devlink::MultiFileRequest request{};
    request.size = sizeof(WirelinkApi::MultiFileRequest);
    EXPECT_EQ(downloadSet_->DownloadMultiFile(&request, &error), 0);
    EXPECT_EQ(static_cast<uint32_t>(error), 0x80000063u) << "unchanged";
}

TEST_F(CRemoteFileDownloadMgrTest, PicturesGoToNumberedFilesOfTheWorkFolder) {
    TwoPictures pictures(tempDir_);
    Partsdeck::PictureRequest& request = pictures.request;
    request.attrTimeType = 7;
    ProgressSink progress;
    const int handle = downloadSet_->DownloadPictures(&request, &progress.pictureHandler);
    ASSERT_GT(handle, 0);
    EXPECT_NE(CallLog().find("WIRELINK_DownLoadMultiFile login="), std::string::npos);
    EXPECT_NE(CallLog().find(" count=2 value=7 wait=6000"), std::string::npos);
    // Each of the two files reports twice here, once with its size and once with bytesDone at -1
    // for its end, which makes four reports.
    ASSERT_TRUE(progress.WaitUntil([](ProgressSink& p) { return p.pictures.size() == 4; }));
    EXPECT_TRUE(downloadSet_->StopMultiFile(handle));
    {
        std::lock_guard<std::mutex> lock(progress.mutex);
        EXPECT_EQ(progress.pictures[0].fileIndex, 0);
        EXPECT_EQ(progress.pictures[0].fileSize, 5);
        EXPECT_EQ(progress.pictures[1].bytesDone, -1) << "the file is complete";
        EXPECT_EQ(progress.pictures[3].fileIndex, 1);
    }
    // The file name is built from the request's address in decimal and the file's index, so
    // requests that exist at the same time do not write over each other's pictures.
    const std::string first =
        tempDir_ + "/" + std::to_string(reinterpret_cast<intptr_t>(&request)) + "_0_curOpenPicture.jpg";
    EXPECT_EQ(ReadAll(first), "hello");
    Partsdeck::PictureRequest none{};
    EXPECT_GT(downloadSet_->DownloadPictures(&none, nullptr), 0) << "an empty batch is still sent";
    EXPECT_NE(CallLog().find(" count=0 value=0"), std::string::npos);
    EXPECT_EQ(downloadSet_->DownloadPictures(nullptr, nullptr), 0);
}

// A batch started on the worker reports to its handler only once its handle was answered; one whose caller
// left meanwhile is stopped and reports nothing.
TEST_F(CRemoteFileDownloadMgrTest, PicturesStartedLaterReportOnceTheHandleIsAnswered) {
    TwoPictures pictures(tempDir_);
    Partsdeck::PictureRequest& request = pictures.request;
    ProgressSink progress;
    DevlinkTesting::LaterCatcher caller;
    ASSERT_TRUE(downloadSet_->DownloadPicturesLater(&request, &progress.pictureHandler, &caller.answer));
    EXPECT_TRUE(caller.results.empty()) << "answered on the component thread only";
    // Lets the worker's SDK call finish and its answer reach the caller, so the handle is known
    // from here on.
    ASSERT_TRUE(SettleDeviceCalls());
    ASSERT_EQ(caller.results.size(), 1u);
    const int handle = caller.results[0];
    ASSERT_GT(handle, 0);
    ASSERT_TRUE(progress.WaitUntil([](ProgressSink& p) { return p.pictures.size() == 4; }));
    EXPECT_TRUE(downloadSet_->StopMultiFile(handle));

    ProgressSink unheard;
    DevlinkTesting::LaterCatcher gone;
    ASSERT_TRUE(downloadSet_->DownloadPicturesLater(&request, &unheard.pictureHandler, &gone.answer));
    // The caller leaves after the batch was requested but before its answer is delivered, so
    // nobody would be left to stop the download.
    gone.Leave();
    ASSERT_TRUE(SettleDeviceCalls());
    EXPECT_TRUE(gone.results.empty());
    // The simulator numbers its handles in sequence, so the abandoned batch has the one after the
    // first batch's. The log shows that it was stopped although no caller ever received that
    // handle.
    EXPECT_NE(CallLog().find("WIRELINK_StopLoadMultiFile handle=" + std::to_string(handle + 1)),
              std::string::npos);
    std::lock_guard<std::mutex> lock(unheard.mutex);
    EXPECT_TRUE(unheard.pictures.empty());
    EXPECT_FALSE(downloadSet_->DownloadPicturesLater(nullptr, nullptr, &caller.answer));
}

TEST_F(CRemoteFileDownloadMgrTest, StopsWithHandleZeroAndWithoutALogin) {
    DevlinkTesting::Sim<decltype(&WIRELINK_Sim_ClearCallLog)>("WIRELINK_Sim_ClearCallLog")();
    EXPECT_FALSE(downloadSet_->StopMultiFile(0));
    EXPECT_FALSE(downloadSet_->StopDownload(0));
    EXPECT_EQ(CallLog(), "");
    // Unlike the two stops above, this one hands even a zero handle on to the SDK, and the false
    // comes after that call.
    EXPECT_FALSE(downloadSet_->StopLoadMultiFile(0));
    EXPECT_NE(CallLog().find("WIRELINK_StopLoadMultiFile handle=0"), std::string::npos);
    const Devlink::RecordFileInfo record = FirstRecord();
    // Cleared after FirstRecord, which needs the login for its query. Without a login the download
    // is refused before the SDK, so the error keeps its -1.
    lastLogin_ = 0;
    int32_t error = -1;
    EXPECT_EQ(downloadSet_->DownloadRecordFile(&record, (tempDir_ + "/y.dav").c_str(), 0, nullptr, &error),
              0);
    EXPECT_EQ(error, -1);
}

}  // namespace
