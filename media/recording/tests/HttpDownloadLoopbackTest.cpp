// CGI downloads through the web service's real HTTP client against the tests' own HTTP server on
// loopback: a download completes, one behind a Digest challenge completes, and one whose server
// closes early ends as a failure without a file that looks complete.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "infra/net/CNetThread.h"
#include "interfaces/IHttpClientFactorySet.h"
#include "media/recording/CCGIDownloadRemoteRecordCtrl.h"
#include "media/recording/tests/DownloadHost.h"
#include "webservice/client/CHttpClientFactory.h"
#include "webservice/client/tests/DigestDevice.h"
#include "webservice/client/tests/LoopbackHttpServer.h"

namespace {

namespace fs = std::filesystem;
using HttpClientTesting::DigestDevice;
using HttpClientTesting::LoopbackHttpServer;
using HttpClientTesting::OkReply;
using HttpClientTesting::Reply;
using RecordingTesting::ReadFileText;

// Address, User, Password and Port below answer the same for whatever id they are given, so
// nothing in this fixture hangs on the value.
constexpr unsigned int kDevice = 4;

// A body of recorded bytes larger than one read of the client.
std::string RecordBody() {
    std::string body(300000, '\0');
    for (size_t i = 0; i < body.size(); ++i) {
        // The pattern repeats after 251 bytes, a prime, so it does not line up with buffer sizes
        // such as 1024 or 4096: a block lost, doubled or swapped on the way shows in the
        // comparison. Byte 36 is 252 % 251 = 1. Byte 0 is a zero, so code that took the body for a
        // C string would cut it there.
        body[i] = static_cast<char>(i * 7 % 251);
    }
    return body;
}

// Binds the real client factory and a device manager whose answers lead to 127.0.0.1. Each test
// starts its own server and hands the port to Download(), which the control then gets back through
// Port().
class HttpDownloadLoopbackTest : public DownloadTesting::DownloadHost {
  protected:
    // The pool spans the whole suite: it exists before the first fixture is set up and goes after
    // the last one is torn down.
    static void SetUpTestSuite() { General::NetFramework::CNetThread::CreateThreadPool(4, false); }
    static void TearDownTestSuite() { General::NetFramework::CNetThread::DestroyThreadPool(); }

    void SetUp() override {
        DownloadHost::SetUp();
        // The factory and the device answers are bound before the control exists and before
        // StartWithProtocol(), so neither can meet an empty set.
        auto clients = RegisterEmpty<Partsdeck::IHttpClientFactorySet>("");
        clients->createHttpClient.bind(&factory_, &HttpServer::CHttpClientFactory::createHttpClient);
        auto devices = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
        devices->GetDeviceAddress.bind(this, &HttpDownloadLoopbackTest::Address);
        devices->GetUserName.bind(this, &HttpDownloadLoopbackTest::User);
        devices->GetPassword.bind(this, &HttpDownloadLoopbackTest::Password);
        devices->GetDevicePort.bind(this, &HttpDownloadLoopbackTest::Port);
        cgi_ = std::make_unique<Avcore::CCGIDownloadRemoteRecordCtrl>(&context_);
        StartWithProtocol();
    }
    void TearDown() override {
        // The control was built on the base's context_, so it has to go before the base is torn
        // down.
        cgi_.reset();
        DownloadHost::TearDown();
    }

    unsigned int Download(int port, const std::string& prefix) {
        // Set before the call, because Port() reads it when the control asks for the device's
        // port.
        port_ = port;
        return cgi_->DownloadOneRemoteFileByCGI(kDevice, "/mnt/sd/2026-12-14/rec.dav", folder_.c_str(),
                                                prefix.c_str(), "dav");
    }
    // Asks as the page does until the answer is other than in progress.
    int ProgressUntilDone(unsigned int id) {
        // The limit turns a hang into a failed expectation: after 10 seconds the last progress,
        // 400 for example, is returned and matches neither 1000 nor -1.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int progress = 0;
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            Pump();
            progress = Progress(id);
        } while (progress != 1000 && progress != -1 && std::chrono::steady_clock::now() < end);
        return progress;
    }

    const char* Address(int) { return "127.0.0.1"; }
    std::string User(int) { return "admin"; }
    std::string Password(int) { return "secret"; }
    int Port(int) { return port_; }

    HttpServer::CHttpClientFactory factory_{nullptr};
    int port_ = 0;
    std::unique_ptr<Avcore::CCGIDownloadRemoteRecordCtrl> cgi_;
};

TEST_F(HttpDownloadLoopbackTest, ADownloadCompletes) {
    const std::string body = RecordBody();
    // The handler refers to body, which is declared first and so outlives the server.
    LoopbackHttpServer server([&](const std::string&) { return Reply{OkReply(body)}; });
    const unsigned int id = Download(server.port(), "plain");
    ASSERT_GT(id, 0u);
    EXPECT_EQ(ProgressUntilDone(id), 1000);
    EXPECT_EQ(ReadFileText(folder_ / "plain.dav"), body);
    ASSERT_EQ(server.requests().size(), 1u);
    // rfind with position 0 matches at the very start or not at all, so this pins the request line
    // and the Host header and leaves the later headers open.
    EXPECT_EQ(
        server.requests()[0].rfind("GET /Onvif/device_service/LoadFile?filename=/mnt/sd/2026-12-14/rec.dav "
                                   "HTTP/1.0\r\nHost: 127.0.0.1\r\n",
                                   0),
        0u);
    EXPECT_TRUE(Events("DownLoadError").empty());
}

TEST_F(HttpDownloadLoopbackTest, ADownloadBehindADigestChallengeCompletes) {
    const std::string body = RecordBody();
    DigestDevice device("secret", body);
    // std::ref makes the server call this very device and not a copy of it.
    LoopbackHttpServer server(std::ref(device));
    const unsigned int id = Download(server.port(), "digest");
    ASSERT_GT(id, 0u);
    EXPECT_EQ(ProgressUntilDone(id), 1000);
    EXPECT_EQ(ReadFileText(folder_ / "digest.dav"), body);
    const auto requests = server.requests();
    // The first request goes out without credentials and draws the challenge, the second repeats
    // it with the Digest answer; a third would mean that the answer was not accepted.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].find("Authorization:"), std::string::npos);
    EXPECT_NE(requests[1].find("Authorization: Digest username=\"admin\""), std::string::npos);
}

TEST_F(HttpDownloadLoopbackTest, AServerThatClosesEarlyFailsTheDownloadAndLeavesNoFile) {
    const std::string body = RecordBody();
    // The header announces 300000 bytes and 100000 follow, so the length alone tells the client
    // that the body is cut.
    LoopbackHttpServer server([&](const std::string&) {
        return Reply{"HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                     body.substr(0, body.size() / 3)};
    });
    const unsigned int id = Download(server.port(), "short");
    ASSERT_GT(id, 0u);
    EXPECT_EQ(ProgressUntilDone(id), -1);
    const auto errors = Events("DownLoadError");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0]["params"].isNull());
    EXPECT_FALSE(fs::exists(folder_ / "short.dav"));
    // The next one works.
    LoopbackHttpServer whole([&](const std::string&) { return Reply{OkReply(body)}; });
    // The same name again: a leftover of the failed download that blocked "short.dav" would show
    // here.
    const unsigned int next = Download(whole.port(), "short");
    EXPECT_EQ(ProgressUntilDone(next), 1000);
    EXPECT_EQ(ReadFileText(folder_ / "short.dav"), body);
}

}  // namespace
