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
#include <string_view>
#include <thread>

#include "infra/net/CNetThread.h"
#include "platform/RunFolder.h"
#include "webservice/CPayloadScrambler.h"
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
    // Replies from inside the call, through the callbacks given at bind. A binary message or text
    // that is not JSON gets no reply, so a client waiting for one would run into its time limit.
    int PostMessage(int isBinary, const char* text, int* length) override {
        Json::Value request;
        Json::Reader reader;
        if (isBinary != 0 || !reader.parse(text, request)) {
            return 0;
        }
        Json::Value reply;
        reply["id"] = request["id"];
        reply["result"] = "echo:" + request["method"].asString();
        // FastWriter sorts the keys and ends the text with a line feed, which is why the expected
        // replies in the tests end in \n.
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
    // Keeps a copy of each session's callbacks in the order of binding, so that a test can send
    // through a session without a request from its page.
    IPlugin* bind(const PluginCallbacks& callbacks) override {
        ++binds;
        std::lock_guard<std::mutex> lock(mutex);
        bound.push_back(callbacks);
        return new EchoPlugin(callbacks);
    }
    // Returns a copy made under the lock, because another session's bind may grow the vector at
    // the same time. An index that is not bound yet makes at() throw.
    PluginCallbacks Bound(size_t index) {
        std::lock_guard<std::mutex> lock(mutex);
        return bound.at(index);
    }
    std::mutex mutex;
    std::vector<PluginCallbacks> bound;
    // As the bus's DestroyPlugin does, waits until the component thread (here: whoever holds
    // componentThread) no longer sends through the plugin.
    void unbind(IPlugin* plugin) override {
        std::lock_guard<std::mutex> waitForComponentThread(componentThread);
        // Counted after the wait, so a test that sees the number rise knows that componentThread
        // was free by then.
        ++unbinds;
        delete plugin;
    }
    std::mutex componentThread;
    std::atomic<int> binds{0};
    std::atomic<int> unbinds{0};
};

// Polls every 10 ms until the limit, then asks once more, so a condition that came true during the
// last sleep still counts. The predicate runs at least once, even with a limit of 0.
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

// One reactor serves the whole suite, while each test gets its own server on a port chosen by the
// system. Members hold what the server is given, so they must outlive it: TearDown stops the
// server before the binder goes away.
class CHttpSvrTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { General::NetFramework::CNetThread::CreateThreadPool(4, false); }
    static void TearDownTestSuite() { General::NetFramework::CNetThread::DestroyThreadPool(); }

    void SetUp() override {
        // Settings and binder are in place before the server starts, so the first connection
        // already finds both.
        SetServiceConfig(config_);
        SetPluginBinder(&binder_);
        port_ = StartServerOnPort("127.0.0.1", 0, false);
        ASSERT_GT(port_, 0);
    }
    void TearDown() override {
        // The server stops first because ending its sessions calls unbind on binder_. A test that
        // has already stopped the port does no harm here, as a second stop also succeeds.
        StopServerOnPort(port_);
        SetPluginBinder(nullptr);
        // Puts the defaults back, so limits set by one test do not reach the next.
        SetServiceConfig(CServiceConfig());
    }
    std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }

    // Reads the greeting as well as the handshake reply, so the next message the caller reads is
    // the answer to its own request. The checks are EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    std::unique_ptr<TestClient> OpenWebSocket() {
        auto client = std::make_unique<TestClient>(port_);
        auto head = client->Handshake(Host());
        // rfind with position 0 can match only at the start of the text, so comparing it with 0 is
        // a prefix test; the tests below use it throughout.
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
    // The whole head is compared, so the order of the headers and the absence of others are
    // checked too. The accept value is the one RFC 6455 derives from its sample key.
    EXPECT_EQ(*head,
              "HTTP/1.1 101 Switching Protocols\r\nConnection: upgrade\r\n"
              "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\nUpgrade: websocket\r\n\r\n");
    auto greeting = client.ReadFrame();
    ASSERT_TRUE(greeting);
    // The first byte of a frame joins the final-fragment bit and the opcode: 0x80 + 0x1 is a whole
    // text message.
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
    // 0x8A is 0x80 + 0xA, an unfragmented pong, and it must carry the ping's payload back
    // unchanged.
    EXPECT_EQ(pong->first, 0x8A);
    // Two header bytes mean a short length held in the second byte and no mask, which would add
    // four more; a server must not mask its frames.
    EXPECT_EQ(pong->headerLength, 2u);
    EXPECT_EQ(pong->payload, std::string("\x01\x02\x03"));
    // A close payload starts with the code in network byte order: 0x03E8 is 3 * 256 + 232 = 1000.
    client->SendFrame(kOpClose, {0x03, 0xE8});
    std::string rest;
    EXPECT_TRUE(client->WaitClosed(3000, &rest));
    // The comparison covers everything read up to the end, so the echoed close frame must be the
    // only thing sent.
    EXPECT_EQ(rest, std::string("\x88\x02\x03\xE8", 4));
    // The client can see the connection end before the server has unbound the plugin on its own
    // thread, hence the polling.
    EXPECT_TRUE(Eventually([&] { return binder_.unbinds.load() == 1; }));
}

// The client is destroyed at the end of the inner block without the test sending a close frame, so
// the lost connection alone must lead to the unbind.
TEST_F(CHttpSvrTest, PeerCloseUnbindsThePlugin) {
    { auto client = OpenWebSocket(); }
    EXPECT_TRUE(Eventually([&] { return binder_.unbinds.load() == 1; }));
}

TEST_F(CHttpSvrTest, ForeignHostGetsForbidden) {
    // One case has a foreign name with the right port, the other the right address with a wrong
    // port: both halves of Host must match.
    for (const std::string& host :
         {std::string("evil.example:") + std::to_string(port_), std::string("127.0.0.1:1")}) {
        TestClient client(port_);
        auto head = client.Handshake(host);
        ASSERT_TRUE(head) << host;
        EXPECT_EQ(head->rfind("HTTP/1.1 403 Forbidden\r\n", 0), 0u) << host;
        EXPECT_TRUE(client.WaitClosed(3000)) << host;
    }
    // A refusal comes before any plugin is bound.
    EXPECT_EQ(binder_.binds.load(), 0);
}

TEST_F(CHttpSvrTest, ForeignOriginsAreRefusedUnlessListed) {
    struct Case {
        const char* origin;
        const char* status;
    };
    // With nothing listed, a public name is refused, while a private network address and localhost
    // pass. The origin's port need not be the server's own.
    const Case byDefault[] = {
        {"http://evil.example", "HTTP/1.1 403"},
        {"http://192.168.1.108", "HTTP/1.1 101"},
        {"http://localhost:8080", "HTTP/1.1 101"},
    };
    for (const Case& c : byDefault) {
        TestClient client(port_);
        auto head = client.Handshake(Host(), std::string("Origin: ") + c.origin + "\r\n");
        ASSERT_TRUE(head) << c.origin;
        EXPECT_EQ(head->rfind(c.status, 0), 0u) << c.origin;
    }
    CServiceConfig listed;
    // Takes effect for the next connection without a restart of the server, which has been running
    // since SetUp.
    listed.allowedOrigins = {"https://vms.example.net"};
    SetServiceConfig(listed);
    TestClient allowed(port_);
    auto accepted = allowed.Handshake(Host(), "Origin: https://vms.example.net\r\n");
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->rfind("HTTP/1.1 101", 0), 0u);
}

TEST_F(CHttpSvrTest, OversizedFrameClosesWith1009) {
    CServiceConfig small;
    // Set before the session opens; the frame below is 1001 bytes long, one more than allowed.
    small.maxFrameBytes = 1000;
    SetServiceConfig(small);
    auto client = OpenWebSocket();
    client->SendFrame(kOpText, std::vector<uint8_t>(1001, 'A'));
    std::string rest;
    EXPECT_TRUE(client->WaitClosed(3000, &rest));
    // 0x03F1 is 3 * 256 + 241 = 1009, the code for a message too big.
    EXPECT_EQ(rest, std::string("\x88\x02\x03\xF1", 4));
}

// The twenty-first session is told it is refused (503), and a picture connection is still served.
TEST_F(CHttpSvrTest, TwentyFirstSessionIsAnswered503UntilOneEnds) {
    // Twenty open sessions fill the limit, and holding the clients keeps their slots taken.
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int i = 0; i < 20; ++i) {
        clients.push_back(OpenWebSocket());
    }
    // The refusal is a plain HTTP reply before any switch to WebSocket, so the client can read the
    // reason as a status.
    TestClient refused(port_);
    const auto head = refused.Handshake(Host());
    ASSERT_TRUE(head.has_value());
    EXPECT_EQ(head->rfind("HTTP/1.1 503 ", 0), 0u) << *head;
    EXPECT_TRUE(refused.WaitClosed(3000));
    TestClient picture(port_);
    picture.Send("GET /none.jpg HTTP/1.1\r\nHost: " + Host() + "\r\n\r\n");
    const auto reply = picture.ReadUntil("\r\n\r\n");
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->rfind("HTTP/1.1 404 ", 0), 0u) << *reply;
    // Destroying one client should free exactly the slot the next page needs.
    clients.front().reset();
    ASSERT_TRUE(Eventually([&] { return binder_.unbinds.load() == 1; }));
    // The count rises inside unbind, when the server may still be ending that session, so the slot
    // gets a little more time to come free.
    std::this_thread::sleep_for(100ms);
    auto again = OpenWebSocket();
    again->SendMessage(R"({"method":"M","params":{},"id":1})");
    EXPECT_TRUE(again->ReadMessage().has_value());
}

TEST_F(CHttpSvrTest, StopClosesEverySessionAndUnbindsEveryPlugin) {
    auto first = OpenWebSocket();
    auto second = OpenWebSocket();
    StopServerOnPort(port_);
    // Read without polling: the stop must not return before both plugins are unbound, or the
    // binder could be destroyed while still in use.
    EXPECT_EQ(binder_.unbinds.load(), 2);
    EXPECT_TRUE(first->WaitClosed(3000));
    EXPECT_TRUE(second->WaitClosed(3000));
    EXPECT_TRUE(NoServerRuns());
}

TEST_F(CHttpSvrTest, SilentConnectionIsClosedAfterTheHeadTimeLimit) {
    CServiceConfig quick;
    quick.requestHeadTimeoutMs = 300;
    SetServiceConfig(quick);
    TestClient silent(port_);
    // The clock starts after the connection is made, so the measured time can come out a little
    // under the 300 ms limit; the check for 250 ms allows for that.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(silent.WaitClosed(3000));
    const auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_GE(elapsed, 250ms);
}

// The served folder has a sibling holding a file that must stay out of reach, and the cases try to
// get there by different spellings of the path.
TEST_F(CHttpSvrTest, PictureRequestsFromTheRootFolder) {
    const platform::RunFolder own("http-svr-root");
    const std::filesystem::path& base = own.Path();
    std::filesystem::create_directories(base / "root");
    std::filesystem::create_directories(base / "outside");
    std::ofstream(base / "root" / "a.jpg", std::ios::binary) << "JPEG-BYTES";
    std::ofstream(base / "outside" / "secret.jpg", std::ios::binary) << "SECRET";
    // The link's own path has no step upwards, so checking the text of the request is not enough:
    // where the file really lies has to count.
    std::filesystem::create_symlink(base / "outside" / "secret.jpg", base / "root" / "link.jpg");
    EXPECT_EQ(SetServerRootPath(port_, (base / "root").c_str()), 1);
    const std::string outside = (base / "outside" / "secret.jpg").string();
    struct Case {
        std::string path;
        std::string status;
    };
    const std::string notFound = "HTTP/1.1 404 Resource Not Found";
    // The picture type is judged before the file is looked for, so the absent a.png gives 501 and
    // not 404. %2e is a dot, %2f a slash and %5c a backslash; %252e decodes once to %2e and must
    // not be decoded again. %00 would end a C string early and turn the name into a.jpg. The last
    // case puts the outside file's full path behind a slash.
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
        client.Send("GET " + c.path + " HTTP/1.1\r\nHost: " + Host() + "\r\n\r\n");
        auto head = client.ReadUntil("\r\n\r\n");
        ASSERT_TRUE(head) << c.path;
        EXPECT_EQ(head->rfind(c.status, 0), 0u) << c.path << ": " << *head;
        if (c.status == "HTTP/1.0 200 OK") {
            EXPECT_NE(head->find("Content-Type: image/jpeg\r\n"), std::string::npos);
            // The head was already consumed, so this reads just the body, up to its closing
            // marker.
            EXPECT_EQ(client.ReadUntil("BYTES").value_or(""), "JPEG-BYTES");
        }
    }
}

TEST_F(CHttpSvrTest, AStuckPageNeitherStallsOthersNorGetsACutFrame) {
    CServiceConfig limited;
    // 262,144 bytes hold about 131 of the 2000-byte replies sent below, while 10,000 of them come
    // to 20 million bytes, so the limit is certain to be passed.
    limited.sessionQueueLimitBytes = 256 * 1024;
    limited.closeTimeoutMs = 30'000;  // the stuck page reads again well before, even under a sanitizer
    SetServiceConfig(limited);
    auto stuck = OpenWebSocket();
    auto other = OpenWebSocket();
    // Index 0 is the stuck page because it was opened first.
    const PluginCallbacks stuckSend = binder_.Bound(0);
    std::atomic<bool> flooding{true};
    std::atomic<long long> slowestUs{0};
    std::atomic<int> answered{0};
    // Calls through the other page one at a time during the flood and records the slowest round
    // trip, which would show if the stuck page held up the threads they share.
    std::thread caller([&] {
        for (int id = 1; flooding.load(); ++id) {
            const auto sent = std::chrono::steady_clock::now();
            other->SendMessage(R"({"method":"M","params":{},"id":)" + std::to_string(id) + "}");
            if (!other->ReadMessage(5000)) {
                break;
            }
            const auto us =
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - sent)
                    .count();
            // Load and store are separate steps, which is enough because no other thread writes
            // this value.
            slowestUs.store(std::max<long long>(slowestUs.load(), us));
            ++answered;
        }
    });
    // The component thread's side: 10,000 replies due to a page that reads nothing. No send waits
    // for the page (if one did, this loop would never end: the page reads only after it).
    const std::string reply(2000, 'r');
    {
        // While this lock is held, unbind waits. The stuck session's plugin therefore stays alive
        // during the loop even if the server gives the session up halfway.
        std::lock_guard<std::mutex> componentThread(binder_.componentThread);
        for (int i = 0; i < 10000; ++i) {
            int length = static_cast<int>(reply.size());
            stuckSend.send(0, reply.c_str(), &length);
        }
    }
    // Lets the other page go on for a while after the flood, so the time when the overfull session
    // is being closed is measured too.
    std::this_thread::sleep_for(200ms);
    flooding.store(false);
    // The thread uses other and the counters, so it must end before they are read.
    caller.join();
    EXPECT_GT(answered.load(), 0);
    EXPECT_LT(slowestUs.load(), 1'000'000) << "slowest answer to the other page";
    // The stuck page reads again: whole frames, then the close frame with 1008, then the end.
    int frames = 0;
    for (;;) {
        auto frame = stuck->ReadFrame(3000);
        ASSERT_TRUE(frame) << "after " << frames << " frames";
        if (frame->first == 0x88) {
            // 0x03F0 is 3 * 256 + 240 = 1008. It must come after whole frames, since a frame cut
            // short would swallow the close frame's bytes as its own payload.
            EXPECT_EQ(frame->payload, std::string("\x03\xF0", 2));
            break;
        }
        ASSERT_EQ(frame->first, 0x81);
        // ReadFrame hands over the payload as it was sent, so it has to be decoded before it can
        // be compared with the reply.
        const std::string text =
            CPayloadScrambler(CServiceConfig::kDefaultScrambleKey)
                .Decode(reinterpret_cast<const uint8_t*>(frame->payload.data()), frame->payload.size());
        ASSERT_EQ(text, reply) << "frame " << frames;
        ++frames;
    }
    // Fewer than were sent: the rest was dropped, which shows that the limit was really reached.
    EXPECT_LT(frames, 10000);
    EXPECT_TRUE(stuck->WaitClosed(3000));
}

TEST_F(CHttpSvrTest, StalledHeadsAndHalfHandshakesAreClosedAndAPageGetsIn) {
    CServiceConfig quick;
    quick.requestHeadTimeoutMs = 400;
    SetServiceConfig(quick);
    // Forty connections in two states: twenty stop within the request line, and twenty send a
    // handshake that lacks just the empty line ending its head.
    std::vector<std::unique_ptr<TestClient>> stalled;
    for (int i = 0; i < 20; ++i) {
        stalled.push_back(std::make_unique<TestClient>(port_));
        stalled.back()->Send("GET /");
        stalled.push_back(std::make_unique<TestClient>(port_));
        stalled.back()->Send("GET / HTTP/1.1\r\nHost: " + Host() +
                             "\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n");
    }
    const auto started = std::chrono::steady_clock::now();
    bool connected = false;
    // Each try uses a new connection, since a refused one cannot be used again. A page counts as
    // connected only when the greeting has arrived as well as the 101.
    while (!connected && std::chrono::steady_clock::now() - started < 3000ms) {
        TestClient page(port_);
        auto head = page.Handshake(Host());
        connected = head && head->rfind("HTTP/1.1 101", 0) == 0 && page.ReadMessage().has_value();
    }
    EXPECT_TRUE(connected);
    for (auto& client : stalled) {
        EXPECT_TRUE(client->WaitClosed(3000));
    }
}

// Twenty is the number of sessions that fill the limit, so if a connection took a slot before its
// head was complete, the page below would get a 503.
TEST_F(CHttpSvrTest, TwentyStalledRequestHeadsTakeNoSessionSlot) {
    // The default head limit: the stalled connections stay for the whole test.
    std::vector<std::unique_ptr<TestClient>> stalled;
    for (int i = 0; i < 20; ++i) {
        stalled.push_back(std::make_unique<TestClient>(port_));
        stalled.back()->Send("GET /");
    }
    auto page = OpenWebSocket();
    page->SendMessage(R"({"method":"GetVersion","params":{},"id":1})");
    EXPECT_EQ(page->ReadMessage().value_or(""), "{\"id\":1,\"result\":\"echo:GetVersion\"}\n");
    // Still waiting for the rest of their heads: they were not closed to let the page in.
    EXPECT_FALSE(stalled.front()->WaitClosed(100));
    EXPECT_FALSE(stalled.back()->WaitClosed(100));
}

TEST_F(CHttpSvrTest, ThreeHundredStalledConnectionsThenAPage) {
    CServiceConfig limited;
    // Long enough for 300 connections to be made and the evictions seen before this limit starts
    // closing connections by itself.
    limited.requestHeadTimeoutMs = 6000;
    SetServiceConfig(limited);
    const size_t pendingLimit = limited.pendingConnectionLimit;
    std::vector<std::unique_ptr<TestClient>> stalled;
    for (int i = 0; i < 300; ++i) {
        stalled.push_back(std::make_unique<TestClient>(port_));
        ASSERT_TRUE(stalled.back()->connected());
        stalled.back()->Send("GET /");
    }
    const auto allConnected = std::chrono::steady_clock::now();
    // The page is the newest pending connection: the oldest one makes room for it.
    auto page = OpenWebSocket();
    page->SendMessage(R"({"method":"GetVersion","params":{},"id":2})");
    EXPECT_TRUE(page->ReadMessage().has_value());
    // The page counts as pending until its head is complete, hence the + 1. With a limit of 256,
    // for example, 300 + 1 - 256 = 45 connections must go, the ones at index 0 to 44.
    const size_t evicted = stalled.size() + 1 - pendingLimit;
    for (size_t i = 0; i < evicted; ++i) {
        EXPECT_TRUE(stalled[i]->WaitClosed(3000)) << "pending connection " << i;
    }
    // Proves that the closings seen so far came from the eviction: the 6000 ms head limit cannot
    // have run out yet for the newest connections.
    ASSERT_LT(std::chrono::steady_clock::now() - allConnected, 4000ms) << "too slow to see the limit apart";
    // The first index past the evicted ones marks the exact boundary: one eviction too many would
    // close it.
    EXPECT_FALSE(stalled[evicted]->WaitClosed(100));
    EXPECT_FALSE(stalled.back()->WaitClosed(100));
    // The rest go at the head limit, counted from their accept, while the page stays.
    for (size_t i = evicted; i < stalled.size(); ++i) {
        EXPECT_TRUE(stalled[i]->WaitClosed(9000)) << "pending connection " << i;
    }
    // The page has outlived the head limit by now, which must stop counting once its head is
    // complete.
    page->SendMessage(R"({"method":"GetVersion","params":{},"id":3})");
    EXPECT_TRUE(page->ReadMessage().has_value());
}

// Thirty is more than the twenty sessions allowed, so the page would be refused if picture
// connections were counted as sessions.
TEST_F(CHttpSvrTest, PictureConnectionsTakeNoSessionSlot) {
    // Thirty keep-alive picture connections at once, each answered; a page still gets in beside them.
    std::vector<std::unique_ptr<TestClient>> pictures;
    for (int i = 0; i < 30; ++i) {
        pictures.push_back(std::make_unique<TestClient>(port_));
        pictures.back()->Send("GET /none.jpg HTTP/1.1\r\nHost: " + Host() +
                              "\r\nConnection: Keep-Alive\r\n\r\n");
    }
    // Waiting for each reply makes sure that the server has accepted and answered all thirty
    // before the page asks to get in.
    for (auto& client : pictures) {
        EXPECT_EQ(client->ReadUntil("\r\n\r\n").value_or("").rfind("HTTP/1.1 404 Resource Not Found\r\n", 0),
                  0u);
    }
    auto page = OpenWebSocket();
    page->SendMessage(R"({"method":"GetVersion","params":{},"id":4})");
    EXPECT_TRUE(page->ReadMessage().has_value());
}

TEST_F(CHttpSvrTest, BareLineFeedsEndLinesAndALoneCarriageReturnGets400) {
    const platform::RunFolder own("http-svr-bare-lf");
    const std::filesystem::path& root = own.Path();
    std::ofstream(root / "x.jpg", std::ios::binary) << "PICTURE-BYTES";
    EXPECT_EQ(SetServerRootPath(port_, root.c_str()), 1);
    {
        // Two requests on one connection, the first all bare LF, the second mixed.
        TestClient client(port_);
        client.Send("GET /x.jpg HTTP/1.1\nHost: " + Host() + "\nConnection: Keep-Alive\n\n");
        // Reading up to the end of the body leaves nothing behind, so the next read starts at the
        // second reply.
        const std::string first = client.ReadUntil("PICTURE-BYTES").value_or("");
        EXPECT_EQ(first.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << first;
        EXPECT_NE(first.find("Connection: Keep-Alive\r\n"), std::string::npos) << first;
        // The request starts with an empty line, which must be skipped, and its head ends in a
        // bare line feed followed by a CR LF pair.
        client.Send("\nGET /x.jpg HTTP/1.1\r\nHost: " + Host() + "\n\r\n");
        EXPECT_EQ(client.ReadUntil("PICTURE-BYTES").value_or("").rfind("HTTP/1.0 200 OK\r\n", 0), 0u);
    }
    // The lone carriage return stands once at the end of the request line and once inside a header
    // value. Neither may be taken as a line end or as data, so both requests end in a 400 and a
    // closed connection.
    for (const std::string& request : {"GET /x.jpg HTTP/1.1\rHost: " + Host() + "\r\n\r\n",
                                       "GET /x.jpg HTTP/1.1\r\nHost: " + Host() + "\r\nX: a\rb\r\n\r\n"}) {
        TestClient client(port_);
        client.Send(request);
        std::string all;
        EXPECT_TRUE(client.WaitClosed(3000, &all));
        EXPECT_EQ(all.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u) << all;
    }
}

TEST_F(CHttpSvrTest, HandshakeChecks) {
    struct Case {
        const char* name;
        std::string request;
        const char* status;
    };
    const std::string host = "Host: " + Host() + "\r\n";
    // A key must be base64 for 16 bytes; a2V5 stands for only 3. A request that names an upgrade
    // to websocket but has no key gets 400 and is not passed on as a picture request. The 426
    // reply must name version 13, so the client learns what to ask for.
    const Case cases[] = {
        {"lower-case header names",
         "GET / HTTP/1.1\r\nhost: " + Host() +
             "\r\nsec-websocket-key: dGhlIHNhbXBsZSBub25jZQ==\r\nsec-websocket-version: 13\r\n\r\n",
         "HTTP/1.1 101 Switching Protocols\r\n"},
        {"version 8",
         "GET / HTTP/1.1\r\n" + host +
             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 8\r\n\r\n",
         "HTTP/1.1 426 Upgrade Required\r\nSec-WebSocket-Version: 13\r\n"},
        {"POST",
         "POST / HTTP/1.1\r\n" + host +
             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n",
         "HTTP/1.1 400 Bad Request\r\n"},
        {"short key",
         "GET / HTTP/1.1\r\n" + host + "Sec-WebSocket-Key: a2V5\r\nSec-WebSocket-Version: 13\r\n\r\n",
         "HTTP/1.1 400 Bad Request\r\n"},
        {"empty key",
         "GET / HTTP/1.1\r\n" + host +
             "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: \r\nSec-WebSocket-Version: "
             "13\r\n\r\n",
         "HTTP/1.1 400 Bad Request\r\n"},
        {"no key, upgrade to websocket",
         "GET / HTTP/1.1\r\n" + host +
             "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n\r\n",
         "HTTP/1.1 400 Bad Request\r\n"},
        {"key that is not base64",
         "GET / HTTP/1.1\r\n" + host +
             "Upgrade: websocket\r\nSec-WebSocket-Key: %%%%%%%%%%%%%%%%%%%%%%==\r\nSec-WebSocket-Version: "
             "13\r\n\r\n",
         "HTTP/1.1 400 Bad Request\r\n"},
        {"lines ending in bare line feeds",
         "GET / HTTP/1.1\nHost: " + Host() +
             "\nUpgrade: websocket\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\nSec-WebSocket-Version: "
             "13\n\n",
         "HTTP/1.1 101 Switching Protocols\r\n"},
    };
    for (const Case& c : cases) {
        TestClient client(port_);
        client.Send(c.request);
        auto head = client.ReadUntil("\r\n\r\n");
        ASSERT_TRUE(head) << c.name;
        EXPECT_EQ(head->rfind(c.status, 0), 0u) << c.name << ": " << *head;
        // "HTTP/1.1 " is 9 characters long, so the 3 that follow are the status code. Accepted
        // handshakes are left out because their connection stays open.
        if (std::string_view(c.status).substr(9, 3) != "101") {
            std::string rest;
            EXPECT_TRUE(client.WaitClosed(3000, &rest)) << c.name;
            EXPECT_EQ(rest, "") << c.name << ": nothing follows the refusal";
        }
    }
    // Two cases are accepted, the lower-case names and the bare line feeds; the refused ones must
    // not have bound a plugin.
    EXPECT_EQ(binder_.binds.load(), 2);
}

TEST_F(CHttpSvrTest, HttpRequestsAreFramedAcrossReadsAndAnsweredInOrder) {
    const platform::RunFolder own("http-svr-framing");
    const std::filesystem::path& root = own.Path();
    std::ofstream(root / "a.jpg", std::ios::binary) << "AAAA";
    std::ofstream(root / "b.jpg", std::ios::binary) << "BBBBBB";
    EXPECT_EQ(SetServerRootPath(port_, root.c_str()), 1);
    const std::string get = "GET /a.jpg HTTP/1.1\r\nHost: " + Host() + "\r\n\r\n";
    const std::string getB = "GET /b.jpg HTTP/1.1\r\nHost: " + Host() + "\r\n\r\n";
    {
        TestClient split(port_);
        // The first 10 characters are "GET /a.jpg", so the cut falls inside the request line. The
        // pause makes it likely that the server reads the two parts separately.
        split.Send(get.substr(0, 10));
        std::this_thread::sleep_for(50ms);
        split.Send(get.substr(10));
        EXPECT_EQ(split.ReadUntil("AAAA").value_or("").rfind("HTTP/1.0 200 OK\r\n", 0), 0u);
    }
    {
        TestClient two(port_);
        // Both requests go out in one send, so the server must find where the first ends and keep
        // the rest for the second reply.
        two.Send(get + getB);
        EXPECT_EQ(two.ReadUntil("AAAA").value_or("").rfind("HTTP/1.0 200 OK\r\n", 0), 0u);
        const auto second = two.ReadUntil("BBBBBB").value_or("");
        // The second reply must start right after the first body, with no stray bytes between
        // them.
        EXPECT_EQ(second.rfind("HTTP/1.0 200 OK\r\n", 0), 0u);
        EXPECT_NE(second.find("Content-Length: 6\r\n"), std::string::npos);
    }
    {
        TestClient huge(port_);
        // The header value alone is 2,097,152 bytes, far more than a head may take.
        huge.Send("GET /a.jpg HTTP/1.1\r\nHost: " + Host() + "\r\nX-Big: " + std::string(2 << 20, 'h') +
                  "\r\n\r\n");
        std::string all;
        EXPECT_TRUE(huge.WaitClosed(3000, &all));
        EXPECT_EQ(all.rfind("HTTP/1.1 431 ", 0), 0u);
        // The search starts at 1 to skip the reply's own first line. A second match would mean
        // that the rest of the huge head was read as another request.
        EXPECT_EQ(all.find("HTTP/1.1", 1), std::string::npos) << "one reply only";
    }
    {
        TestClient rebound(port_);
        // The port is right and the name is foreign: the Host check covers picture requests as
        // well as handshakes.
        rebound.Send("GET /a.jpg HTTP/1.1\r\nHost: rebound.example:" + std::to_string(port_) + "\r\n\r\n");
        std::string all;
        EXPECT_TRUE(rebound.WaitClosed(3000, &all));
        EXPECT_EQ(all.rfind("HTTP/1.1 403 Forbidden\r\n", 0), 0u);
    }
}

TEST_F(CHttpSvrTest, IdlePictureConnectionsAndSlowHeadsAreClosed) {
    CServiceConfig quick;
    // The idle limit is the shorter one, so the trickling connection below would already fall to
    // it if its bytes did not count as activity.
    quick.httpIdleTimeoutMs = 300;
    quick.requestHeadTimeoutMs = 600;
    SetServiceConfig(quick);
    TestClient idle(port_);
    idle.Send("GET /none.jpg HTTP/1.1\r\nHost: " + Host() + "\r\n\r\n");
    EXPECT_TRUE(idle.ReadUntil("\r\n\r\n").has_value());
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(idle.WaitClosed(3000));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 250ms);
    // A head that trickles in byte by byte keeps the connection busy, but not beyond the head limit.
    TestClient trickle(port_);
    const auto trickleStarted = std::chrono::steady_clock::now();
    bool closed = false;
    for (int i = 0; i < 40 && !closed; ++i) {
        // One byte about every 50 ms keeps the connection within the 300 ms idle limit, so the 600
        // ms head limit has to close it; WaitClosed sets the pace.
        trickle.Send("X");
        closed = trickle.WaitClosed(50);
    }
    EXPECT_TRUE(closed || trickle.WaitClosed(1000));
    // Forty rounds of 50 ms take 2000 ms, so staying under 1900 ms shows that the server ended the
    // connection before the client ran out of bytes.
    EXPECT_LT(std::chrono::steady_clock::now() - trickleStarted, 1900ms);
}

// Uses no fixture, so it creates and destroys its own reactor pool and runs without a plugin
// binder of its own.
TEST(ServerControlTest, PortsAndFailures) {
    General::NetFramework::CNetThread::CreateThreadPool(4, false);
    const int port = StartServerOnPort("127.0.0.1", 0, false);
    ASSERT_GT(port, 0);
    EXPECT_EQ(StartServerOnPort("127.0.0.1", port, false), port);
    EXPECT_EQ(StartServerOnPort("127.0.0.1", port + 0, false), port);
    // Stopping a port where no server runs also counts as success. Port 65536 does not exist, so 1
    // stands in when the server got 65535.
    EXPECT_TRUE(StopServerOnPort(port + 1 == 65536 ? 1 : port + 1));
    EXPECT_EQ(SetServerRootPath(port + 1, "/srv/pages"), 0) << "no server on that port";
    // The stop for the other port must have left this server running.
    EXPECT_FALSE(NoServerRuns());
    EXPECT_TRUE(StopServerOnPort(port));
    EXPECT_TRUE(NoServerRuns());
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in address is still 0, so the system picks a free one, and getsockname writes it
    // back for the check below.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof(address);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    // The plain socket holds the port, so the server cannot listen there, and the failure is
    // reported as 0.
    EXPECT_EQ(StartServerOnPort("127.0.0.1", ntohs(address.sin_port), false), 0);
    ::close(listener);
    // With the last argument true the start is refused, even though port 0 would let the system
    // find a free one, and no server is left behind.
    EXPECT_EQ(StartServerOnPort("127.0.0.1", 0, true), 0);
    EXPECT_TRUE(NoServerRuns());
    General::NetFramework::CNetThread::DestroyThreadPool();
}

}  // namespace
}  // namespace HttpServer
