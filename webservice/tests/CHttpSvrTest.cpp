// The server on the real reactor: accepting, sessions, WebSocket and picture requests, limits.
#include <gtest/gtest.h>

#include <json/json.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "infra/net/CNetThread.h"
#include "webservice/CServiceConfig.h"
#include "webservice/IPluginBinder.h"
#include "webservice/ServerControl.h"
#include "webservice/tests/TestClient.h"

namespace HttpServer {
namespace {

using namespace std::chrono_literals;

// A plugin that answers every request at once, on the calling thread, with {"id", "result"}.
class EchoPlugin final : public IPlugin {
  public:
    explicit EchoPlugin(const PluginCallbacks& callbacks) : callbacks_(callbacks) {}
    int PostMessage(int isBinary, const char* text, int* length) override {
        Json::Value request;
        Json::Reader reader;
        if (isBinary != 0 || !reader.parse(text, request)) {
            return 0;
        }
        Json::Value reply;
        reply["id"] = request["id"];
        reply["result"] = "echo:" + request["method"].asString();
        const std::string textReply = Json::FastWriter().write(reply);
        int replyLength = static_cast<int>(textReply.size());
        callbacks_.send(0, textReply.c_str(), &replyLength);
        return 0;
    }

  private:
    PluginCallbacks callbacks_;
};

class CountingBinder final : public IPluginBinder {
  public:
    IPlugin* bind(const PluginCallbacks& callbacks) override {
        ++binds;
        return new EchoPlugin(callbacks);
    }
    void unbind(IPlugin* plugin) override {
        ++unbinds;
        delete plugin;
    }
    std::atomic<int> binds{0};
    std::atomic<int> unbinds{0};
};

template <class Predicate>
bool Eventually(Predicate predicate, std::chrono::milliseconds limit = 3000ms) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (predicate()) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return predicate();
}

class CHttpSvrTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { General::NetFramework::CNetThread::CreateThreadPool(4, false); }
    static void TearDownTestSuite() { General::NetFramework::CNetThread::DestroyThreadPool(); }

    void SetUp() override {
        SetServiceConfig(config_);
        SetPluginBinder(&binder_);
        port_ = StartServerOnPort("127.0.0.1", 0, false);
        ASSERT_GT(port_, 0);
    }
    void TearDown() override {
        StopServerOnPort(port_);
        SetPluginBinder(nullptr);
        SetServiceConfig(CServiceConfig());
    }
    std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }

    std::unique_ptr<TestClient> OpenWebSocket() {
        auto client = std::make_unique<TestClient>(port_);
        auto head = client->Handshake(Host());
        EXPECT_TRUE(head && head->rfind("HTTP/1.1 101 Switching Protocols\r\n", 0) == 0);
        EXPECT_EQ(client->ReadMessage().value_or(""), "pushport connect ok");
        return client;
    }

    CServiceConfig config_;
    CountingBinder binder_;
    int port_ = 0;
};

TEST_F(CHttpSvrTest, HandshakeGreetingAndOneCall) {
    TestClient client(port_);
    auto head = client.Handshake(Host());
    ASSERT_TRUE(head);
    EXPECT_EQ(*head,
              "HTTP/1.1 101 Switching Protocols\r\nConnection: upgrade\r\n"
              "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\nUpgrade: websocket\r\n\r\n");
    auto greeting = client.ReadFrame();
    ASSERT_TRUE(greeting);
    EXPECT_EQ(greeting->first, 0x81);
    client.SendMessage(R"({"method":"GetVersion","params":{},"id":9})");
    auto reply = client.ReadMessage();
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, "{\"id\":9,\"result\":\"echo:GetVersion\"}\n");
    EXPECT_EQ(binder_.binds.load(), 1);
}

TEST_F(CHttpSvrTest, PingAndCloseFrames) {
    auto client = OpenWebSocket();
    client->SendFrame(kOpPing, {1, 2, 3});
    auto pong = client->ReadFrame();
    ASSERT_TRUE(pong);
    EXPECT_EQ(pong->first, 0x8A);
    EXPECT_EQ(pong->headerLength, 2u);
    EXPECT_TRUE(pong->payload.empty());
    client->SendFrame(kOpClose, {0x03, 0xE8});
    std::string rest;
    EXPECT_TRUE(client->WaitClosed(3000, &rest));
    EXPECT_TRUE(rest.empty());
    EXPECT_TRUE(Eventually([&] { return binder_.unbinds.load() == 1; }));
}

TEST_F(CHttpSvrTest, PeerCloseUnbindsThePlugin) {
    { auto client = OpenWebSocket(); }
    EXPECT_TRUE(Eventually([&] { return binder_.unbinds.load() == 1; }));
}

TEST_F(CHttpSvrTest, ForeignHostGetsForbidden) {
    for (const std::string& host :
         {std::string("evil.example:") + std::to_string(port_), std::string("127.0.0.1:1")}) {
        TestClient client(port_);
        auto head = client.Handshake(host);
        ASSERT_TRUE(head) << host;
        EXPECT_EQ(head->rfind("HTTP/1.1 403 Forbidden\r\n", 0), 0u) << host;
        EXPECT_TRUE(client.WaitClosed(3000)) << host;
    }
    EXPECT_EQ(binder_.binds.load(), 0);
}

TEST_F(CHttpSvrTest, OriginCheckedOnlyWhenOriginsAreListed) {
    CServiceConfig listed;
    listed.allowedOrigins = {"http://127.0.0.1:8000"};
    SetServiceConfig(listed);
    TestClient foreign(port_);
    auto refused = foreign.Handshake(Host(), "Origin: http://evil.example\r\n");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->rfind("HTTP/1.1 403", 0), 0u);
    TestClient allowed(port_);
    auto accepted = allowed.Handshake(Host(), "Origin: http://127.0.0.1:8000\r\n");
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->rfind("HTTP/1.1 101", 0), 0u);
}

TEST_F(CHttpSvrTest, OversizedFrameClosesTheSession) {
    CServiceConfig small;
    small.maxFrameBytes = 1000;
    SetServiceConfig(small);
    auto client = OpenWebSocket();
    client->SendFrame(kOpText, std::vector<uint8_t>(1001, 'A'));
    EXPECT_TRUE(client->WaitClosed(3000));
}

TEST_F(CHttpSvrTest, TwentyFirstSessionIsRefusedUntilOneEnds) {
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int i = 0; i < 20; ++i) {
        clients.push_back(OpenWebSocket());
    }
    TestClient refused(port_);
    std::string received;
    EXPECT_TRUE(refused.WaitClosed(3000, &received));
    EXPECT_TRUE(received.empty());
    clients.front().reset();
    ASSERT_TRUE(Eventually([&] { return binder_.unbinds.load() == 1; }));
    std::this_thread::sleep_for(100ms);
    auto again = OpenWebSocket();
    again->SendMessage(R"({"method":"M","params":{},"id":1})");
    EXPECT_TRUE(again->ReadMessage().has_value());
}

TEST_F(CHttpSvrTest, StopClosesEverySessionAndUnbindsEveryPlugin) {
    auto first = OpenWebSocket();
    auto second = OpenWebSocket();
    StopServerOnPort(port_);
    EXPECT_EQ(binder_.unbinds.load(), 2);
    EXPECT_TRUE(first->WaitClosed(3000));
    EXPECT_TRUE(second->WaitClosed(3000));
    EXPECT_TRUE(NoServerRuns());
}

TEST_F(CHttpSvrTest, SilentConnectionIsClosedAfterTenSeconds) {
    TestClient silent(port_);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(silent.WaitClosed(13000));
    const auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_GE(elapsed, 9500ms);
}

TEST_F(CHttpSvrTest, PictureRequestsFromTheRootFolder) {
    char pattern[] = "/tmp/http-svr-root-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path base = pattern;
    std::filesystem::create_directories(base / "root");
    std::filesystem::create_directories(base / "outside");
    std::ofstream(base / "root" / "a.jpg", std::ios::binary) << "JPEG-BYTES";
    std::ofstream(base / "outside" / "secret.jpg", std::ios::binary) << "SECRET";
    std::filesystem::create_symlink(base / "outside" / "secret.jpg", base / "root" / "link.jpg");
    EXPECT_EQ(SetServerRootPath(port_, (base / "root").c_str()), 1);
    const std::string outside = (base / "outside" / "secret.jpg").string();
    struct Case {
        std::string path;
        std::string status;
    };
    const std::string notFound = "HTTP/1.1 404 Resource Not Found";
    const Case cases[] = {
        {"/a.jpg", "HTTP/1.0 200 OK"},
        {"/a.png", "HTTP/1.1 501 Not Surport This Type"},
        {"/../outside/secret.jpg", notFound},
        {"/%2e%2e/outside/secret.jpg", notFound},
        {"/%2E%2e%2foutside/secret.jpg", notFound},
        {"/..%5coutside%5csecret.jpg", notFound},
        {"/%252e%252e/outside/secret.jpg", notFound},
        {"/a.jpg%00.jpg", notFound},
        {"/link.jpg", notFound},
        {"/" + outside, notFound},
    };
    for (const Case& c : cases) {
        TestClient client(port_);
        client.Send("GET " + c.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        auto head = client.ReadUntil("\r\n\r\n");
        ASSERT_TRUE(head) << c.path;
        EXPECT_EQ(head->rfind(c.status, 0), 0u) << c.path << ": " << *head;
        if (c.status == "HTTP/1.0 200 OK") {
            EXPECT_NE(head->find("Content-Type: image/jpeg\r\n"), std::string::npos);
            EXPECT_EQ(client.ReadUntil("BYTES").value_or(""), "JPEG-BYTES");
        }
    }
    std::filesystem::remove_all(base);
}

TEST(ServerControlTest, PortsAndFailures) {
    General::NetFramework::CNetThread::CreateThreadPool(4, false);
    const int port = StartServerOnPort("127.0.0.1", 0, false);
    ASSERT_GT(port, 0);
    EXPECT_EQ(StartServerOnPort("127.0.0.1", port, false), port);
    EXPECT_EQ(StartServerOnPort("127.0.0.1", port + 0, false), port);
    EXPECT_TRUE(StopServerOnPort(port + 1 == 65536 ? 1 : port + 1));
    EXPECT_EQ(SetServerRootPath(port + 1, "/tmp"), 0);
    EXPECT_FALSE(NoServerRuns());
    EXPECT_TRUE(StopServerOnPort(port));
    EXPECT_TRUE(NoServerRuns());
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof(address);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    EXPECT_EQ(StartServerOnPort("127.0.0.1", ntohs(address.sin_port), false), 0);
    ::close(listener);
    EXPECT_EQ(StartServerOnPort("127.0.0.1", 0, true), 0);
    EXPECT_TRUE(NoServerRuns());
    General::NetFramework::CNetThread::DestroyThreadPool();
}

}  // namespace
}  // namespace HttpServer
