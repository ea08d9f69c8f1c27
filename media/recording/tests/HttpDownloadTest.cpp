// Downloads over a device's HTTP interface and over HTTPS links, with the web service's clients as
// fakes the test drives: the request texts, the packager chosen, the header and body handling, the
// polls and progress answers, rights, stops and failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "framework/CSignal.h"
#include "framework/tests/FillingFileService.h"
#include "framework/tests/PageArgument.h"
#include "framework/tests/ScopedPageFileFolders.h"
#include "interfaces/IHttpClientFactorySet.h"
#include "media/recording/CCGIDownloadRemoteRecordCtrl.h"
#include "media/recording/CHttpFileDownloader.h"
#include "media/recording/CLinkRequestCtrl.h"
#include "media/recording/tests/DownloadHost.h"
#include "media/recording/tests/FakeHttpClients.h"

namespace {

namespace fs = std::filesystem;
using DownloadTesting::FakeHttpClient;
using RecordingTesting::ReadFileText;

constexpr unsigned int kDevice = 7;

// The length is 64 bits wide so that tests can announce bodies past 2^32. Without a type the
// Content-Type line is left out altogether.
std::string Head(int64_t contentLength, const std::string& type = "") {
    return "HTTP/1.0 200 OK\r\n" + (type.empty() ? "" : "Content-Type: " + type + "\r\n") +
           "Content-Length: " + std::to_string(contentLength) + "\r\n\r\n";
}

// Runs the CGI control and the link control on one context with one set of fake clients. A test
// starts a download, takes its client from clients_, plays the server with Deliver() and Report(),
// then calls Pump() so that the component thread's tasks run, and looks at the progress, the
// events sent to the page and the files in folder_.
class HttpDownloadTest : public DownloadTesting::DownloadHost {
  protected:
    // A download started later answers once the fake client's connect thread is done.
    Json::Value Call(const std::string& method, const Json::Value& params) {
        return CallWhile(method, params, [this] { return clients_.Connecting(); });
    }
    // The params of each event of that name.
    std::vector<Json::Value> Sent(const std::string& name) {
        std::vector<Json::Value> params;
        for (const Json::Value& event : Events(name)) {
            // An event without "params" gives a null value here, the same as one whose params are
            // null.
            params.push_back(event["params"]);
        }
        return params;
    }
    void SetUp() override {
        DownloadHost::SetUp();
        // The fakes, the device answers and the signals are all in place before the two controls
        // are created, so whatever a control looks up while it is built is there.
        clients_.Bind(*RegisterEmpty<Partsdeck::IHttpClientFactorySet>(""));
        auto devices = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
        devices->GetDeviceAddress.bind(this, &HttpDownloadTest::Address);
        devices->FindLoginByAddress.bind(this, &HttpDownloadTest::LoginOf);
        devices->GetUserName.bind(this, &HttpDownloadTest::User);
        devices->GetPassword.bind(this, &HttpDownloadTest::Password);
        devices->GetDevicePort.bind(this, &HttpDownloadTest::Port);
        auto customer = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
        customer->GetCustomerInfo.bind(this, &HttpDownloadTest::CustomerInfo);
        customer->GetProductModel.bind(this, &HttpDownloadTest::ProductModel);
        RegisterHostSignal("RemoteDeviceDisconnectSignal", &disconnect_);
        RegisterHostSignal("remoteComExitSignal", &remoteComExit_);
        RegisterHostSignal("localFuncOPExitSignal", &localExit_);
        // The folder setting "PlaybackRecord" is left out on purpose of the common setup: the
        // tests that call the video downloads set it themselves.
        storage_["PlaybackSnapshot"] = (folder_ / "snapshots").string();
        cgi_ = std::make_unique<Avcore::CCGIDownloadRemoteRecordCtrl>(&context_);
        links_ = std::make_unique<Avcore::CLinkRequestCtrl>(&context_);
        StartWithProtocol();
        // The link downloads write into the test's folder: one the page may use.
        pageFolders_ = std::make_unique<FoundationTesting::ScopedPageFileFolders>(
            (folder_ / "settings.json").string(), std::vector<std::string>{folder_.string()});
    }
    void TearDown() override {
        // Taken down in the reverse of the order of creation, and before the base whose context_
        // the controls use. links_ may be empty already, when a test has ended the control itself;
        // reset() then does nothing.
        pageFolders_.reset();
        links_.reset();
        cgi_.reset();
        DownloadHost::TearDown();
    }

    // Gives the request ID, or 0 when the download was refused. The file is named after prefix and
    // format, "a.dav" by default, and not after the remote path.
    unsigned int Remote(const std::string& remotePath, const std::string& prefix = "a",
                        const std::string& format = "dav") {
        return cgi_->DownloadOneRemoteFileByCGI(kDevice, remotePath.c_str(), folder_.c_str(), prefix.c_str(),
                                                format.c_str());
    }
    // The client of the latest link download, once its connect (on a thread of its own) was made.
    FakeHttpClient* LinkClient() {
        FakeHttpClient* client = clients_.Last();
        // The fake stores host and port before it counts the connect, so both can be read once
        // this wait is over. The pointer stays good after close(), because clients_ keeps what it
        // made.
        EXPECT_TRUE(client != nullptr && client->WaitConnected());
        return client;
    }
    // Runs the component thread's tasks until the page was told how a link download ended.
    std::vector<Json::Value> LinkResults(size_t count = 1) {
        // The count covers the events since the last ClearTexts(), so a test with two downloads
        // waits for 2. When the wait runs out, what is there is returned and the caller's check of
        // the size fails.
        HostTesting::PollUntil([&] {
            Pump();
            return Sent("downloadLink").size() >= count;
        });
        return Sent("downloadLink");
    }
    // Every client made closed exactly once, never from inside its own callbacks.
    void ExpectClosedOnce(FakeHttpClient* client) {
        ASSERT_NE(client, nullptr);
        EXPECT_EQ(client->closes, 1);
        // The fake marks a callback for as long as Deliver(), Report() or PullRequest() runs, and
        // these return after their thread has ended. A close made later by the test's own thread
        // is therefore not mistaken for one from inside.
        EXPECT_FALSE(client->closedInCallback);
    }

    const char* Address(int) { return "10.1.0.5"; }
    int LoginOf(const char* address) { return std::string(address) == "10.1.0.5" ? 7 : 0; }
    std::string User(int) { return user_; }
    std::string Password(int) { return "secret"; }
    int Port(int) { return 8080; }
    // Points into the member string, so a test changes customerInfo_ between calls and not during
    // one.
    const char* CustomerInfo() { return customerInfo_.c_str(); }
    const char* ProductModel() { return productModel_.c_str(); }

    // Declared before the controls, so it is destroyed after them. A fake joins its connect thread
    // when destroyed, and a held connect ends through close() or stopConnect(), so the controls
    // have to let go of their clients first.
    DownloadTesting::FakeHttpClients clients_;
    // Has no effect until a test binds it to files_; the other tests write to the real folder.
    HostTesting::FillingFileService disk_;
    Foundation::CSignal1<unsigned int> disconnect_;
    Foundation::CSignal0<> remoteComExit_;
    Foundation::CSignal0<> localExit_;
    std::string user_ = "admin";
    std::string customerInfo_;
    std::string productModel_;
    std::unique_ptr<Avcore::CCGIDownloadRemoteRecordCtrl> cgi_;
    std::unique_ptr<Avcore::CLinkRequestCtrl> links_;
    std::unique_ptr<FoundationTesting::ScopedPageFileFolders> pageFolders_;
};

// The cookie form for the device's file service, with the session from the converter table; the
// plain form for the stream interface. Both arrive whole through the client's small pieces.
TEST_F(HttpDownloadTest, RequestTextsAreByteExact) {
    customerInfo_ = R"({"info": {"URLConverter": {"SessionID": "5E55"}}})";
    ASSERT_GT(Remote("/mnt/sd/a.dav"), 0u);
    FakeHttpClient* client = clients_.Last();
    // Read in pieces of 7 bytes, each asked for by its offset, so a source that ignored the offset
    // would garble the text.
    EXPECT_EQ(client->PullRequest(),
              "GET /Onvif/device_service/LoadFile?filename=/mnt/sd/a.dav HTTP/1.0\r\n"
              "Host: 10.1.0.5\r\nConnection: Keep-Alive\r\nUser-Agent: RIRODOZ 1.0\r\n"
              "Cookie: secure; secure; QWebClientSessionID=5E55;username=admin\r\n\r\n");
    EXPECT_EQ(client->type, Partsdeck::IHttpClient::Tcp);
    EXPECT_EQ(client->host, "10.1.0.5");
    EXPECT_EQ(client->port, 8080);
    // The uri handed over has no leading slash, though the request line shows one.
    EXPECT_EQ(client->credentials,
              (std::vector<std::string>{"admin", "secret",
                                        "Onvif/device_service/LoadFile?filename=/mnt/sd/a.dav", "10.1.0.5"}));

    storage_["PlaybackRecord"] = folder_.string();
    ASSERT_GT(cgi_->DownloadOneVideoFileByCGIKms(kDevice, "/mnt/sd/b c[0].dav", "b", "dav"), 0u);
    // The blank and the brackets of the path are escaped as %20, %5B and %5D while its slashes
    // stay. This form carries no Cookie header.
    EXPECT_EQ(clients_.Last()->PullRequest(3),
              "GET /dev-api/RecordStreamInterleaved/attachStream&path=/mnt/sd/b%20c%5B0%5D.dav HTTP/1.0\r\n"
              "Host: 10.1.0.5\r\nConnection: Keep-Alive\r\nUser-Agent: RIRODOZ 1.0\r\n\r\n");

    customerInfo_.clear();
    ASSERT_GT(Remote("x.dav", "x"), 0u);
    EXPECT_NE(clients_.Last()->PullRequest().find("QWebClientSessionID=;username=admin\r\n"),
              std::string::npos)
        << "no session in the table: an empty cookie value";
}

TEST_F(HttpDownloadTest, PageInputThatWouldChangeTheRequestIsRefused) {
    // A line break in the path would end the request line and let the rest pass as a header of its
    // own.
    EXPECT_EQ(Remote("/mnt/sd/a.dav\r\nX-Injected: 1"), 0u);
    customerInfo_ = R"({"info": {"URLConverter": {"SessionID": "1; admin=1"}}})";
    EXPECT_EQ(Remote("/mnt/sd/b.dav", "b"), 0u) << "a cookie value that is no cookie value";
    // Cleared again so that the next refusal can come from the user name alone, which is part of
    // the cookie line too.
    customerInfo_.clear();
    user_ = "admin\r\nX: 1";
    EXPECT_EQ(Remote("/mnt/sd/c.dav", "c"), 0u);
    // The refusal comes before a client is even asked for, and the checks below show that no file
    // was created for it either.
    EXPECT_EQ(clients_.Count(), 0u) << "nothing went out";
    EXPECT_FALSE(fs::exists(folder_ / "b.dav"));
    EXPECT_FALSE(fs::exists(folder_ / "c.dav"));
}

TEST(CHttpFileDownloaderTest, PackagerNamesFollowTheRemoteFile) {
    struct Case {
        const char* remotePath;
        const char* format;
        const char* packager;
    };
    // The packager is "none", the body written as it comes, when both the remote extension and the
    // format mean dav. Case does not matter and ".da_v" counts as dav. In the other rows the
    // format itself is the name, with its case kept: "f.mp4" as "DAV" gives "DAV". A remote name
    // without an extension is not taken for dav.
    const Case cases[] = {
        {"/mnt/sd/f.DAV", "dav", "none"}, {"c:\\rec\\f.da_v", "dav", "none"}, {"/mnt/sd/f.DAV", "mp4", "mp4"},
        {"/mnt/sd/f.dav", "DAV", "none"}, {"/mnt/sd/f.mp4", "DAV", "DAV"},    {"f", "dav", "dav"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Avcore::CHttpFileDownloader::PackagerNameFor(c.remotePath, c.format), c.packager)
            << c.remotePath << " as " << c.format;
    }
}

// Body written as it comes, in pieces; the registry's question completes it.
TEST_F(HttpDownloadTest, ADavFileIsWrittenAsItComesAndCompletesOnce) {
    const unsigned int id = Remote("/mnt/sd/f.DAV", "f", "dav");
    ASSERT_GT(id, 0u);
    FakeHttpClient* client = clients_.Last();
    EXPECT_EQ(Progress(id), 0) << "nothing arrived yet";
    // The sink answers how much of the body is still to come: 10 announced less 4 received is 6.
    // The header does not count, though it came in the same piece.
    EXPECT_EQ(client->Deliver(Head(10) + "0123"), 6);
    // Progress is in thousandths: 4 of 10 bytes give 400.
    EXPECT_EQ(Progress(id), 400);
    EXPECT_EQ(client->Deliver("456789"), 0) << "complete";
    client->Report(100, 0);
    Pump();
    EXPECT_EQ(Progress(id), 1000);
    // A completed download stays known to the registry, so a page that asks late still gets 1000
    // and not the -1 of an unknown request.
    EXPECT_EQ(Progress(id), 1000) << "asked again";
    EXPECT_FALSE(fs::exists(folder_ / "f.dav.part")) << "renamed when whole";
    EXPECT_EQ(ReadFileText(folder_ / "f.dav"), "0123456789");
    ExpectClosedOnce(client);
    EXPECT_TRUE(Sent("DownLoadError").empty());
}

TEST_F(HttpDownloadTest, MoreBodyThanAnnouncedFailsAndLeavesNoFile) {
    const unsigned int id = Remote("/mnt/sd/f.dav", "f");
    ASSERT_GT(id, 0u);
    FakeHttpClient* client = clients_.Last();
    // 7 bytes for an announced 4: a negative answer tells the client to give up, and the report
    // after it is what the client then makes of that.
    EXPECT_LT(client->Deliver(Head(4) + "0123456"), 0);
    client->Report(-1, 13, "receive failed");
    Pump();
    const auto errors = Sent("DownLoadError");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].isNull()) << "the downloader's failure event carries no params";
    EXPECT_FALSE(fs::exists(folder_ / "f.dav"));
    EXPECT_EQ(Progress(id), -1);
    ExpectClosedOnce(client);
    // The failed request can still be stopped by its ID, and that must not close the client a
    // second time.
    EXPECT_TRUE(Call("StopDownloadEx", Params({{"requestID", id}})).asBool());
    EXPECT_EQ(client->closes, 1) << "never closed twice";
}

// A folder that fills while the body comes, or whose file fails at its close (the last buffered
// bytes): the download fails as a broken transfer does, and no file is left that looks whole.
TEST_F(HttpDownloadTest, ADownloadIntoAFolderThatFillsFailsAndLeavesNoFile) {
    struct Case {
        const char* name;
        int64_t room;
        bool failClose;
    };
    // With no room the first piece, "0123", is refused. With room for 6 bytes it fits, and
    // "456789" finds 2 bytes left. With 1 << 20 bytes both pieces fit and the close is what fails.
    const Case cases[] = {
        {"refused block", 0, false}, {"short block", 6, false}, {"failed close", 1 << 20, true}};
    disk_.Bind(*files_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        disk_.Empty();
        disk_.roomBytes = c.room;
        disk_.failClose = c.failClose;
        // The rows share one fixture, so the events of the row before have to go for the count of
        // one below to hold.
        ClearTexts();
        const unsigned int id = Remote("/mnt/sd/f.dav", "f");
        ASSERT_GT(id, 0u);
        FakeHttpClient* client = clients_.Last();
        const int first = client->Deliver(Head(10) + "0123");
        // A client whose sink refused a piece sends no more of them.
        if (first > 0) {
            client->Deliver("456789");
        }
        // In the failed close row the client reports full success, so the failure can come from
        // nothing but the file.
        client->Report(c.failClose ? 100 : -1, c.failClose ? 0 : 13);
        Pump();
        EXPECT_EQ(Progress(id), -1);
        EXPECT_EQ(Sent("DownLoadError").size(), 1u);
        EXPECT_FALSE(fs::exists(folder_ / "f.dav"));
        ExpectClosedOnce(client);
    }
}

// The multi-format packager's refused block (the play library keeps answering failure).
TEST_F(HttpDownloadTest, ABlockThePackagerRefusesFailsTheDownload) {
    storage_["PlaybackRecord"] = folder_.string();
    auto inject = Sim<ReelcastSim::InjectFailureFn>("REEL_Sim_InjectFailure");
    ASSERT_NE(inject, nullptr);
    // A dav source saved as mp4 goes through a packager, so the body reaches the play library and
    // is not written as it comes.
    const unsigned int id = cgi_->DownloadOneVideoFileByCGI(kDevice, "/mnt/sd/f.dav", "m", "mp4");
    ASSERT_GT(id, 0u);
    // Injected many times over, because the case is a library that goes on refusing and not one
    // that fails once and recovers.
    for (int attempt = 0; attempt < 20; ++attempt) {
        inject("REEL_InputData", ReelcastApi::kErrorInjected);
    }
    const std::vector<uint8_t> frame = RecordingTesting::StreamFrame(1);
    const std::string body(frame.begin(), frame.end());
    EXPECT_EQ(clients_.Last()->Deliver(Head(static_cast<int>(body.size())) + body), -1);
    clients_.Last()->Report(-1, 13);
    Pump();
    EXPECT_EQ(Progress(id), -1);
    EXPECT_EQ(Sent("DownLoadError").size(), 1u);
    EXPECT_FALSE(fs::exists(folder_ / "m.mp4"));
}

TEST_F(HttpDownloadTest, AReplyWithoutALengthFails) {
    const unsigned int id = Remote("/mnt/sd/f.dav", "f");
    FakeHttpClient* client = clients_.Last();
    // Refused as soon as the header ends, in spite of the status 200: without a length nobody
    // could tell a whole body from a cut one.
    EXPECT_EQ(client->Deliver("HTTP/1.0 200 OK\r\nServer: x\r\n\r\nbody"), -1);
    client->Report(-1, 13);
    Pump();
    EXPECT_EQ(Progress(id), -1);
    EXPECT_EQ(Sent("DownLoadError").size(), 1u);
}

TEST_F(HttpDownloadTest, WithoutTheBackupRightNothingStarts) {
    // With no rights at all, each entry point has to answer 0 by itself, and the client count
    // afterwards shows that none got as far as a connection.
    fakes_.rights.clear();
    storage_["PlaybackRecord"] = folder_.string();
    EXPECT_EQ(cgi_->DownloadOneVideoFileByCGI(kDevice, "/a.dav", "a", "dav"), 0u);
    EXPECT_EQ(cgi_->DownloadOnePictureFileByCGI(kDevice, "/a.jpg", "a", "jpg"), 0u);
    EXPECT_EQ(Remote("/a.dav"), 0u);
    EXPECT_EQ(cgi_->DownloadOneVideoFileByCGIKms(kDevice, "/a.dav", "a", "dav"), 0u);
    EXPECT_EQ(cgi_->DownloadByFileEx(R"({"FilePath": "/a.dav"})", folder_.c_str(), "a", "dav"), 0u);
    EXPECT_EQ(clients_.Count(), 0u);
    fakes_.rights.insert("AuthBackup");
    EXPECT_GT(Remote("/a.dav"), 0u) << "either right will do";
}

// A "Camera" product is polled every 1100 ms; its folder needs no drive letter.
TEST_F(HttpDownloadTest, TheCameraPollReportsCompletionOnceAndEnds) {
    // Set before the download starts, because the product decides whether a poll timer is made and
    // how often it fires.
    productField_ = "Camera";
    const unsigned int id = Remote("/mnt/sd/f.dav", "f");
    ASSERT_GT(id, 0u);
    // Looks the timer up by its interval; 0 means that none was set.
    const uint64_t poll = timers_.Of(1100);
    ASSERT_NE(poll, 0u);
    FakeHttpClient* client = clients_.Last();
    // The poll answers 1 to go on and -1 to end. Before the first byte it goes on without telling
    // the page anything.
    EXPECT_EQ(timers_.Fire(poll), 1);
    EXPECT_TRUE(Sent("DownloadPos").empty()) << "not started";
    client->Deliver(Head(5) + "01");
    EXPECT_EQ(timers_.Fire(poll), 1);
    client->Deliver("234");
    // No Report() comes before this: the poll finds the download complete from the bytes received,
    // 5 of 5.
    EXPECT_EQ(timers_.Fire(poll), 1);
    const auto positions = Sent("DownloadPos");
    ASSERT_EQ(positions.size(), 2u);
    // The event counts in percent, 2 of 5 bytes being 40, while the progress answer counts in
    // thousandths.
    EXPECT_EQ(positions[0]["percent"], 40);
    EXPECT_EQ(positions[1]["percent"], 100);
    EXPECT_EQ(positions[1]["speed"], 0);
    EXPECT_EQ(positions[1]["id"].asUInt(), id);
    EXPECT_EQ(timers_.Fire(poll), -1) << "no download left: the poll ends";
    EXPECT_EQ(ReadFileText(folder_ / "f.dav"), "01234");
}

TEST_F(HttpDownloadTest, APollBeyondTheAnnouncedLengthReportsAnInvalidProgress) {
    productField_ = "ZORA";
    const unsigned int id = Remote("/mnt/sd/f.dav", "f");
    // No Report() follows, so the poll is the first to see that 7 bytes came for an announced 4.
    clients_.Last()->Deliver(Head(4) + "0123456");
    EXPECT_EQ(timers_.Fire(timers_.Of(1100)), 1);
    const auto errors = Sent("DownLoadError");
    ASSERT_EQ(errors.size(), 1u);
    // Unlike the downloader's own failure event, which has no params, the poll's event names the
    // type and the request.
    EXPECT_EQ(errors[0]["type"], -1);
    EXPECT_EQ(errors[0]["id"].asUInt(), id);
    ASSERT_EQ(Sent("DownloadPos").size(), 1u);
    // The position is still sent and is not capped: 7 * 100 / 4 = 175.
    EXPECT_EQ(Sent("DownloadPos")[0]["percent"], 175);
}

TEST_F(HttpDownloadTest, StopsByIdAndByDevice) {
    const unsigned int first = Remote("/mnt/sd/1.dav", "one");
    const unsigned int second = Remote("/mnt/sd/2.dav", "two");
    // IDs grow from one download to the next.
    ASSERT_GT(second, first);
    EXPECT_TRUE(Call("StopDownloadEx", Params({{"requestID", first}})).asBool());
    // The first stop removed the request, so the same ID is now unknown.
    EXPECT_FALSE(Call("StopDownloadEx", Params({{"requestID", first}})).asBool());
    ExpectClosedOnce(clients_.made[0].get());
    EXPECT_FALSE(fs::exists(folder_ / "one.dav")) << "stopped before anything arrived";
    // A signal for device 8 must leave the download of device 7 alone.
    disconnect_.Emit(kDevice + 1);
    EXPECT_EQ(Progress(second), 0) << "another device";
    disconnect_.Emit(kDevice);
    EXPECT_EQ(Progress(second), -1);
    ExpectClosedOnce(clients_.made[1].get());
    // The disconnect already ended and removed it, so there is nothing left to stop.
    EXPECT_FALSE(Call("StopDownload", Params({{"requestID", second}})).asBool());
}

// What arrived before a stop: "StopDownload" and the page's close keep it as "<name>.part", while
// "StopDownloadEx" and a failure delete it.
TEST_F(HttpDownloadTest, AStopKeepsThePartAndStopDownloadExDeletesIt) {
    struct Case {
        const char* name;
        std::function<void(unsigned int)> stop;
        bool kept;
    };
    // The name of a row is also the file prefix, so a part kept by one row cannot be mistaken for
    // that of the next.
    const Case cases[] = {
        {"StopDownload",
         [&](unsigned int id) {
             Call("StopDownload", Params({{"requestID", id}}));
         },
         true},
        {"the page's close", [&](unsigned int) { remoteComExit_.Emit(); }, true},
        {"StopDownloadEx",
         [&](unsigned int id) {
             Call("StopDownloadEx", Params({{"requestID", id}}));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned int id = Remote("/mnt/sd/f.dav", c.name);
        ASSERT_GT(id, 0u);
        clients_.Last()->Deliver(Head(10) + "0123");
        // Makes sure that 4 bytes were taken before the cut; a stop with nothing received leaves
        // no file to judge.
        EXPECT_EQ(Progress(id), 400);
        c.stop(id);
        EXPECT_EQ(Progress(id), -1);
        EXPECT_EQ(fs::exists(folder_ / (std::string(c.name) + ".dav.part")), c.kept);
        EXPECT_FALSE(fs::exists(folder_ / (std::string(c.name) + ".dav")));
    }
}

TEST_F(HttpDownloadTest, DownloadsByFileInfoOfTheLatestLogin) {
    // Chosen before the first call, since it sets the poll interval checked at the end.
    productType_ = "XVR";
    const std::string folder = folder_.string();
    // An empty path stands for the test's folder, so that a row names a path only when the path is
    // what it tests.
    const auto byFileEx = [&](const char* info, const std::string& path = "") {
        return Call("DownloadByFileEx", Params({{"fileInfo", info},
                                                {"path", path.empty() ? folder : path},
                                                {"saveName", "ex"},
                                                {"format", "dav"}}))
            .asUInt();
    };
    // Text that is no JSON, a FilePath that is no string and a path of 301 characters each give 0
    // and start nothing.
    EXPECT_EQ(byFileEx("{FilePath"), 0u);
    EXPECT_EQ(byFileEx(R"({"FilePath": 3})"), 0u);
    EXPECT_EQ(byFileEx(R"({"FilePath": "/a.dav"})", "/" + std::string(300, 'p')), 0u);
    // A login of 0 means that no device is logged in, so the same file info that works below has
    // no device to go to.
    fakes_.lastLogin = 0;
    EXPECT_EQ(byFileEx(R"({"FilePath": "/a.dav"})"), 0u);
    fakes_.lastLogin = 3;
    const unsigned int id = byFileEx(R"({"FilePath": "/mnt/sd/a.dav"})");
    ASSERT_GT(id, 0u);
    EXPECT_NE(timers_.Of(100), 0u) << "an XVR product is polled every 100 ms";
    EXPECT_EQ(
        clients_.Last()->PullRequest().rfind("GET /Onvif/device_service/LoadFile?filename=/mnt/sd/a.dav ", 0),
        0u);
}

// --- link downloads ---

TEST_F(HttpDownloadTest, ALinkServerIsVerifiedUnlessItIsALoggedInDevice) {
    struct Case {
        const char* link;
        Partsdeck::IHttpClient::SocketType type;
        const char* host;
        int port;
        const char* hostHeader;
    };
    const Case cases[] = {
        {"https://h.example/f.bin", Partsdeck::IHttpClient::VerifiedTls, "h.example", 443, "h.example"},
        {"https://127.0.0.1:8443/f.bin", Partsdeck::IHttpClient::VerifiedTls, "127.0.0.1", 8443,
         "127.0.0.1:8443"},
        {"https://10.1.0.5/f.bin", Partsdeck::IHttpClient::Tls, "10.1.0.5", 443, "10.1.0.5"},
        {"https://10.1.0.5:4443/f.bin", Partsdeck::IHttpClient::Tls, "10.1.0.5", 4443, "10.1.0.5:4443"},
    };
    for (const Case& c : cases) {
        const std::string target = (folder_ / "verified.bin").string();
        const unsigned int id =
            links_->DownloadByLink(c.link, FoundationTesting::PageArgument<Foundation::WritePath>(target));
        ASSERT_GT(id, 0u) << c.link;
        FakeHttpClient* client = LinkClient();
        EXPECT_EQ(client->type, c.type) << c.link;
        EXPECT_EQ(client->host, c.host) << c.link;
        EXPECT_EQ(client->port, c.port) << c.link;
        EXPECT_NE(client->PullRequest().find(std::string("Host: ") + c.hostHeader + "\r\n"),
                  std::string::npos)
            << c.link;
        // Each row asks for the same target, so the download is stopped before the next one
        // starts.
        EXPECT_TRUE(links_->StopDownloadByLink(id));
    }
    // A port has to be a number from 1 to 65535: 0, 99999 and a letter are refused.
    for (const char* link :
         {"https://h.example:0/f.bin", "https://h.example:99999/f.bin", "https://h.example:x/f.bin"}) {
        EXPECT_EQ(links_->DownloadByLink(link, FoundationTesting::PageArgument<Foundation::WritePath>(
                                                   (folder_ / "bad.bin").string())),
                  0u)
            << link;
    }
}

TEST_F(HttpDownloadTest, ALinkWhoseServerCannotBeReachedOrVerifiedFailsWithItsEvent) {
    // Set before the download, because a fake client takes this answer over at the moment it is
    // made.
    clients_.connectResult = false;
    const std::string target = (folder_ / "refused.bin").string();
    const unsigned int id = links_->DownloadByLink(
        "https://127.0.0.1:8443/f.bin", FoundationTesting::PageArgument<Foundation::WritePath>(target));
    ASSERT_GT(id, 0u) << "the page is told through the request's end";
    // The failure comes from the connect thread at a moment the test does not know, so it polls
    // where a single Pump() could be too early.
    const auto results = LinkResults();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]["success"], false);
    EXPECT_EQ(Progress(id), -1);
    EXPECT_FALSE(std::filesystem::exists(target)) << "no file is left";
}

// The connect, with its name lookup, is no wait of the component thread: the page has its request
// ID while the connect still waits, and a stop ends the connect and leaves no file.
TEST_F(HttpDownloadTest, ALinkAnswersWhileItsConnectWaits) {
    clients_.holdConnects = true;
    const fs::path target = folder_ / "slow.bin";
    const unsigned int id =
        links_->DownloadByLink("https://slow.example/f.bin",
                               FoundationTesting::PageArgument<Foundation::WritePath>(target.string()));
    ASSERT_GT(id, 0u);
    // The fake counts the connect before it starts to wait, so this returns while the connect is
    // still held.
    FakeHttpClient* client = LinkClient();
    EXPECT_EQ(Progress(id), 0);
    // Stopping closes the client. close() first marks it closed, then wakes the held connect,
    // which finds the mark and keeps its outcome to itself.
    EXPECT_TRUE(links_->StopDownloadByLink(id));
    EXPECT_EQ(client->closes, 1);
    // The stop did not wait for the connect: the close ended it, and nothing of it is told.
    EXPECT_TRUE(HostTesting::PollUntil([client] { return client->connectEnded.load(); }));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(fs::exists(target.string() + ".part"));
    // Run after the connect thread has ended, so that a task it might have queued would be seen in
    // the next check.
    Pump();
    EXPECT_TRUE(Sent("downloadLink").empty()) << "a stopped request tells nothing";
}

TEST_F(HttpDownloadTest, ALinkDownloadTakesTheNextFreeNameAndAsksPort443) {
    std::ofstream(folder_ / "a.bin") << "old";
    const std::string target = (folder_ / "a.bin").string();
    // Goes through the page's method call and not straight to links_, so the reading of "link" and
    // "fileName" is covered as well.
    const unsigned int id =
        Call("DownloadByLink", Params({{"link", "https://h.example/dir/f.bin"}, {"fileName", target}}))
            .asUInt();
    ASSERT_GT(id, 0u);
    FakeHttpClient* client = LinkClient();
    EXPECT_EQ(client->type, Partsdeck::IHttpClient::VerifiedTls) << "a server that is no logged-in device";
    EXPECT_EQ(client->host, "h.example");
    EXPECT_EQ(client->port, 443);
    EXPECT_TRUE(client->credentials.empty()) << "no credentials for a link";
    EXPECT_EQ(client->PullRequest(),
              "GET /dir/f.bin HTTP/1.0\r\nHost: h.example\r\nConnection: Keep-Alive\r\nUser-Agent: RIRODOZ "
              "1.0\r\n\r\n");
    EXPECT_EQ(Progress(id), 0);
    // The three announced bytes are there, so nothing is left to come and the answer is 0.
    EXPECT_EQ(client->Deliver(Head(3, "application/octet-stream") + "abc"), 0);
    client->Report(100, 0);
    Pump();
    const auto results = Sent("downloadLink");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]["success"], true);
    // "a.bin" was taken, so the number goes in before the extension and the old file keeps its
    // text.
    EXPECT_EQ(ReadFileText(folder_ / "a(1).bin"), "abc");
    EXPECT_EQ(ReadFileText(folder_ / "a.bin"), "old");
    EXPECT_EQ(Progress(id), 1000);
    ExpectClosedOnce(client);

    // Now "a.bin" and "a(1).bin" are both taken, which makes "a(2).bin" the name of this one.
    ASSERT_GT(links_->DownloadByLink("https://h.example/dir/f.bin",
                                     FoundationTesting::PageArgument<Foundation::WritePath>(target)),
              0u);
    EXPECT_TRUE(LinkClient()->connects == 1);
    // IDs follow one another without a gap, so the second request is id + 1.
    EXPECT_TRUE(links_->StopDownloadByLink(id + 1));
    EXPECT_FALSE(fs::exists(folder_ / "a(2).bin")) << "stopped with nothing written: no file";
}

TEST_F(HttpDownloadTest, ALinkIntoAFileOutsideThePageFoldersGetsNoIdAndAsksNothing) {
    // The name of this folder begins with the full text of the allowed one, so a check that merely
    // compared the beginning of the path would let it through.
    const fs::path outside = folder_.string() + "-outside";
    fs::create_directories(outside);
    // The second target starts inside the allowed folder and leaves it again through "..".
    for (const std::string& target : {(outside / "x.bin").string(), (folder_ / ".." / "x.bin").string()}) {
        EXPECT_EQ(links_->DownloadByLink("https://h.example/f.bin",
                                         FoundationTesting::PageArgument<Foundation::WritePath>(target)),
                  0u)
            << target;
        EXPECT_FALSE(fs::exists(target));
    }
    EXPECT_EQ(clients_.Count(), 0u);
    // It lies beside folder_ and not in it, so the test removes it itself.
    fs::remove_all(outside);
}

TEST_F(HttpDownloadTest, ALinkThatCannotBeAskedForGetsNoId) {
    const std::string target = (folder_ / "x.bin").string();
    // In turn: a scheme other than https, no scheme, an empty host, a line break that would add a
    // header, and a blank in the host.
    for (const char* link : {"http://h.example/f.bin", "h.example/f.bin", "https:///f.bin",
                             "https://h.example/f.bin\r\nX-Injected: 1", "https://h x/f.bin"}) {
        EXPECT_EQ(
            links_->DownloadByLink(link, FoundationTesting::PageArgument<Foundation::WritePath>(target)), 0u)
            << link;
    }
    EXPECT_EQ(clients_.Count(), 0u);
    EXPECT_FALSE(fs::exists(target));
    // From here the link itself is fine and the factory gives no client, which happens later in
    // the start and so has a file to take back.
    clients_.refuse = true;
    EXPECT_EQ(links_->DownloadByLink("https://h.example/f.bin",
                                     FoundationTesting::PageArgument<Foundation::WritePath>(target)),
              0u);
    EXPECT_FALSE(fs::exists(target)) << "no client: the file goes again";
    EXPECT_FALSE(links_->StopDownloadByLink(55));
    // A refused start is told by the ID of 0 alone, without an event.
    EXPECT_TRUE(Sent("downloadLink").empty());
}

TEST_F(HttpDownloadTest, ALinkReplyThatIsNotTheFileFailsAndLeavesNothing) {
    const std::string target = (folder_ / "x.bin").string();
    const unsigned int page = links_->DownloadByLink(
        "https://h.example", FoundationTesting::PageArgument<Foundation::WritePath>(target));
    ASSERT_GT(page, 0u);
    FakeHttpClient* client = LinkClient();
    EXPECT_EQ(client->PullRequest().substr(0, 16), "GET / HTTP/1.0\r\n")
        << "a link without a path asks for /";
    // The body is complete, 6 of 6 bytes, so the sink is content. The request fails at its end
    // because a web page came in place of a file.
    EXPECT_EQ(client->Deliver(Head(6, "text/html") + "<html>"), 0);
    client->Report(100, 0);
    Pump();

    const unsigned int longer = links_->DownloadByLink(
        "https://h.example/f.bin", FoundationTesting::PageArgument<Foundation::WritePath>(target));
    FakeHttpClient* second = LinkClient();
    // 6 bytes for an announced 2, into the same target, which the first failure has to have left
    // free.
    EXPECT_LT(second->Deliver(Head(2, "application/octet-stream") + "abcdef"), 0);
    second->Report(-1, 13);
    Pump();
    const auto results = Sent("downloadLink");
    ASSERT_EQ(results.size(), 2u) << "one result each, no success before a failure";
    EXPECT_EQ(results[0]["success"], false);
    EXPECT_EQ(results[1]["success"], false);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(Progress(page), -1);
    EXPECT_EQ(Progress(longer), -1);
    ExpectClosedOnce(client);
    ExpectClosedOnce(second);
}

// A full folder under a link download: a piece written short, or a close that loses the last
// bytes, ends the request with "downloadLink" false, no file and a progress of -1.
TEST_F(HttpDownloadTest, ALinkDownloadIntoAFullFolderFailsAndLeavesNoFile) {
    struct Case {
        const char* name;
        int64_t room;
        bool failClose;
        bool progressFirst;  // the page asks for the progress before the client reports
    };
    // Room for 2 bytes cuts "abc" short while it is written. In the other rows it fits and the
    // close fails: once when the client reports its end, and once when the page's question for the
    // progress comes first.
    const Case cases[] = {{"short piece", 2, false, false},
                          {"failed close", 1 << 20, true, false},
                          {"failed close seen by the progress", 1 << 20, true, true}};
    disk_.Bind(*files_);
    const std::string target = (folder_ / "l.bin").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        disk_.Empty();
        disk_.roomBytes = c.room;
        disk_.failClose = c.failClose;
        ClearTexts();
        const unsigned int id = links_->DownloadByLink(
            "https://h.example/f.bin", FoundationTesting::PageArgument<Foundation::WritePath>(target));
        ASSERT_GT(id, 0u);
        FakeHttpClient* client = LinkClient();
        const int answer = client->Deliver(Head(3, "application/octet-stream") + "abc");
        EXPECT_EQ(answer, c.room < 3 ? -1 : 0);
        if (c.progressFirst) {
            // Neither Report() nor Pump() runs on this path, so asking alone has to close the
            // file, notice the failure and send the event.
            EXPECT_EQ(Progress(id), -1);
        } else {
            client->Report(answer < 0 ? -1 : 100, answer < 0 ? 13 : 0);
            Pump();
            EXPECT_EQ(Progress(id), -1);
        }
        const auto results = Sent("downloadLink");
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0]["success"], false);
        EXPECT_FALSE(fs::exists(target));
        ExpectClosedOnce(client);
    }
}

// A link download is written as "<name>.part" and takes its name only when whole. A cut that is no
// user's choice (the page's close, the component's end at the launcher's stop) keeps only the part;
// the user's stop deletes it. No row leaves a file under the name asked for.
TEST_F(HttpDownloadTest, ALinkDownloadKeepsItsNameForTheWholeFile) {
    struct Case {
        const char* name;
        std::function<void(unsigned int)> cut;
        bool partKept;
    };
    // The launcher's stop destroys the link control, so a row placed after it would have nothing
    // to call.
    const Case cases[] = {
        {"the page's close", [&](unsigned int) { localExit_.Emit(); }, true},
        {"StopDownloadByLink", [&](unsigned int id) { EXPECT_TRUE(links_->StopDownloadByLink(id)); }, false},
        {"the launcher's stop", [&](unsigned int) { links_.reset(); }, true},  // the last row
    };
    const fs::path whole = folder_ / "whole.bin";
    ASSERT_GT(links_->DownloadByLink("https://h.example/f.bin",
                                     FoundationTesting::PageArgument<Foundation::WritePath>(whole.string())),
              0u);
    // A whole download first, for comparison: it ends under its own name and leaves no part
    // behind.
    EXPECT_EQ(LinkClient()->Deliver(Head(3, "application/octet-stream") + "abc"), 0);
    clients_.Last()->Report(100, 0);
    ASSERT_EQ(LinkResults().size(), 1u);
    EXPECT_EQ(ReadFileText(whole), "abc");
    EXPECT_FALSE(fs::exists(whole.string() + ".part"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = folder_ / (std::string(c.name) + ".bin");
        const unsigned int id =
            links_->DownloadByLink("https://h.example/f.bin",
                                   FoundationTesting::PageArgument<Foundation::WritePath>(target.string()));
        ASSERT_GT(id, 0u);
        FakeHttpClient* client = LinkClient();
        // 10 of 100 bytes, so the sink still wants more and the cut falls in the middle of the
        // body.
        EXPECT_GT(client->Deliver(Head(100, "application/octet-stream") + "0123456789"), 0);
        EXPECT_TRUE(fs::exists(target.string() + ".part"));
        EXPECT_FALSE(fs::exists(target));
        c.cut(id);
        EXPECT_FALSE(fs::exists(target));
        EXPECT_EQ(fs::exists(target.string() + ".part"), c.partKept);
        if (c.partKept) {
            // The text is compared because bytes still held in a buffer at the cut would be
            // missing here.
            EXPECT_EQ(ReadFileText(target.string() + ".part"), "0123456789") << "what arrived is on disk";
        }
        // Can be asked even after the control is gone, since the fake belongs to clients_.
        EXPECT_EQ(client->closes, 1);
    }
}

// A name whose part is left from a cut download is not free: the next download takes "name(1)", so
// that a later rename cannot put two downloads under one name.
TEST_F(HttpDownloadTest, ALinkDownloadSkipsANameWhosePartIsLeft) {
    // "p.bin" itself does not exist; its part alone makes the name taken.
    std::ofstream(folder_ / "p.bin.part") << "cut";
    EXPECT_EQ(Avcore::CLinkRequest::UniqueName((folder_ / "p.bin").string(), files_.get()),
              (folder_ / "p(1).bin").string());
    // Now two names are taken for different reasons, "p.bin" by its part and "p(1).bin" by a
    // finished file, and both have to be skipped.
    std::ofstream(folder_ / "p(1).bin") << "old";
    EXPECT_EQ(Avcore::CLinkRequest::UniqueName((folder_ / "p.bin").string(), files_.get()),
              (folder_ / "p(2).bin").string());
}

// Lengths past 32 bits are read whole: a link that announces 4294967301 bytes and sends 5 is cut
// short, not a whole file of 5 bytes.
TEST_F(HttpDownloadTest, ALinkLengthPast32BitsIsNotTakenForASmallOne) {
    const fs::path target = folder_ / "big.bin";
    const unsigned int id = links_->DownloadByLink(
        "https://h.example/f.bin", FoundationTesting::PageArgument<Foundation::WritePath>(target.string()));
    ASSERT_GT(id, 0u);
    FakeHttpClient* client = LinkClient();
    // 4294967301 is 2^32 + 5, which cut to 32 bits is 5, just the length of "hello". The remaining
    // 2^32 bytes do not fit the sink's int answer, so the test asks no more than that it is above
    // 0.
    EXPECT_GT(client->Deliver(Head(4294967301LL, "application/octet-stream") + "hello"), 0);
    // 5 * 1000 / 4294967301 rounds down to 0; a length cut to 5 would give 1000.
    EXPECT_EQ(Progress(id), 0) << "5 of 4294967301 bytes";
    client->Report(-1, 13);
    const auto results = LinkResults();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]["success"], false);
    EXPECT_EQ(Progress(id), -1);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(fs::exists(target.string() + ".part"));
}

// A 3 GB body counts past 2^31 in its progress and completes. The file takes the pieces as a sparse
// file does, without the disk holding them.
TEST_F(HttpDownloadTest, ALinkBodyOf3GBCountsPast2To31) {
    // Moves the file position on by the size of the piece and answers as if it had been written.
    // The content is not there afterwards, so the test checks that the file exists and does not
    // read it.
    struct SparseWrites {
        int WriteFile(FILE* file, const void*, int size, int count) {
            return fseeko(file, static_cast<off_t>(size) * count, SEEK_CUR) == 0 ? count : 0;
        }
    } sparse;
    // sparse is a local bound by its address, so the writes have to be over when the test returns;
    // the complete body sees to that.
    files_->WriteFile.bind(&sparse, &SparseWrites::WriteFile);
    const fs::path target = folder_ / "sparse.bin";
    const unsigned int id = links_->DownloadByLink(
        "https://h.example/f.bin", FoundationTesting::PageArgument<Foundation::WritePath>(target.string()));
    ASSERT_GT(id, 0u);
    FakeHttpClient* client = LinkClient();
    constexpr int64_t kTotal = 3000000000LL;
    constexpr int kPiece = 6000000;  // a whole number of pieces to 3/4 and to the end
    // The header alone leaves 3000000000 bytes to come, more than an int holds, and the answer
    // must still be positive and not wrap below 0.
    EXPECT_GT(client->Deliver(Head(kTotal, "application/octet-stream")), 0);
    const std::string piece(kPiece, 'x');
    int64_t sent = 0;
    // Stops at 2250000000 bytes after 375 pieces, which is past 2^31 = 2147483648, so a 32-bit
    // count would have turned negative by the time the progress is asked.
    for (; sent < kTotal * 3 / 4; sent += kPiece) {
        ASSERT_GT(client->Deliver(piece), 0) << sent;
    }
    EXPECT_GT(sent, int64_t{1} << 31);
    EXPECT_EQ(Progress(id), 750);
    // Starts at 1 so that the check for 0 can pass only on the sink's own answer to the last of
    // the 125 remaining pieces.
    int answer = 1;
    for (; sent < kTotal; sent += kPiece) {
        answer = client->Deliver(piece);
    }
    EXPECT_EQ(answer, 0) << "the whole body";
    // No Report() was made: the question finds the body whole, completes the request and gives the
    // file its final name.
    EXPECT_EQ(Progress(id), 1000);
    EXPECT_TRUE(fs::exists(target));
    EXPECT_FALSE(fs::exists(target.string() + ".part"));
}

}  // namespace
