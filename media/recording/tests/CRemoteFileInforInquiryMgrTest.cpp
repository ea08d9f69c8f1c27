// The page's record search: which set each method reaches under which protocol, the defaults of
// empty slots, the cancelling at exit, and the files of the device logged in last.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include <memory>
#include <string>
#include <vector>

#include "framework/tests/ScopedPageFileFolders.h"
#include "media/recording/CRemoteFileInforInquiryMgr.h"
#include "media/players/tests/LaterStartFake.h"
#include "media/recording/tests/PlaybackHost.h"
#include "platform/RunFolder.h"

namespace {

// The device client's record queries and device files.
struct SearchFake {
    // One line per direct call, in call order and with its arguments, so a test can prove both
    // what reached the device client and that nothing did. Calls of the later slots go to the
    // later member instead.
    std::vector<std::string> log;
    // Raised before it is returned, so the first accepted search gets 41, the second 42.
    int nextHandle = 40;
    std::string page = R"({"found": 1})";
    const char* QueryRecordStatus(int device, int channel, int type, int year, int month, const char* card) {
        log.push_back("bitmap " + std::to_string(device) + " " + std::to_string(channel) + " " +
                      std::to_string(type) + " " + std::to_string(year) + " " + std::to_string(month) + " " +
                      card);
        return "1001";
    }
    int StartRecordQuery(int device, int channel, int stream, int type, const char* start, const char* end,
                         const char* card) {
        log.push_back("start " + std::to_string(device) + " " + std::to_string(channel) + " " +
                      std::to_string(stream) + " " + std::to_string(type) + " " + start + " " + end + " " +
                      card);
        // Device 0 is refused without using up a handle, so a refusal does not shift the numbers
        // of later searches.
        return device == 0 ? 0 : ++nextHandle;
    }
    const char* FindNextToJson(int handle, int count) {
        log.push_back("next " + std::to_string(handle) + " " + std::to_string(count));
        // The pointer stays good while this fake lives and page is left unchanged.
        return page.c_str();
    }
    bool CancelQuery(int handle) {
        log.push_back("cancel " + std::to_string(handle));
        return true;
    }
    bool DownloadFile(int device, const char* remote, const char* local) {
        log.push_back("download " + std::to_string(device) + " " + remote + " " + local);
        return true;
    }
    bool DownloadPiece(int device, const char* remote, const char*) {
        log.push_back("piece " + std::to_string(device) + " " + remote);
        // The remote path alone decides the result, so one test can see a success and a refusal
        // from the same slot.
        return std::string(remote) == "/ok";
    }
    // Answers -2, which neither a yes/no conversion nor a default of 0 could produce, so a page
    // that sees it got the device's own number. The log marks a progress handler that was passed
    // but left empty; a null pointer would leave no mark.
    int SubcontractUploadFile(int device, const char*, const char*, const char* name, unsigned int size,
                              const Partsdeck::IRemoteFileManagerSet::ProgressHandler* progress) {
        log.push_back("upload " + std::to_string(device) + " " + name + " " + std::to_string(size) +
                      (progress != nullptr && progress->empty() ? " no-progress" : ""));
        return -2;
    }
    // The later slots hold each call until the test finishes it, as the device's worker would.
    PlayersTesting::LaterStartFake<std::string> later;
    // Holds the call before it refuses device 0, so a refused call still counts as held;
    // RefusalsAnswerAtOnce depends on that when it expects one.
    bool DownloadFileLater(int device, const char* remote, const char*, const Partsdeck::LaterAnswer* answer) {
        later.Hold("download " + std::to_string(device) + " " + remote, *answer);
        return device != 0;
    }
    bool DownloadPieceLater(int device, const char* remote, const char*, const Partsdeck::LaterAnswer* answer) {
        later.Hold("piece " + std::to_string(device) + " " + remote, *answer);
        return true;
    }
    bool UploadFileLater(int device, const char*, const char*, const char* name,
                         const Partsdeck::LaterAnswer* answer) {
        later.Hold("upload " + std::to_string(device) + " " + name, *answer);
        return true;
    }
    bool SubcontractUploadFileLater(int device, const char*, const char*, const char* name, unsigned int,
                                    const Partsdeck::LaterAnswer* answer) {
        later.Hold("pieces " + std::to_string(device) + " " + name, *answer);
        return true;
    }
    // The device's answer to the held call at index, when somebody still waits for it.
    void Answer(size_t index, int result) {
        // An index that no call has throws from at() and fails the test. After that the fake asks
        // Wanted first, as the caller may have gone or been answered while the call was held.
        const auto& held = later.held.at(index);
        if (held.answer.Wanted()) {
            held.answer.done(result, nullptr);
        }
    }
};

// Offers two query sets that can be told apart by their answers: the one for Protocol2 has its
// four slots bound to the fake, the one for Protocol3 leaves them empty. A default answer with an
// empty log therefore means that Protocol2's set was not used.
class CRemoteFileInforInquiryMgrTest : public PlaybackTesting::PlaybackHost {
  protected:
    // The sets are registered before the search manager is built and before StartUp, so they can
    // be found from the start. UploadFile and the later slots stay unbound here; the derived
    // fixture fills the later ones.
    void SetUp() override {
        auto queries = RegisterEmpty<Partsdeck::IRemoteInfoQueryingSet>("Protocol2");
        queries->QueryRecordStatus.bind(&fake_, &SearchFake::QueryRecordStatus);
        queries->StartRecordQuery.bind(&fake_, &SearchFake::StartRecordQuery);
        queries->FindNextToJson.bind(&fake_, &SearchFake::FindNextToJson);
        queries->CancelQuery.bind(&fake_, &SearchFake::CancelQuery);
        RegisterEmpty<Partsdeck::IRemoteInfoQueryingSet>("Protocol3");
        auto files = RegisterEmpty<Partsdeck::IRemoteFileManagerSet>("");
        files->DownloadFile.bind(&fake_, &SearchFake::DownloadFile);
        files->DownloadPiece.bind(&fake_, &SearchFake::DownloadPiece);
        files->SubcontractUploadFile.bind(&fake_, &SearchFake::SubcontractUploadFile);
        search_ = std::make_unique<Avcore::CRemoteFileInforInquiryMgr>(&context_);
        StartUp();
        // Makes the test's own folder one that the page may read and write. Without it the paths
        // from PageFile would be refused just like those outside.
        pageFolders_ = std::make_unique<FoundationTesting::ScopedPageFileFolders>(
            (folder_ / "settings.json").string(), std::vector<std::string>{folder_.string()});
    }
    // The manager goes first, while the page folders and the fake behind its slots still exist. A
    // test that has already reset it loses nothing, since resetting an empty unique_ptr does
    // nothing.
    void TearDown() override {
        search_.reset();
        pageFolders_.reset();
    }
    // A file the page may send: inside the test's page folder.
    std::string PageFile(const char* name) const { return (folder_ / name).string(); }

    // Searches one whole day on channel 0 of the device; the result is the handle, or 0 when the
    // search was refused.
    Json::Value Start(unsigned int device) {
        Json::Value params;
        params["deviceID"] = device;
        params["channel"] = 0;
        params["streamType"] = 0;
        params["recordType"] = 0;
        params["startTime"] = "2026-03-14 00:00:00";
        params["endTime"] = "2026-03-14 23:59:59";
        params["cardInfo"] = "";
        return Call("StartRecordInfoQuerying", params);
    }
    // The count is fixed at 16, which is the second number of the "next 41 16" line in the log.
    Json::Value Next(unsigned int handle) {
        Json::Value params;
        params["handle"] = handle;
        params["count"] = 16;
        return Call("FindNextRecordInfo", params);
    }
    Json::Value Stop(unsigned int handle) {
        Json::Value params;
        params["handle"] = handle;
        return Call("StopRecordInfoQuerying", params);
    }
    Json::Value Bitmap() {
        Json::Value params;
        params["deviceID"] = 3;
        params["channel"] = 1;
        params["recordType"] = 0;
        params["year"] = 2026;
        params["month"] = 3;
        params["cardInfo"] = "";
        return Call("QueryRecordFileBitmap", params);
    }
    // Stands for the component's exit, at which the manager must give up the searches still open.
    void RemoteComExit() { remoteComExit_.Emit(); }

    SearchFake fake_;
    std::unique_ptr<Avcore::CRemoteFileInforInquiryMgr> search_;
    // Must be declared before folder_, which refers to its path: members are initialised in the
    // order of their declaration.
    const platform::RunFolder own_{"inquiry"};
    const std::filesystem::path& folder_ = own_.Path();
    std::unique_ptr<FoundationTesting::ScopedPageFileFolders> pageFolders_;
};

// The empty slots of Protocol3 give each method its own kind of default: text for the bitmap and
// the next batch, 0 for a start, false for a stop. The empty log shows that no query strayed to
// the other protocol's set.
TEST_F(CRemoteFileInforInquiryMgrTest, UnderTheDefaultProtocolEveryQueryAnswersItsDefault) {
    NoticeInitialized("Protocol3");
    EXPECT_EQ(Bitmap(), "");
    EXPECT_EQ(Start(3).asUInt(), 0u);
    EXPECT_EQ(Next(41), "");
    EXPECT_EQ(Stop(41), false);
    EXPECT_TRUE(fake_.log.empty());
}

// One search from start to stop: the start returns 41, and the same number must come back in the
// next and cancel lines, so the page's handle is the device client's handle, passed through
// unchanged.
TEST_F(CRemoteFileInforInquiryMgrTest, AfterProtocol2TheQueriesReachTheDeviceClient) {
    NoticeInitialized("Protocol2");
    EXPECT_EQ(Bitmap(), "1001");
    const Json::Value handle = Start(3);
    EXPECT_EQ(handle.asUInt(), 41u);
    EXPECT_EQ(Next(handle.asUInt()), R"({"found": 1})");
    EXPECT_EQ(Stop(handle.asUInt()), true);
    EXPECT_EQ(fake_.log, (std::vector<std::string>{
                             "bitmap 3 1 0 2026 3 ",
                             "start 3 0 0 0 2026-03-14 00:00:00 2026-03-14 23:59:59 ",
                             "next 41 16",
                             "cancel 41",
                         }));
}

TEST_F(CRemoteFileInforInquiryMgrTest, TheProtocolIsReadOnlyAtInitialisation) {
    NoticeInitialized("Protocol2");
    // Changes the protocol after the notice has gone out. If the manager read it again for each
    // call, the bitmap would now come from Protocol3's empty slot instead of being "1001".
    fakes_.protocol = "Protocol3";
    EXPECT_EQ(Bitmap(), "1001");
}

TEST_F(CRemoteFileInforInquiryMgrTest, ExitCancelsEveryOpenQueryByItsHandle) {
    NoticeInitialized("Protocol2");
    const unsigned int first = Start(3).asUInt();
    const unsigned int second = Start(5).asUInt();
    EXPECT_EQ(Start(0).asUInt(), 0u);  // refused: not kept
    Stop(first);
    // Drops the three start lines and the cancel of the first search, so that what follows is the
    // exit's work alone: 41 was stopped, the refused start left nothing, and so just 42 is
    // cancelled.
    fake_.log.clear();
    RemoteComExit();
    EXPECT_EQ(fake_.log, (std::vector<std::string>{"cancel " + std::to_string(second)}));
    fake_.log.clear();
    // A second exit finds the list already emptied; cancelling 42 again would show up in the log.
    RemoteComExit();
    EXPECT_TRUE(fake_.log.empty());
}

// A search ends with its device's login: the pre-logout cancels it, and from then on neither a next
// batch nor a stop reaches the device client, as for a handle never given or already stopped.
TEST_F(CRemoteFileInforInquiryMgrTest, ASearchEndsWithItsLoginAndAnEndedHandleReachesNothing) {
    NoticeInitialized("Protocol2");
    const unsigned int ofThree = Start(3).asUInt();
    const unsigned int ofFive = Start(5).asUInt();
    const unsigned int stopped = Start(3).asUInt();
    EXPECT_EQ(Stop(stopped), true);
    fake_.log.clear();
    // The three starts gave 41 for device 3, 42 for device 5 and 43 for device 3 again. With 43
    // stopped, the logout of device 3 has just 41 left to cancel.
    preLogout_.Emit(3);
    EXPECT_EQ(fake_.log, (std::vector<std::string>{"cancel " + std::to_string(ofThree)}));
    fake_.log.clear();
    // The handles stand for different ways of being unknown: ended by the logout, stopped by the
    // page, the 0 of a refused start, a number never given, and the largest unsigned value, which
    // turns into -1 when it is cast to int.
    for (const unsigned int handle : {ofThree, stopped, 0u, 2000000000u, 4294967295u}) {
        EXPECT_EQ(Next(handle), "") << handle;
        EXPECT_EQ(Stop(handle), false) << handle;
    }
    EXPECT_TRUE(fake_.log.empty());
    EXPECT_EQ(Next(ofFive), R"({"found": 1})") << "another device's search goes on";
    EXPECT_EQ(Stop(ofFive), true);
}

TEST_F(CRemoteFileInforInquiryMgrTest, FilesGoToTheDeviceLoggedInLast) {
    fakes_.lastLogin = 4;
    // Overwrites the 4, so each transfer below must be logged with device 9.
    fakes_.lastLogin = 9;
    Json::Value download;
    download["RemotePath"] = "/a";
    download["LocalPath"] = PageFile("a");
    EXPECT_EQ(Call("DownloadFile", download), true);
    Json::Value piece;
    piece["RemotePath"] = "/ok";
    piece["LocalPath"] = PageFile("b");
    EXPECT_EQ(Call("SubcontractDownloadFile", piece), 1);
    piece["RemotePath"] = "/bad";
    const Json::Value refused = Call("SubcontractDownloadFile", piece);
    // A refused piece must come back as the number 0 and not as false, so the type is checked
    // besides the value.
    EXPECT_TRUE(refused.isIntegral());
    EXPECT_EQ(refused, 0);
    Json::Value upload;
    upload["LocalPath"] = PageFile("c");
    upload["RemotePath"] = "/dir";
    upload["RemoteFileName"] = "c.bin";
    // More than 16 bits can hold, so a size narrowed on the way would show in the log.
    upload["size"] = 70000;
    EXPECT_EQ(Call("SubcontractUploadFile", upload), -2);
    // A file outside the page's folders never reaches the device, nor does a device's file reach one.
    upload["LocalPath"] = "/etc/passwd";
    EXPECT_EQ(Call("SubcontractUploadFile", upload), 0);
    download["LocalPath"] = "/srv/pages/a";
    EXPECT_EQ(Call("DownloadFile", download), false);
    piece["LocalPath"] = "/srv/pages/b";
    EXPECT_EQ(Call("SubcontractDownloadFile", piece), 0);
    // Four lines for seven calls: the three with a local path outside the page's folders were
    // turned down before the device client was asked.
    EXPECT_EQ(fake_.log, (std::vector<std::string>{"download 9 /a " + PageFile("a"), "piece 9 /ok", "piece 9 /bad",
                                                   "upload 9 c.bin 70000 no-progress"}));
}

// SetUp leaves the UploadFile slot unbound, so the request passes the folder check and then
// answers the slot's default. This method names its file szRemoteFileName, whereas the upload in
// pieces uses RemoteFileName.
TEST_F(CRemoteFileInforInquiryMgrTest, EmptyFileSlotsAnswerFalseAndZero) {
    Json::Value upload;
    upload["LocalPath"] = PageFile("c");
    upload["RemotePath"] = "/dir";
    upload["szRemoteFileName"] = "c.bin";
    EXPECT_EQ(Call("UploadFile", upload), false);
}

// The same manager with the later slots filled as well. A page's call then gets no reply until the
// held call is finished, withdrawn or refused, so these tests look up replies by call ID.
class CRemoteFileInforInquiryMgrLaterTest : public CRemoteFileInforInquiryMgrTest {
  protected:
    void SetUp() override {
        CRemoteFileInforInquiryMgrTest::SetUp();
        // Fetches the set that the base fixture registered and binds into it after the manager has
        // started, so the tests rely on the manager looking at the slots when a call comes in.
        auto files = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteFileManagerSet>(&context_, "");
        files->DownloadFileLater.bind(&fake_, &SearchFake::DownloadFileLater);
        files->DownloadPieceLater.bind(&fake_, &SearchFake::DownloadPieceLater);
        files->UploadFileLater.bind(&fake_, &SearchFake::UploadFileLater);
        files->SubcontractUploadFileLater.bind(&fake_, &SearchFake::SubcontractUploadFileLater);
        fakes_.lastLogin = 9;
        WriteFile(PageFile("c"), "0123456789");
    }
    // Returns void because ASSERT_NE needs that; a failure leaves this function but does not by
    // itself stop the SetUp that called it.
    static void WriteFile(const std::string& path, const std::string& bytes) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    // The four methods' calls, sent as a page sends them; answered later.
    struct Method {
        const char* name;
        Json::Value params;
        // Compared together with its JSON type, so true and 1 are different answers.
        Json::Value success;
        Json::Value failure;
    };
    // Builds the list anew on each call. The order is relied on: other tests take entry 0 as the
    // plain download, and the last entry must be the upload in pieces, whose held text is checked
    // after the loop.
    std::vector<Method> Methods() const {
        Json::Value download;
        download["RemotePath"] = "/a";
        download["LocalPath"] = PageFile("a");
        Json::Value upload;
        upload["LocalPath"] = PageFile("c");
        upload["RemotePath"] = "/dir";
        upload["szRemoteFileName"] = "c.bin";
        Json::Value pieces = upload;
        pieces.removeMember("szRemoteFileName");
        pieces["RemoteFileName"] = "c.bin";
        pieces["size"] = 4;
        return {{"DownloadFile", download, true, false},
                {"SubcontractDownloadFile", download, 1, 0},
                {"UploadFile", upload, true, false},
                {"SubcontractUploadFile", pieces, 1, 0}};
    }
    // Ignores what Call returns, since the reply may still be to come, and must read the ID
    // straight away, before another call replaces it.
    int Send(const Method& method) {
        Call(method.name, method.params);
        return LastCallId();
    }
};

// Each answers once the device's part is back, with the value of the caller that waits.
TEST_F(CRemoteFileInforInquiryMgrLaterTest, EachAnswersWhenTheDeviceIsDone) {
    for (const Method& method : Methods()) {
        SCOPED_TRACE(method.name);
        // Starts each method with nothing held, so its own two calls are at index 0 and 1.
        fake_.later.clear();
        const int id = Send(method);
        ASSERT_EQ(fake_.later.size(), 1u);
        EXPECT_TRUE(ReplyTo(id).isNull()) << "no answer while the device works";
        fake_.Answer(0, 1);
        EXPECT_EQ(ReplyTo(id)["result"], method.success);
        const int failed = Send(method);
        fake_.Answer(1, 0);
        EXPECT_EQ(ReplyTo(failed)["result"], method.failure);
        // Tells a numeric 0 from false, which the page would receive as different JSON values.
        EXPECT_EQ(ReplyTo(failed)["result"].type(), method.failure.type());
    }
    // The last clear came before the upload in pieces, so entry 0 is that method's first call,
    // sent to device 9.
    EXPECT_EQ(fake_.later[0], "pieces 9 c.bin");
}

// The login's end answers every transfer of that device its failure at once; the device's late answer
// changes nothing. Another device's transfer goes on.
TEST_F(CRemoteFileInforInquiryMgrLaterTest, ALogoutWhileTheyWaitAnswersTheirFailure) {
    std::vector<int> ids;
    for (const Method& method : Methods()) {
        ids.push_back(Send(method));
    }
    fakes_.lastLogin = 5;
    // Held at index 4, behind the four calls of device 9, and belonging to device 5, so the logout
    // below must leave it waiting.
    const int other = Send(Methods()[0]);
    preLogout_.Emit(9);
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(ReplyTo(ids[i])["result"], Methods()[i].failure) << Methods()[i].name;
    }
    EXPECT_TRUE(ReplyTo(other).isNull());
    for (size_t i = 0; i < ids.size(); ++i) {
        // A call that nobody waits for any more is one the device's worker can recognise through
        // Wanted, even though the call itself is still held.
        EXPECT_FALSE(fake_.later.held[i].answer.Wanted()) << "the file set leaves its file unnamed";
    }
    fake_.Answer(4, 1);
    EXPECT_EQ(ReplyTo(other)["result"], true);
}

// After the page's close nobody is answered and nothing waits for the device.
TEST_F(CRemoteFileInforInquiryMgrLaterTest, AfterTheCloseNothingIsAnswered) {
    const int id = Send(Methods()[0]);
    // Destroys the manager while the device still holds its call. The answer must be withdrawn by
    // then, because finishing it would otherwise call into an object that is gone.
    search_.reset();
    EXPECT_FALSE(fake_.later.held[0].answer.Wanted());
    EXPECT_TRUE(ReplyTo(id).isNull());
}

// Refused before anything is queued: the failure, answered by the method itself.
TEST_F(CRemoteFileInforInquiryMgrLaterTest, RefusalsAnswerAtOnce) {
    Method outside = Methods()[0];
    outside.params["LocalPath"] = "/srv/pages/a";
    // The path is checked before the slot is used, so this refusal leaves the list of held calls
    // empty.
    EXPECT_EQ(ReplyTo(Send(outside))["result"], false);
    fakes_.lastLogin = 0;
    EXPECT_EQ(ReplyTo(Send(Methods()[0]))["result"], false) << "nothing queued for no login";
    // This one call is the second request: it did reach the slot with device 0, the slot returned
    // false, and the method turned that into an immediate reply.
    EXPECT_EQ(fake_.later.size(), 1u);
}

}  // namespace
