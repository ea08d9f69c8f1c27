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
#include "media/recording/tests/PlaybackHost.h"
#include "platform/RunFolder.h"

namespace {

// The device client's record queries and device files.
struct SearchFake {
    std::vector<std::string> log;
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
        return device == 0 ? 0 : ++nextHandle;
    }
    const char* FindNextToJson(int handle, int count) {
        log.push_back("next " + std::to_string(handle) + " " + std::to_string(count));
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
        return std::string(remote) == "/ok";
    }
    int SubcontractUploadFile(int device, const char*, const char*, const char* name, unsigned int size,
                              const Partsdeck::IRemoteFileManagerSet::ProgressHandler* progress) {
        log.push_back("upload " + std::to_string(device) + " " + name + " " + std::to_string(size) +
                      (progress != nullptr && progress->empty() ? " no-progress" : ""));
        return -2;
    }
};

class CRemoteFileInforInquiryMgrTest : public PlaybackTesting::PlaybackHost {
  protected:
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
        pageFolders_ = std::make_unique<FoundationTesting::ScopedPageFileFolders>(
            (folder_ / "settings.json").string(), std::vector<std::string>{folder_.string()});
    }
    void TearDown() override {
        search_.reset();
        pageFolders_.reset();
    }
    // A file the page may send: inside the test's page folder.
    std::string PageFile(const char* name) const { return (folder_ / name).string(); }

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
    void RemoteComExit() { remoteComExit_.Emit(); }

    SearchFake fake_;
    std::unique_ptr<Avcore::CRemoteFileInforInquiryMgr> search_;
    const platform::RunFolder own_{"inquiry"};
    const std::filesystem::path& folder_ = own_.Path();
    std::unique_ptr<FoundationTesting::ScopedPageFileFolders> pageFolders_;
};

TEST_F(CRemoteFileInforInquiryMgrTest, UnderTheDefaultProtocolEveryQueryAnswersItsDefault) {
    NoticeInitialized("Protocol3");
    EXPECT_EQ(Bitmap(), "");
    EXPECT_EQ(Start(3).asUInt(), 0u);
    EXPECT_EQ(Next(41), "");
    EXPECT_EQ(Stop(41), false);
    EXPECT_TRUE(fake_.log.empty());
}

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
    fakes_.protocol = "Protocol3";
    EXPECT_EQ(Bitmap(), "1001");
}

TEST_F(CRemoteFileInforInquiryMgrTest, ExitCancelsEveryOpenQueryByItsHandle) {
    NoticeInitialized("Protocol2");
    const unsigned int first = Start(3).asUInt();
    const unsigned int second = Start(5).asUInt();
    EXPECT_EQ(Start(0).asUInt(), 0u);  // refused: not kept
    Stop(first);
    fake_.log.clear();
    RemoteComExit();
    EXPECT_EQ(fake_.log, (std::vector<std::string>{"cancel " + std::to_string(second)}));
    fake_.log.clear();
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
    preLogout_.Emit(3);
    EXPECT_EQ(fake_.log, (std::vector<std::string>{"cancel " + std::to_string(ofThree)}));
    fake_.log.clear();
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
    EXPECT_TRUE(refused.isIntegral());
    EXPECT_EQ(refused, 0);
    Json::Value upload;
    upload["LocalPath"] = PageFile("c");
    upload["RemotePath"] = "/dir";
    upload["RemoteFileName"] = "c.bin";
    upload["size"] = 70000;
    EXPECT_EQ(Call("SubcontractUploadFile", upload), -2);
    // A file outside the page's folders never reaches the device, nor does a device's file reach one.
    upload["LocalPath"] = "/etc/passwd";
    EXPECT_EQ(Call("SubcontractUploadFile", upload), 0);
    download["LocalPath"] = "/srv/pages/a";
    EXPECT_EQ(Call("DownloadFile", download), false);
    piece["LocalPath"] = "/srv/pages/b";
    EXPECT_EQ(Call("SubcontractDownloadFile", piece), 0);
    EXPECT_EQ(fake_.log, (std::vector<std::string>{"download 9 /a " + PageFile("a"), "piece 9 /ok", "piece 9 /bad",
                                                   "upload 9 c.bin 70000 no-progress"}));
}

TEST_F(CRemoteFileInforInquiryMgrTest, EmptyFileSlotsAnswerFalseAndZero) {
    Json::Value upload;
    upload["LocalPath"] = PageFile("c");
    upload["RemotePath"] = "/dir";
    upload["szRemoteFileName"] = "c.bin";
    EXPECT_EQ(Call("UploadFile", upload), false);
}

}  // namespace
