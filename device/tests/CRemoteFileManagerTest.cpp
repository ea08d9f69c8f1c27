/*
 * Drives the file manager's upload and download slots against a simulated device and judges them
 * by the files on disk, the events sent to the page and the simulator's call log. The fixture
 * brings the components up, collects page texts and logs a device in before a test body runs. The
 * waiting slots answer by return value. The later ones only queue work for the device's worker, so
 * a test must call SettleDeviceCalls before it reads LaterResults. Failures and delays are set in
 * the simulator itself and apply to calls made after them, which makes their place in a test
 * matter.
 */
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <json/json.h>

#include "device/tests/DevlinkHost.h"
#include "framework/JsonText.h"
#include "platform/tests/FullFolderWriters.h"

namespace {

// Receiver for the component's page texts, kept in arrival order so that the newest is at the
// back. A null text is stored as an empty string, because building a std::string from null is
// undefined.
struct PageTexts {
    std::vector<std::string> texts;
    void Send(const char* text) { texts.emplace_back(text == nullptr ? "" : text); }
};

// Records the (piece, count) pairs a piecewise upload reports, so that a test can compare the
// whole sequence at once. Pieces count from 1, and a failed piece arrives as -1 with the same
// count: {1, 3} then {-1, 3}. The text argument is expected to be empty on each report.
struct PieceProgress {
    std::vector<std::pair<int, int>> calls;
    void On(int piece, int count, const char* text) {
        calls.emplace_back(piece, count);
        EXPECT_STREQ(text, "");
    }
};

// Binary mode keeps CR, LF and 0x1A unchanged on platforms that translate text files. A file that
// can't be opened gives an empty string, so a missing file and an empty one look alike here; use
// Exists or FolderNames to tell them apart.
std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Replaces what the file held before. The stream's destructor flushes and closes it on return, so
// a slot called next reads the full content.
void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary);
    file << bytes;
}

// Tests by opening for reading, so a file that is there but can't be read counts as absent.
bool Exists(const std::string& path) {
    return std::ifstream(path).good();
}

// What a later slot answers, on the test's component thread.
struct LaterResults {
    // The answer carries the shared alive flag and a delegate bound to this object's address. The
    // object therefore has to stay in place until the queued call has been settled or alive has
    // been cleared.
    LaterResults() {
        answer.alive = alive;
        answer.done.bind(this, &LaterResults::On);
    }
    // A copy would hold a delegate that still points at the first object, and its results would
    // stay empty.
    LaterResults(const LaterResults&) = delete;
    LaterResults& operator=(const LaterResults&) = delete;
    void On(int result, const char*) { results.push_back(result); }

    // Shared with the answer, so the flag can still be read after this object is gone. Storing
    // false in it means that nobody waits for the answer any more.
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
    Partsdeck::LaterAnswer answer;
    std::vector<int> results;
};

// The names in a folder: a download that was not named leaves no temporary there either.
std::vector<std::string> FolderNames(const std::string& folder) {
    // Directory iteration has no defined order, so the names are sorted to make comparisons with a
    // fixed list repeatable.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Common ground for the file manager tests: id_ is a logged-in device, and page_ holds what the
// component told the page. The page delegate is bound before StartUp, so texts sent during
// start-up are caught as well.
class CRemoteFileManagerTest : public DevlinkTesting::DevlinkHost {
  protected:
    void SetUp() override {
        DevlinkHost::SetUp();
        context_.SendPageText.bind(&page_, &PageTexts::Send);
        StartUp("Protocol2");
        // A fatal failure in SetUp keeps the test body from running, so no test calls a slot that
        // was never filled.
        ASSERT_FALSE(fileSet_->DownloadPiece.empty());
        id_ = LoginFirstDevice();
    }
    // Sets the outcome of a coming call of the named function. Repeated calls queue up one outcome
    // each, and code 0 lets a call through: 0, 0, error means that the third call fails.
    static void FailNext(const char* function, uint32_t code) {
        DevlinkTesting::Sim<decltype(&WIRELINK_Sim_FailNextCall)>("WIRELINK_Sim_FailNextCall")(
            function, static_cast<int32_t>(code));
    }
    // The content expected for /cfg/big.txt: the alphabet repeated over 70000 bytes. As 32768 % 26
    // is 8, the second piece starts with 'i' and not 'a', so a piece written twice or in the wrong
    // place changes the text.
    static std::string Expected70000() {
        std::string big(70000, 'x');
        for (size_t i = 0; i < big.size(); ++i) {
            big[i] = static_cast<char>('a' + i % 26);
        }
        return big;
    }
    // Parses the newest page text, which has to end in a newline. With no text at all the check
    // fails and a null value comes back, on which the callers' member lookups still work instead
    // of reading past an empty vector.
    Json::Value LastEvent() {
        Json::Value event;
        EXPECT_FALSE(page_.texts.empty());
        if (!page_.texts.empty()) {
            EXPECT_EQ(page_.texts.back().back(), '\n');
            Foundation::ParseJson(page_.texts.back().c_str(), event);
        }
        return event;
    }
    // Delays the first device's answers by ms; 0 takes the delay away. The setting stays until it
    // is changed, so a test that sets it has to clear it again.
    static void SetSlow(int ms) {
        DevlinkTesting::Sim<decltype(&WIRELINK_Sim_SetSlow)>("WIRELINK_Sim_SetSlow")("10.1.0.5", 0, ms);
    }
    // A download through a later slot: kind 0 whole, 1 in pieces.
    bool DownloadLater(int kind, const char* remote, const std::string& local, LaterResults& to) {
        return kind == 0 ? fileSet_->DownloadFileLater(id_, remote, local.c_str(), &to.answer)
                         : fileSet_->DownloadPieceLater(id_, remote, local.c_str(), &to.answer);
    }
    PageTexts page_;
    int id_ = 0;
};

// The log shows a one-byte request first and then the pieces: 32768 + 32768 + 4464 = 70000, with
// offsets 0, 32768 and 65536.
TEST_F(CRemoteFileManagerTest, PiecewiseDownloadAsksInPiecesOf32768) {
    const std::string local = tempDir_ + "/big.txt";
    ASSERT_TRUE(fileSet_->DownloadPiece(id_, "/cfg/big.txt", local.c_str()));
    EXPECT_EQ(ReadAll(local), Expected70000());
    const std::string log = CallLog();
    size_t at = 0;
    for (const char* piece : {"needLength=1 offset=0", "needLength=32768 offset=0",
                              "needLength=32768 offset=32768", "needLength=4464 offset=65536"}) {
        // Searching on from the last hit checks the order as well as the presence of the requests.
        // After a miss `at` is npos, so the later searches miss too.
        at = log.find(std::string("method=FileManager.downloadPiece ") + piece, at);
        EXPECT_NE(at, std::string::npos) << piece;
    }
    // A file the device lacks and an empty remote name both fail, and neither may leave a local
    // file behind.
    EXPECT_FALSE(fileSet_->DownloadPiece(id_, "/cfg/none.txt", (tempDir_ + "/none.txt").c_str()));
    EXPECT_FALSE(fileSet_->DownloadPiece(id_, "", (tempDir_ + "/none.txt").c_str()));
    EXPECT_FALSE(Exists(tempDir_ + "/none.txt"));
}

// Two components' workers download from the same device at once (run under ThreadSanitizer for
// the races): each gets its own file whole.
TEST_F(CRemoteFileManagerTest, TwoWorkersDownloadPiecesAtOnce) {
    std::vector<std::string> locals{tempDir_ + "/first.txt", tempDir_ + "/second.txt"};
    // One int per worker: the threads write to separate elements without a lock. A
    // std::vector<bool> packs its elements into shared words and would turn these writes into a
    // data race.
    std::vector<int> results(locals.size(), 0);
    std::vector<std::thread> workers;
    for (size_t i = 0; i < locals.size(); ++i) {
        // The index is captured by value because the loop goes on changing i while the thread
        // runs; the rest is captured by reference and outlives the joins below.
        workers.emplace_back(
            [&, i] { results[i] = fileSet_->DownloadPiece(id_, "/cfg/big.txt", locals[i].c_str()); });
    }
    // The results and files may be read only after the joins, which order the workers' writes
    // before the checks.
    for (std::thread& worker : workers) {
        worker.join();
    }
    for (size_t i = 0; i < locals.size(); ++i) {
        EXPECT_EQ(results[i], 1) << locals[i];
        EXPECT_EQ(ReadAll(locals[i]), Expected70000()) << locals[i];
    }
}

TEST_F(CRemoteFileManagerTest, BrokenOffTransferFailsAndLeavesNoFile) {
    // The probe and the first piece go through, the second piece fails.
    FailNext("WIRELINK_TransmitInfoForWebEx", 0);
    // Second of three queued outcomes. Zero lets the first real piece through, so the failure hits
    // a transfer that has already received data.
    FailNext("WIRELINK_TransmitInfoForWebEx", 0);
    FailNext("WIRELINK_TransmitInfoForWebEx", WirelinkApi::kErrorNetwork);
    const std::string local = tempDir_ + "/broken.txt";
    EXPECT_FALSE(fileSet_->DownloadPiece(id_, "/cfg/big.txt", local.c_str()));
    EXPECT_FALSE(Exists(local));
}

// The whole-file counterpart of the piecewise download: good replies, a file the device lacks and
// an unknown device id. The last case checks only the return value, since `local` still exists
// from the first download.
TEST_F(CRemoteFileManagerTest, WholeDownloadWritesWhatArrived) {
    const std::string local = tempDir_ + "/small.txt";
    ASSERT_TRUE(fileSet_->DownloadFile(id_, "/cfg/small.txt", local.c_str()));
    EXPECT_EQ(ReadAll(local), "hello");
    EXPECT_FALSE(fileSet_->DownloadFile(id_, "/cfg/none.txt", (tempDir_ + "/none.txt").c_str()));
    EXPECT_FALSE(Exists(tempDir_ + "/none.txt")) << "no file without a good reply";
    EXPECT_FALSE(fileSet_->DownloadFile(99, "/cfg/small.txt", local.c_str()));
}

// Both downloads ("DownloadFile" whole, "SubcontractDownloadFile" in pieces) into a full folder:
// each answers false, the earlier file stays byte for byte and a new name leaves no file.
TEST_F(CRemoteFileManagerTest, DownloadsIntoAFullFolderKeepTheEarlierFileAndLeaveNoNewOne) {
    // A folder limited to 1u << 20 = 1048576 bytes. It needs a mount, which not every machine
    // allows, so the test skips with the reason instead of failing.
    PlatformTesting::SmallFolder disk(1u << 20);
    if (!disk.Mounted()) {
        GTEST_SKIP() << disk.Why();
    }
    // Each case gives a label, a file name and a writer. The writer's flag picks the 70000-byte
    // file or the 5-byte one, so the shared check can run both downloads through the same steps.
    const PlatformTesting::FolderWriterCase cases[] = {
        {"whole download", "map.jpg",
         [this](const std::string& path, bool big) {
             return fileSet_->DownloadFile(id_, big ? "/cfg/big.txt" : "/cfg/small.txt", path.c_str());
         }},
        {"piecewise download", "camera_0.jpg",
         [this](const std::string& path, bool big) {
             return fileSet_->DownloadPiece(id_, big ? "/cfg/big.txt" : "/cfg/small.txt", path.c_str());
         }},
    };
    for (const PlatformTesting::FolderWriterCase& c : cases) {
        PlatformTesting::ExpectWholeOrAbsent(disk, c);
    }
}

// Uploads the same bytes whole and in pieces, then downloads them again to prove the round trip,
// since a success code alone says nothing about the content.
TEST_F(CRemoteFileManagerTest, UploadsAreReportedAndMoveTheBytes) {
    std::string binary;
    // 300 bytes run through the values 0 to 255 and then 0 to 43. Zero bytes and line ends are
    // among them, so handling the data as a C string or as text would show.
    for (int i = 0; i < 300; ++i) {
        binary.push_back(static_cast<char>(i % 256));  // CR, LF and 0x1A included
    }
    const std::string local = tempDir_ + "/data.bin";
    WriteAll(local, binary);
    ASSERT_TRUE(fileSet_->UploadFile(id_, local.c_str(), "/up/", "whole.bin"));
    Json::Value event = LastEvent();
    EXPECT_EQ(event["event"].asString(), "RemoteFileOptEvent");
    EXPECT_EQ(event["params"]["Type"].asString(), "uploadFile");
    EXPECT_TRUE(event["params"]["Result"].asBool());
    EXPECT_EQ(event["params"]["Code"].asInt(), 200);
    const std::string back = tempDir_ + "/back.bin";
    ASSERT_TRUE(fileSet_->DownloadFile(id_, "/up/whole.bin", back.c_str()));
    EXPECT_EQ(ReadAll(back), binary);

    PieceProgress progress;
    const Partsdeck::IRemoteFileManagerSet::ProgressHandler handler(&progress, &PieceProgress::On);
    // 300 bytes in pieces of 128 make 128 + 128 + 44, hence three reports with a count of 3.
    EXPECT_EQ(fileSet_->SubcontractUploadFile(id_, local.c_str(), "/up/", "pieces.bin", 128, &handler), 1);
    EXPECT_EQ(progress.calls, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    ASSERT_TRUE(fileSet_->DownloadPiece(id_, "/up/pieces.bin", back.c_str()));
    EXPECT_EQ(ReadAll(back), binary) << "read and sent in binary";
    // A piece size of 0 can't divide a file, so it is refused with 0.
    EXPECT_EQ(fileSet_->SubcontractUploadFile(id_, local.c_str(), "/up/", "zero.bin", 0, &handler), 0);
}

// The last piece is shorter than the rest: ten bytes in pieces of four go out as 4, 4 and 2.
TEST_F(CRemoteFileManagerTest, TenBytesInPiecesOfFour) {
    const std::string local = tempDir_ + "/ten.txt";
    WriteAll(local, "0123456789");
    PieceProgress progress;
    const Partsdeck::IRemoteFileManagerSet::ProgressHandler handler(&progress, &PieceProgress::On);
    EXPECT_EQ(fileSet_->SubcontractUploadFile(id_, local.c_str(), "/up/", "ten.txt", 4, &handler), 1);
    EXPECT_EQ(progress.calls, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    const std::string log = CallLog();
    size_t at = 0;
    for (const char* piece : {"fileLength=4", "fileLength=4", "fileLength=2"}) {
        // The first two patterns are the same text, so the search has to start one past the last
        // hit; otherwise a single call would satisfy both.
        at = log.find(std::string("method=FileManager.uploadFile ") + piece, at + 1);
        EXPECT_NE(at, std::string::npos) << piece;
    }
    // A failing piece stops the upload and is reported with -1.
    progress.calls.clear();
    // The first piece passes and the second fails. No report follows the -1, which shows that the
    // third piece is not tried.
    FailNext("WIRELINK_TransmitInfoForWebEx", 0);
    FailNext("WIRELINK_TransmitInfoForWebEx", WirelinkApi::kErrorNetwork);
    EXPECT_EQ(fileSet_->SubcontractUploadFile(id_, local.c_str(), "/up/", "ten.txt", 4, &handler), 0);
    EXPECT_EQ(progress.calls, (std::vector<std::pair<int, int>>{{1, 3}, {-1, 3}}));
}

TEST_F(CRemoteFileManagerTest, RefusalsGiveTheirCodes) {
    // A file without an extension, also in a folder whose name holds a dot (the default page folder's
    // ".local", a folder mktemp made): the folder's dot is no extension.
    std::filesystem::create_directories(tempDir_ + "/.local/share/pushport/page-files");
    for (const std::string& noDot : std::vector<std::string>
         {tempDir_ + "/noextension", tempDir_ + "/.local/share/pushport/page-files/noextension"}) {
        // The file exists and has content, so the missing extension is the reason for code 400.
        WriteAll(noDot, "abc");
        EXPECT_FALSE(fileSet_->UploadFile(id_, noDot.c_str(), "/up/", "x")) << noDot;
        EXPECT_EQ(LastEvent()["params"]["Code"].asInt(), 400) << noDot;
        EXPECT_FALSE(LastEvent()["params"]["Result"].asBool());
    }
    EXPECT_FALSE(fileSet_->UploadFile(id_, (tempDir_ + "/missing.txt").c_str(), "/up/", "x"));
    EXPECT_EQ(LastEvent()["params"]["Code"].asInt(), 410);

    // The second device refuses every upload with reason 2.
    const int other = deviceSet_->AddDevice("10.1.0.6", 37777, 37777, "admin", "other");
    // The refusal has to come from the upload itself, so the device must be logged in first.
    ASSERT_EQ(deviceSet_->LoginDevice(other, "other", 0, 10), 0);
    const std::string local = tempDir_ + "/a.txt";
    WriteAll(local, "abc");
    EXPECT_FALSE(fileSet_->UploadFile(other, local.c_str(), "/up/", "a.txt"));
    EXPECT_EQ(LastEvent()["params"]["Code"].asInt(), 402);
    // The same refusal takes two forms: the whole upload reports 402 in its page event, while the
    // piecewise one returns -2. The null handler shows that progress reports are optional.
    EXPECT_EQ(fileSet_->SubcontractUploadFile(other, local.c_str(), "/up/", "a.txt", 4, nullptr), -2);
    FailNext("WIRELINK_TransmitInfoForWebEx", WirelinkApi::kErrorNetwork);
    EXPECT_FALSE(fileSet_->UploadFile(id_, local.c_str(), "/up/", "a.txt"));
    EXPECT_EQ(LastEvent()["params"]["Code"].asInt(), 411);
}

// An object id belongs to the device that gave it out. One id shared by both devices would make
// the second device's download fail, and asking again for each download would raise the count at
// the end.
TEST_F(CRemoteFileManagerTest, EachDeviceKeepsItsOwnObjectId) {
    // The first device hands out a PTZ instance first, so its file-manager instance is one the
    // second device does not know.
    ASSERT_FALSE(ptzSet_->GetObjectID.empty());
    ptzSet_->GetObjectID(id_, 0);
    ASSERT_TRUE(fileSet_->DownloadFile(id_, "/cfg/small.txt", (tempDir_ + "/1.txt").c_str()));
    const int other = deviceSet_->AddDevice("10.1.0.6", 37777, 37777, "admin", "other");
    ASSERT_EQ(deviceSet_->LoginDevice(other, "other", 0, 10), 0);
    ASSERT_TRUE(fileSet_->DownloadFile(other, "/b.txt", (tempDir_ + "/b.txt").c_str()));
    EXPECT_EQ(ReadAll(tempDir_ + "/b.txt"), "bee");
    // Back on the first device after the second was used: its id must still be held, so this
    // download adds no further instance request.
    ASSERT_TRUE(fileSet_->DownloadFile(id_, "/cfg/small.txt", (tempDir_ + "/2.txt").c_str()));
    const std::string log = CallLog();
    size_t instances = 0;
    // Counts the instance requests in the log, stepping one past each hit. Three downloads on two
    // devices must give 2.
    for (size_t at = log.find("method=FileManager.factory.instance"); at != std::string::npos;
         at = log.find("method=FileManager.factory.instance", at + 1)) {
        ++instances;
    }
    EXPECT_EQ(instances, 2u) << "once per device";
}

// The later slots answer what the waiting ones do, on the component thread once the worker is done,
// and the file takes its name only then.
TEST_F(CRemoteFileManagerTest, LaterDownloadsAnswerOnTheComponentThreadWithTheWaitingOnesResults) {
    struct Case {
        int kind;
        const char* remote;
        int result;
        std::string bytes;
    } cases[] = {
        {0, "/cfg/small.txt", 1, "hello"},
        {1, "/cfg/big.txt", 1, Expected70000()},
        {0, "/cfg/none.txt", 0, ""},
        {1, "/cfg/none.txt", 0, ""},
    };
    for (const Case& c : cases) {
        // The index comes from the element's address, which works only because c is a reference
        // into the array. A fresh folder per case keeps one download's files out of the next one's
        // listing.
        const std::string folder = tempDir_ + "/later-" + std::to_string(&c - cases);
        std::filesystem::create_directory(folder);
        LaterResults to;
        ASSERT_TRUE(DownloadLater(c.kind, c.remote, folder + "/got.txt", to)) << c.remote;
        // Holds even if the worker has finished already: its result waits in a queue that this
        // thread has not run yet.
        EXPECT_TRUE(to.results.empty()) << "answered only from the component thread's queue";
        ASSERT_TRUE(SettleDeviceCalls());
        EXPECT_EQ(to.results, std::vector<int>{c.result}) << c.remote;
        // The whole folder is compared, so a leftover temporary fails the check just as a missing
        // file does.
        EXPECT_EQ(FolderNames(folder), c.result == 1 ? std::vector<std::string>{"got.txt"}
                                                     : std::vector<std::string>{})
            << c.remote;
        if (c.result == 1) {
            EXPECT_EQ(ReadAll(folder + "/got.txt"), c.bytes);
        }
    }
    LaterResults to;
    EXPECT_FALSE(fileSet_->DownloadFileLater(99, "/cfg/small.txt", (tempDir_ + "/x").c_str(), &to.answer))
        << "no such device: nothing queued";
    // Without an answer to report to, the call is refused although the device and the file are
    // good.
    EXPECT_FALSE(fileSet_->DownloadPieceLater(id_, "/cfg/small.txt", (tempDir_ + "/x").c_str(), nullptr));
}

// A logout or the device's drop while a slowed download waits: a failure (kLoginEnded for the logout),
// and neither the file nor its temporary; the earlier file of the name stays.
TEST_F(CRemoteFileManagerTest, LoginThatEndsWhileADownloadWaitsLeavesNoFile) {
    // Runs logout and drop against both download kinds, four rounds in all.
    for (const bool drop : {false, true}) {
        for (const int kind : {0, 1}) {
            SCOPED_TRACE(std::string(drop ? "drop" : "logout") + (kind == 0 ? " whole" : " pieces"));
            // The previous round ended the login, so it is renewed here; if the known id can't log
            // in, a new login supplies another.
            if (id_ == 0 || deviceSet_->LoginDevice(id_, "secret1", 0, 10) != 0) {
                id_ = LoginFirstDevice();
            }
            const std::string folder = tempDir_ + "/ended-" + std::to_string(drop) + std::to_string(kind);
            std::filesystem::create_directory(folder);
            WriteAll(folder + "/map.jpg", "earlier");
            // Three seconds is far longer than the pause below, so the download is still waiting
            // when the login ends.
            SetSlow(3000);
            LaterResults to;
            ASSERT_TRUE(DownloadLater(kind, "/cfg/big.txt", folder + "/map.jpg", to));
            // Gives the worker time to take up the download, so that the login ends during the
            // transfer and not before it.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (drop) {
                DevlinkTesting::Sim<decltype(&WIRELINK_Sim_DropDevice)>("WIRELINK_Sim_DropDevice")("10.1.0.5", 0);
            } else {
                // Lifts the delay before the logout, so that calls made from here on are not
                // slowed as well.
                SetSlow(0);
                deviceSet_->LogoutDevice(id_);
            }
            ASSERT_TRUE(SettleDeviceCalls());
            // A drop's loss reaches the client from the library's event thread, maybe after the
            // failed call came back: then the call's own failure.
            ASSERT_EQ(to.results.size(), 1u);
            if (drop) {
                EXPECT_NE(to.results[0], 1);
            } else {
                EXPECT_EQ(to.results[0], Partsdeck::IRemoteFileManagerSet::kLoginEnded);
            }
            EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"map.jpg"});
            EXPECT_EQ(ReadAll(folder + "/map.jpg"), "earlier");
            // Undoes the delay and the drop in the simulator; otherwise the next round would log
            // in to a slow or absent device.
            SetSlow(0);
            DevlinkTesting::Sim<decltype(&WIRELINK_Sim_RestoreDevice)>("WIRELINK_Sim_RestoreDevice")("10.1.0.5", 0);
            SettleDeviceCalls();
        }
    }
}

// Nobody waits any more (the page's holder went): no answer, no file, no temporary.
TEST_F(CRemoteFileManagerTest, DownloadNobodyWaitsForIsNotNamed) {
    for (const int kind : {0, 1}) {
        const std::string folder = tempDir_ + "/gone-" + std::to_string(kind);
        std::filesystem::create_directory(folder);
        LaterResults to;
        ASSERT_TRUE(DownloadLater(kind, "/cfg/big.txt", folder + "/got.txt", to));
        // Cleared before the queue runs. The answer can't have been delivered yet, so the empty
        // results don't depend on how far the worker has got.
        to.alive->store(false);
        ASSERT_TRUE(SettleDeviceCalls());
        EXPECT_TRUE(to.results.empty());
        EXPECT_EQ(FolderNames(folder), std::vector<std::string>{}) << kind;
    }
}

// The later uploads have to match the waiting ones in result, page event and content: the ten
// bytes sent in pieces of four are downloaded again and compared.
TEST_F(CRemoteFileManagerTest, LaterUploadsAnswerAndReportAsTheWaitingOnes) {
    const std::string local = tempDir_ + "/data.txt";
    WriteAll(local, "0123456789");
    LaterResults whole;
    ASSERT_TRUE(fileSet_->UploadFileLater(id_, local.c_str(), "/up/", "later.txt", &whole.answer));
    ASSERT_TRUE(SettleDeviceCalls());
    EXPECT_EQ(whole.results, std::vector<int>{1});
    EXPECT_EQ(LastEvent()["params"]["Code"].asInt(), 200);
    LaterResults pieces;
    ASSERT_TRUE(
        fileSet_->SubcontractUploadFileLater(id_, local.c_str(), "/up/", "pieces.txt", 4, &pieces.answer));
    ASSERT_TRUE(SettleDeviceCalls());
    EXPECT_EQ(pieces.results, std::vector<int>{1});
    ASSERT_TRUE(fileSet_->DownloadFile(id_, "/up/pieces.txt", (tempDir_ + "/back.txt").c_str()));
    EXPECT_EQ(ReadAll(tempDir_ + "/back.txt"), "0123456789");
    // A login that ended before the upload ran: refused, reported as broken off.
    LaterResults ended;
    ASSERT_TRUE(fileSet_->UploadFileLater(id_, local.c_str(), "/up/", "late.txt", &ended.answer));
    // Follows the queued upload with no settling in between, so the login is gone by the time the
    // answer is delivered. The caller still has to get exactly one answer.
    deviceSet_->LogoutDevice(id_);
    ASSERT_TRUE(SettleDeviceCalls());
    EXPECT_EQ(ended.results.size(), 1u);
}

}  // namespace
