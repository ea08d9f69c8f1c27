// Work-suit registration against the device client (its snap manager) and the simulated device:
// the token, counting a folder against the device's room, registering one named file, the status of
// each picture when the device has no room or the snap manager is missing, and the folders allowed.
#include "media/ptz/CWorkSuitCompare.h"

#include "framework/tests/PageArgument.h"
#include "media/core/CPageWorker.h"
#include "media/core/tests/PageWorkerHold.h"
#include "media/ptz/tests/DeviceLibraryHost.h"

namespace {

namespace fs = std::filesystem;

// The group is sent along with each registration; the GroupName turns up again in the device's
// state.
constexpr const char* kConfig = R"({"GroupID": "3", "GroupName": "Vests"})";

class CWorkSuitCompareTest : public LibraryTesting::DeviceLibraryHost {
  protected:
    void LoadObjects() override { suits_ = std::make_unique<Avcore::CWorkSuitCompare>(&context_); }
    // The component was given the address of context_, so it is released through this hook while
    // the host still stands.
    void ReleaseObjects() override { suits_.reset(); }
    // The device's work-suit library, then the login again.
    void SetWorkSuitLibrary(const std::string& library) {
        SetSampleLibrary("{}", library);
        lastLogin_ = LoginFirstDevice();
    }
    // Asks for the count and waits for its event. A null value comes back when no event arrives,
    // so the callers' comparisons fail instead of reading an older count.
    Json::Value Count(const std::string& folder) {
        EXPECT_TRUE(suits_->GetWorkSuitPicFileNum(FoundationTesting::PageArgument<Foundation::FolderPath>(folder)));
        const size_t before = Events("WorkSuitRegPicNum").size();
        // Waits for one more event than were there already, since the list grows over the whole
        // test and earlier counts stay in it.
        const auto events = WaitForEvents("WorkSuitRegPicNum", before + 1);
        return events.size() > before ? events.back() : Json::Value();
    }
    // Registers the list left by the last count or by RegisterOneWorkSuit. The number is the total
    // of events since the test began, not only those of this batch.
    std::vector<Json::Value> Register(size_t pictures) {
        EXPECT_TRUE(suits_->StartWorkSuitBatchRegister(kConfig));
        return WaitForEvents("WorkSuitInfoRegister", pictures);
    }

    std::unique_ptr<Avcore::CWorkSuitCompare> suits_;
};

TEST_F(CWorkSuitCompareTest, ATokenOfZeroIsRefusedAndLeavesTheTokenAsItWas) {
    EXPECT_TRUE(suits_->SetWorkSuitDBToken(12));
    EXPECT_FALSE(suits_->SetWorkSuitDBToken(0));
    // The 12 set before is still there, so a refused 0 does not clear the token.
    EXPECT_EQ(suits_->Token(), 12);
}

TEST_F(CWorkSuitCompareTest, CountingWithoutATokenAsksTheDeviceNothing) {
    // Two of the four entries count: a.jpg and b.JPG, whose extension differs only in case. The
    // png and the entry ending in a slash do not.
    const Json::Value counted = Count(Folder("suits", {"a.jpg", "b.JPG", "c.png", "d.jpg/"}));
    EXPECT_EQ(counted["num"], 2);
    EXPECT_EQ(counted["status"], 0);
    // Without a token the room on the device is never asked for, and the status stays 0.
    EXPECT_EQ(CallLog().find("WorkSuitCompareServer.getGroupSpaceInfo"), std::string::npos) << CallLog();
    EXPECT_EQ(suits_->Pictures().size(), 2u);
}

TEST_F(CWorkSuitCompareTest, CountingWithATokenComparesWithTheDevicesRoom) {
    // Three pictures of 3000 bytes: 6 KiB, no whole MiB.
    const std::string folder = Folder("suits", {"a.jpg", "b.jpg", "c.jpg"});
    ASSERT_TRUE(suits_->SetWorkSuitDBToken(4));
    struct Case {
        const char* library;
        int status;
    };
    // Three pictures fit into 10 free places (0) but not into 2 (1); when the device answers the
    // space request with an error, the status is -1.
    const Case cases[] = {
        {R"({"freeCount": 10, "freeSize": 5})", 0},
        {R"({"freeCount": 2, "freeSize": 5})", 1},
        {R"({"spaceErrorCode": 268959743})", -1},
    };
    for (const Case& c : cases) {
        SetWorkSuitLibrary(c.library);
        const Json::Value counted = Count(folder);
        EXPECT_EQ(counted["num"], 3) << c.library;
        EXPECT_EQ(counted["status"], c.status) << c.library;
        EXPECT_EQ(suits_->Pictures().size(), c.status == 0 ? 3u : 0u) << "a count that does not fit clears the list";
    }
    // 1100 KiB of pictures against 0 MiB free: not enough room (2), and with too few places 3.
    const std::string big = Folder("big", {});
    // Written by hand to get past one whole MiB, which pictures of 3000 bytes each would not
    // reach.
    std::ofstream(fs::path(big) / "huge.jpg", std::ios::binary) << std::string(1100 * 1024, 'x');
    SetWorkSuitLibrary(R"({"freeCount": 5, "freeSize": 0})");
    EXPECT_EQ(Count(big)["status"], 2);
    // The two shortages add up: 1 for too few places and 2 for too little room give 3. With 5 free
    // places above, only the 2 was left.
    SetWorkSuitLibrary(R"({"freeCount": 0, "freeSize": 0})");
    EXPECT_EQ(Count(big)["status"], 3);
}

TEST_F(CWorkSuitCompareTest, OneNamedFileIsRegisteredExactly) {
    const std::string folder = Folder("one", {"vest.jpg", "other.jpg"});
    // Makes the list this one file, so other.jpg in the same folder is not registered.
    ASSERT_TRUE(suits_->RegisterOneWorkSuit(FoundationTesting::PageArgument<Foundation::ReadPath>((folder + "/vest.jpg"))));
    const auto events = Register(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["FileName"], "vest.jpg");
    EXPECT_EQ(events[0]["Status"], 0) << "the device's own result";
    // Ending the job and pumping once more brings out any event still on its way, so the count of
    // one below is final.
    suits_->StopJob();
    Pump();
    EXPECT_EQ(Events("WorkSuitInfoRegister").size(), 1u);
    const Json::Value kept = DeviceState()["workSuits"];
    ASSERT_EQ(kept.size(), 1u) << DeviceState();
    EXPECT_EQ(kept[0]["SourceFileName"], "vest.jpg");
    // The full 3000 bytes of the picture reached the device.
    EXPECT_EQ(kept[0]["PictureBytes"], 3000);
    EXPECT_EQ(kept[0]["GroupName"], "Vests");
    const std::string log = CallLog();
    const size_t first = log.find("WorkSuitCompareServer.multiAppend");
    ASSERT_NE(first, std::string::npos) << log;
    // The search goes on one character after the first match, so only a second request could be
    // found.
    EXPECT_EQ(log.find("WorkSuitCompareServer.multiAppend", first + 1), std::string::npos) << "one request";
}

TEST_F(CWorkSuitCompareTest, NoRoomOnTheDeviceGivesTheNoRoomStatusForEveryPicture) {
    ASSERT_TRUE(suits_->SetWorkSuitDBToken(4));
    SetWorkSuitLibrary(R"({"freeCount": 100, "freeSize": 0})");
    // Two small pictures fit the count (less than a whole MiB); each registration finds no room.
    ASSERT_EQ(Count(Folder("full", {"a.jpg", "b.jpg"}))["status"], 0);
    const auto events = Register(2);
    ASSERT_EQ(events.size(), 2u);
    for (const Json::Value& event : events) {
        EXPECT_EQ(event["Status"], 288620569);
    }
    EXPECT_TRUE(DeviceState()["workSuits"].empty());
}

TEST_F(CWorkSuitCompareTest, WithoutTheSnapManagerEveryPictureFails) {
    // Emptied after the component was made. The count does not need this function, so it still
    // succeeds and leaves two pictures to register.
    snapSet_->AppendWorkSuits.clear();
    const std::string folder = Folder("nosnap", {"a.jpg", "b.jpg"});
    ASSERT_EQ(Count(folder)["status"], 0);
    const auto events = Register(2);
    ASSERT_EQ(events.size(), 2u);
    for (const Json::Value& event : events) {
        EXPECT_EQ(event["Status"], -1) << "not the 0 of a registration";
    }
}

TEST_F(CWorkSuitCompareTest, FoldersAndFilesOnlyFromThePageFoldersOrADialog) {
    const std::string outside = (fs::path(tempDir_) / "elsewhere").string();
    // The folder exists and holds a jpg, so the refusals below come from where it lies and not
    // from a missing file.
    fs::create_directories(outside);
    std::ofstream(fs::path(outside) / "x.jpg") << "x";
    EXPECT_FALSE(suits_->GetWorkSuitPicFileNum(FoundationTesting::PageArgument<Foundation::FolderPath>(outside)));
    EXPECT_FALSE(suits_->RegisterOneWorkSuit(FoundationTesting::PageArgument<Foundation::ReadPath>((outside + "/x.jpg"))));
    // The queued choice is what the next openFile returns. Choosing the file in the dialog is what
    // permits it; the same path was refused just before.
    platform::FileDialogs::queueChoice(outside + "/x.jpg");
    ASSERT_TRUE(platform::FileDialogs::openFile(nullptr, "*.jpg").has_value());
    EXPECT_TRUE(suits_->RegisterOneWorkSuit(FoundationTesting::PageArgument<Foundation::ReadPath>((outside + "/x.jpg"))));
    EXPECT_FALSE(suits_->GetWorkSuitPicFileNum(FoundationTesting::PageArgument<Foundation::FolderPath>(outside))) << "the chosen file, not its folder";
}

TEST_F(CWorkSuitCompareTest, RequestsWhileABatchRunsAreRefusedAtOnceAndTakenAfterIt) {
    // Enough pictures that the batch is still running when the three refusals have been answered.
    const std::string folder = ManyPictures("long", 2000);
    ASSERT_EQ(Count(folder)["num"], 2000);
    ASSERT_TRUE(suits_->StartWorkSuitBatchRegister(kConfig));
    // Refused without waiting for the batch: it still runs when the answers are in.
    EXPECT_FALSE(suits_->GetWorkSuitPicFileNum(FoundationTesting::PageArgument<Foundation::FolderPath>(folder)));
    EXPECT_FALSE(suits_->StartWorkSuitBatchRegister(kConfig));
    EXPECT_FALSE(suits_->RegisterOneWorkSuit(FoundationTesting::PageArgument<Foundation::ReadPath>((folder + "/00001.jpg")))) << "the batch's list stays";
    EXPECT_TRUE(suits_->JobRunning());
    suits_->StopJob();
    // StopJob returns only when the job is no longer running, so no picture is added while the
    // numbers below are compared.
    EXPECT_FALSE(suits_->JobRunning());
    Pump();
    // The pump delivers the events queued before the stop; after it the page has heard of exactly
    // as many pictures as the device keeps.
    const size_t registered = Events("WorkSuitInfoRegister").size();
    EXPECT_LT(registered, 2000u) << "the stop ends the batch after its current picture";
    EXPECT_EQ(DeviceState()["workSuits"].size(), registered);
    // Once a job has ended, the next request is taken.
    EXPECT_TRUE(suits_->GetWorkSuitPicFileNum(FoundationTesting::PageArgument<Foundation::FolderPath>(folder)));
    // The list holds the count at the start of the test as well, so this one makes it two.
    EXPECT_EQ(WaitForEvents("WorkSuitRegPicNum", 2).size(), 2u);
}

// A page may send its next request straight from the last event it hears. The job therefore has to
// count as ended before that event goes out, or the request would be refused as if the job still
// ran.
TEST_F(CWorkSuitCompareTest, TheLastEventOfAJobIsSentOnceTheNextRequestIsTaken) {
    const std::string folder = Folder("two", {"a.jpg", "b.jpg"});
    ASSERT_EQ(Count(folder)["status"], 0) << "the count's event: the count has ended";
    EXPECT_TRUE(suits_->StartWorkSuitBatchRegister(kConfig));
    ASSERT_EQ(WaitForEvents("WorkSuitInfoRegister", 2).size(), 2u);
    EXPECT_TRUE(suits_->GetWorkSuitPicFileNum(FoundationTesting::PageArgument<Foundation::FolderPath>(folder))) << "the batch's last event: the batch has ended";
}

// Both signals are sent to the same component, so the second round also shows that a batch can be
// started after the first signal.
TEST_F(CWorkSuitCompareTest, TheExitSignalsStopABatchAndJoinItsThread) {
    // The release signal last: the device client lets go of its sets on it.
    for (Foundation::CSignal0<>* exit : {&localFuncOPExit_, &implComPreRelease_}) {
        SCOPED_TRACE(exit == &localFuncOPExit_ ? "localFuncOPExitSignal" : "ImplComPreRelease");
        const std::string folder = ManyPictures(exit == &localFuncOPExit_ ? "exit" : "release", 1000);
        ASSERT_EQ(Count(folder)["num"], 1000);
        // Events of the first round stay in the list, so each round works with the difference.
        const size_t earlier = Events("WorkSuitInfoRegister").size();
        ASSERT_TRUE(suits_->StartWorkSuitBatchRegister(kConfig));
        // Counted once the batch has registered a picture: the count's thread may still be leaving until
        // the batch's start joins it, and the device's own worker starts with the batch's first call.
        ASSERT_GT(WaitForEvents("WorkSuitInfoRegister", earlier + 1).size(), earlier);
        const auto running = LibraryTesting::ThreadIds();
        // The signal does its work before Emit returns: the next line finds the job ended without
        // any waiting.
        exit->Emit();
        EXPECT_FALSE(suits_->JobRunning());
        EXPECT_TRUE(LibraryTesting::ThreadsBesides(running).empty()) << "no thread was started";
        // At most one fewer than the threads noted while the batch ran, so at least one of them
        // has gone.
        EXPECT_LE(LibraryTesting::ThreadsLeftOf(running, running.size() - 1), running.size() - 1)
            << "the batch's thread was joined";
        Pump();
        const size_t heard = Events("WorkSuitInfoRegister").size() - earlier;
        EXPECT_LT(heard, 1000u) << "stopped after its current picture";
        // A second pump would bring out anything posted after the stop; the number must not move.
        Pump();
        EXPECT_EQ(Events("WorkSuitInfoRegister").size() - earlier, heard) << "nothing after the stop";
    }
}

TEST_F(CWorkSuitCompareTest, AnUnreadablePictureIsSkippedWithoutAnEvent) {
    const std::string folder = Folder("holes", {"a.jpg", "c.jpg"});
    // Opening the stream creates the file with no bytes in it. It is still counted, since the
    // count goes by name, and so the folder gives 3.
    std::ofstream(fs::path(folder) / "b.jpg", std::ios::binary);  // empty: nothing to register
    ASSERT_EQ(Count(folder)["num"], 3);
    const auto events = Register(2);
    // Ends the batch and pumps before the total is checked, so a late third event for b.jpg would
    // be seen.
    suits_->StopJob();
    Pump();
    ASSERT_EQ(Events("WorkSuitInfoRegister").size(), 2u);
    EXPECT_EQ(events[0]["FileName"], "a.jpg");
    EXPECT_EQ(events[1]["FileName"], "c.jpg");
    for (const Json::Value& event : events) {
        EXPECT_EQ(event["Status"], 0);
    }
    EXPECT_EQ(DeviceState()["workSuits"].size(), 2u);
}

TEST_F(CWorkSuitCompareTest, ReleaseJoinsTheWorker) {
    const std::string folder = ManyPictures("many", 1000);
    ASSERT_EQ(Count(folder)["num"], 1000);
    ASSERT_TRUE(suits_->StartWorkSuitBatchRegister(kConfig));
    // Counted once the batch runs: the device's own worker starts with its first call and stays.
    ASSERT_FALSE(WaitForEvents("WorkSuitInfoRegister", 1).empty());
    const auto running = LibraryTesting::ThreadIds();
    // The batch of 1000 is still running here, so the destructor has to stop it and wait for its
    // thread.
    suits_.reset();
    EXPECT_TRUE(LibraryTesting::ThreadsBesides(running).empty()) << "no thread was started";
    EXPECT_LE(LibraryTesting::ThreadsLeftOf(running, running.size() - 1), running.size() - 1)
        << "the worker thread is left";
    // Runs what the batch posted before the release, now that the component is gone; such a task
    // must not touch it.
    Pump();
}

// With the page's worker: the count's listing runs there, and the page hears the answer once the
// component thread started the count with it.
class WorkSuitCountLaterTest : public CWorkSuitCompareTest {
  protected:
    void LoadObjects() override {
        // Registered before the component is made, so that the worker is already there when the
        // component loads.
        pageWorker_ = HostTesting::RegisterShared(registries_, new Avcore::CPageWorker(&context_));
        CWorkSuitCompareTest::LoadObjects();
    }
    // The answer comes from a task on the component thread, so the wait has to pump. After ten
    // seconds it gives up and returns null, which fails the caller's check instead of hanging the
    // test.
    Json::Value ReplyOnceSettled(int id) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Reply(id).isNull() && std::chrono::steady_clock::now() < end) {
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return Reply(id);
    }

    Avcore::CPageWorker* pageWorker_ = nullptr;
    AvcoreTesting::PageWorkerHold hold_;
};

TEST_F(WorkSuitCountLaterTest, TheListingRunsOnTheWorkerAndTheCountAnswersAsTheWaitingCall) {
    const std::string folder = Folder("suits", {"a.jpg", "b.JPG", "c.png"});
    // With the worker held the listing cannot run, so the state between the request and its answer
    // can be checked.
    ASSERT_TRUE(hold_.Hold(*pageWorker_));
    suits_->GetWorkSuitPicFileNumLater(FoundationTesting::PageArgument<Foundation::FolderPath>(folder), 7);
    Pump();
    EXPECT_TRUE(Reply(7).isNull());
    // The job counts as running from the request on, not from the end of the listing; otherwise a
    // batch could start over a list about to be replaced.
    EXPECT_TRUE(suits_->JobRunning()) << "the count has begun";
    EXPECT_FALSE(suits_->StartWorkSuitBatchRegister(kConfig)) << "refused while the count waits";
    hold_.Release();
    EXPECT_EQ(ReplyOnceSettled(7)["result"], true);
    const auto counted = WaitForEvents("WorkSuitRegPicNum", 1);
    ASSERT_EQ(counted.size(), 1u);
    EXPECT_EQ(counted[0]["num"], 2);
    EXPECT_EQ(suits_->Pictures().size(), 2u);
    // Refused at once, as the waiting call: outside the permitted folders.
    suits_->GetWorkSuitPicFileNumLater(FoundationTesting::PageArgument<Foundation::FolderPath>("/etc"), 8);
    // Read without a pump: a refusal is answered within the call itself and never goes to the
    // worker.
    EXPECT_EQ(Reply(8)["result"], false);
}

TEST_F(WorkSuitCountLaterTest, ACountWhoseComponentWentWhileItsListingWaitedSendsNothing) {
    ASSERT_TRUE(hold_.Hold(*pageWorker_));
    suits_->GetWorkSuitPicFileNumLater(
        FoundationTesting::PageArgument<Foundation::FolderPath>(Folder("suits", {"a.jpg"})), 9);
    // The component goes first and the worker is let go after it, so the listing finishes for an
    // owner that no longer exists.
    suits_.reset();
    hold_.Release();
    // Nothing is expected, so there is no event to wait for; 50 rounds of 2 ms give a wrong answer
    // at least 100 ms to show up.
    for (int i = 0; i < 50; ++i) {
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(Reply(9).isNull());
    EXPECT_TRUE(Events("WorkSuitRegPicNum").empty());
}

}  // namespace
