// The HTTP client on the real reactor against loopback servers: plain requests, Digest challenges,
// redirects to TLS, time limits and the failures a device can cause.
#include "webservice/client/CHttpClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "infra/net/CGetHostByName.h"
#include "infra/net/CNetThread.h"
#include "infra/net/tests/ResolverDouble.h"
#include "webservice/client/DigestAuth.h"
#include "webservice/client/tests/ClientCaller.h"
#include "webservice/client/tests/DigestDevice.h"
#include "webservice/client/tests/LoopbackHttpServer.h"

namespace HttpServer {
namespace {

using namespace std::chrono_literals;
using HttpClientTesting::Caller;
using HttpClientTesting::LoopbackHttpServer;
using HttpClientTesting::OkReply;
using HttpClientTesting::Reply;

using HttpClientTesting::AuthorizationFields;
using HttpClientTesting::AuthorizationLine;
using HttpClientTesting::DigestDevice;

// Base of the client tests. The network thread pool lives for the whole suite, while callers and
// clients are made per test. client_ is a raw pointer that is given up through close(), and the
// Caller must outlive that call because the callbacks go to it.
class CHttpClientTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { General::NetFramework::CNetThread::CreateThreadPool(4, false); }
    static void TearDownTestSuite() { General::NetFramework::CNetThread::DestroyThreadPool(); }

    // A client whose callbacks go to caller(); closed at the end of the test or when the next is made,
    // before its caller goes.
    CHttpClient& makeClient(const std::string& request, int socketType = 0) {
        // The old client has to be closed before caller_ is replaced below, since the assignment
        // destroys the Caller it reports to.
        if (client_ != nullptr) {
            client_->close();
        }
        caller_ = std::make_unique<Caller>(request);
        client_ = new CHttpClient(socketType);
        caller_->attach(*client_);
        return *client_;
    }
    Caller& caller() { return *caller_; }

    // Runs while the fixture's members still exist, so caller_ is alive during the close. A test
    // that closes client_ itself must set it to nullptr, or it would be closed a second time here.
    void TearDown() override {
        if (client_ != nullptr) {
            client_->close();
        }
    }

    std::unique_ptr<Caller> caller_;
    CHttpClient* client_ = nullptr;
};

// A complete request without a body. Several tests compare it byte for byte with what the server
// received, so they also show that the client sends the caller's request unchanged.
const std::string kGet = "GET /cgi-bin/magicBox.cgi?action=getSystemInfo HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";

// The shortest full path: prepare, send, one 200 reply. The sink gets the status line and head as
// well as the body, so the whole OkReply text is expected. This equality needs OkReply to write
// its header names in the client's usual spelling.
TEST_F(CHttpClientTest, PlainRequestReachesTheSink) {
    LoopbackHttpServer server([](const std::string&) { return Reply{OkReply("type=IPC")}; });
    CHttpClient& client = makeClient(kGet);
    Caller& caller = this->caller();
    ASSERT_TRUE(client.connect("127.0.0.1", server.port()));

    const auto result = caller.waitResult();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->progress, 100);
    EXPECT_EQ(result->code, 0);
    EXPECT_EQ(caller.reply(), OkReply("type=IPC"));
    EXPECT_EQ(caller.prepareCount(), 1);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0], kGet);
}

// Follows a challenge through both rounds. The first request goes out in full without credentials,
// the 401 is kept, and the client connects again and sends the rebuilt head followed by the same
// body. The caller sees one successful result and nothing of the 401.
TEST_F(CHttpClientTest, ChallengeIsAnsweredWithTheCallersOwnRequest) {
    DigestDevice device("secret");
    LoopbackHttpServer server(std::ref(device));
    // A body larger than one piece of the source, so the resend continues the caller's source.
    const std::string body(600000, 'b');
    const std::string post =
        "POST /cgi-bin/configManager.cgi?action=import HTTP/1.0\r\nHost: 127.0.0.1\r\n"
        "X-Caller: kept\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body;
    CHttpClient& client = makeClient(post);
    Caller& caller = this->caller();
    client.setRequest("admin", "secret", "cgi-bin/configManager.cgi?action=import", "127.0.0.1");
    ASSERT_TRUE(client.connect("127.0.0.1", server.port()));

    const auto result = caller.waitResult();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->progress, 100);
    EXPECT_EQ(result->code, 0);
    EXPECT_EQ(caller.reply().rfind("HTTP/1.0 200 OK\r\n", 0), 0u);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The first round carries the caller's bytes as they are; the added lines appear in the second
    // round alone.
    EXPECT_EQ(requests[0], post);
    const std::string& second = requests[1];
    const auto fields = AuthorizationFields(second);
    // The device's usual header lines in their order, with the caller's method, then the caller's
    // other lines and its body.
    EXPECT_EQ(second.substr(0, second.find("\r\n\r\n") + 4),
              "POST /cgi-bin/configManager.cgi?action=import HTTP/1.0\r\nHost: 127.0.0.1\r\n" +
                  AuthorizationLine(fields) +
                  "User-Agent: RIRODOZ 1.0\r\nX-Caller: kept\r\nContent-Length: " +
                  std::to_string(body.size()) + "\r\n\r\n");
    EXPECT_EQ(second.substr(second.find("\r\n\r\n") + 4), body);
    EXPECT_EQ(fields.at("username"), "admin");
    EXPECT_EQ(fields.at("realm"), DigestDevice::kRealm);
    EXPECT_EQ(fields.at("nonce"), device.nonce());
    // This is the text given to setRequest, which has no leading slash although the request line
    // has one.
    EXPECT_EQ(fields.at("uri"), "cgi-bin/configManager.cgi?action=import");
    EXPECT_EQ(fields.at("nc"), "00000001");
    EXPECT_EQ(fields.at("qop"), "auth");
    // Eight random bytes written as two digits each.
    EXPECT_EQ(fields.at("cnonce").size(), 16u);
}

// Runs the same exchange twice, each time with a new device, server and client, and keeps the
// cnonce of each round. The empty uri and host given to setRequest make the client fall back to
// its own values.
TEST_F(CHttpClientTest, EveryAnswerCarriesAFreshClientNonce) {
    std::string cnonces[2];
    for (std::string& cnonce : cnonces) {
        DigestDevice device("secret");
        LoopbackHttpServer server(std::ref(device));
        Caller caller(kGet);
        auto* client = new CHttpClient(0);
        caller.attach(*client);
        client->setRequest("admin", "secret", "", "");
        ASSERT_TRUE(client->connect("127.0.0.1", server.port()));
        const auto result = caller.waitResult();
        // Closed before the checks, because a failing ASSERT leaves the test and destroys the
        // caller, which the client must no longer call by then.
        client->close();
        ASSERT_TRUE(result.has_value());
        ASSERT_EQ(result->code, 0);
        // Without a uri of its own the Digest names the request's target; the caller's Host line
        // gives way to the client's own.
        const auto fields = AuthorizationFields(server.requests().at(1));
        EXPECT_EQ(server.requests().at(1),
                  "GET /cgi-bin/magicBox.cgi?action=getSystemInfo HTTP/1.0\r\n"
                  "Host: 127.0.0.1\r\n" +
                      AuthorizationLine(fields) + "User-Agent: RIRODOZ 1.0\r\n\r\n");
        // The request's target without its leading slash.
        EXPECT_EQ(fields.at("uri"), "cgi-bin/magicBox.cgi?action=getSystemInfo");
        cnonce = fields.at("cnonce");
    }
    EXPECT_NE(cnonces[0], cnonces[1]);
}

// A second 401 has to end the request instead of starting another round. The result then carries
// the device's reply as its text, since the receiving state leaves its buffer filled on a 401.
TEST_F(CHttpClientTest, RefusedCredentialsEndWithTheChallengeCode) {
    DigestDevice device("the real one");
    LoopbackHttpServer server(std::ref(device));
    CHttpClient& client = makeClient(kGet);
    Caller& caller = this->caller();
    client.setRequest("admin", "wrong", "cgi-bin/magicBox.cgi", "127.0.0.1");
    ASSERT_TRUE(client.connect("127.0.0.1", server.port()));

    const auto result = caller.waitResult();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->progress, -1);
    EXPECT_EQ(result->code, 4);
    EXPECT_EQ(result->text.rfind("HTTP/1.0 401 Unauthorized\r\n", 0), 0u);
    EXPECT_TRUE(caller.reply().empty());
    // Answered once, not again and again.
    std::this_thread::sleep_for(50ms);
    // Two requests are the plain one and the single answer. The pause before this gives a wrong
    // third attempt time to show up.
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(caller.resultCount(), 1);
}

// The secure server is made first because its port goes into the Location line. The lambda holds
// location by reference, so the string is declared before the plain server and outlives it.
TEST_F(CHttpClientTest, RedirectIsFollowedOverTls) {
    LoopbackHttpServer secure([](const std::string&) { return Reply{OkReply("secure page")}; }, true);
    const std::string location = "https://127.0.0.1:" + std::to_string(secure.port()) + "/doc/index.html";
    LoopbackHttpServer plain([&location](const std::string&) {
        return Reply{"HTTP/1.0 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n"};
    });
    CHttpClient& client = makeClient(kGet);
    Caller& caller = this->caller();
    ASSERT_TRUE(client.connect("127.0.0.1", plain.port()));

    const auto result = caller.waitResult();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->progress, 100);
    EXPECT_EQ(result->code, 0);
    EXPECT_EQ(caller.reply(), OkReply("secure page"));
    ASSERT_EQ(secure.requests().size(), 1u);
    // Only the port is taken from the Location: the secure server gets the original request, not
    // one for /doc/index.html.
    EXPECT_EQ(secure.requests()[0], kGet);
}

// With the Tls socket type the first connection is already encrypted, so the secure server sees
// the request without any redirect before it.
TEST_F(CHttpClientTest, TlsClientConnectsOverTlsFromTheStart) {
    LoopbackHttpServer secure([](const std::string&) { return Reply{OkReply("secure page")}; }, true);
    CHttpClient& client = makeClient(kGet, Partsdeck::IHttpClient::Tls);
    Caller& caller = this->caller();
    ASSERT_TRUE(client.connect("127.0.0.1", secure.port()));

    const auto result = caller.waitResult();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->code, 0);
    EXPECT_EQ(caller.reply(), OkReply("secure page"));
    EXPECT_EQ(secure.requests().at(0), kGet);
}

// connect() has returned true long before the redirect fails, so the caller can learn of the
// failed second connection only through the result.
TEST_F(CHttpClientTest, FailedReconnectIsReported) {
    // The inner block takes a port from a live server and then destroys that server, which leaves
    // a port number with no listener behind it.
    int closedPort = 0;
    {
        LoopbackHttpServer gone([](const std::string&) { return Reply{}; });
        closedPort = gone.port();
    }
    LoopbackHttpServer plain([closedPort](const std::string&) {
        return Reply{"HTTP/1.0 302 Found\r\nLocation: https://127.0.0.1:" + std::to_string(closedPort) +
                     "/x\r\n\r\n"};
    });
    CHttpClient& client = makeClient(kGet);
    Caller& caller = this->caller();
    ASSERT_TRUE(client.connect("127.0.0.1", plain.port()));

    const auto result = caller.waitResult();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->progress, -1);
    EXPECT_EQ(result->code, 1);
    EXPECT_EQ(result->text, "");
}

// The server takes the request and keeps the connection open without a word. The reply limit of
// 50000 microseconds is below the 10 second limit for the head, so it is the one that counts here.
TEST_F(CHttpClientTest, NoReplyWithinTheLimitIsASocketError) {
    LoopbackHttpServer server([](const std::string&) { return Reply{"", true}; });
    CHttpClient& client = makeClient(kGet);
    Caller& caller = this->caller();
    client.setTimeLimits(CHttpClient::kConnectTimeLimitUs, 50000);
    ASSERT_TRUE(client.connect("127.0.0.1", server.port()));

    const auto result = caller.waitResult();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->progress, -1);
    // A silent device is told apart from a reply that was received and refused, which ends with
    // code 13.
    EXPECT_EQ(result->code, 11);
    EXPECT_EQ(result->text, "");
}

// Each row is a reply that must fail with code 13 and a text that names the reason. Most rows keep
// the connection open, so a client that waited for the peer to close, or for the rest of a body,
// would not finish in time.
TEST_F(CHttpClientTest, RepliesThatNeverReachTheSinkEndAsReceiveFailures) {
    // textStart is compared as a prefix, so a message may say more after it. The 600000 bytes
    // without a blank line pass the head's limit of 65536.
    const struct {
        const char* name;
        Reply reply;
        const char* textStart;
    } cases[] = {
        {"another status, then the peer closes",
         {"HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n"},
         "the device answered 404"},
        {"a header that never ends", {std::string(600000, 'h'), true}, "the reply's head is longer"},
        // The peer keeps the connection: the request ends with the head all the same.
        {"404 with a body and keep-alive",
         {"HTTP/1.1 404 Not Found\r\nContent-Length: 5\r\nConnection: keep-alive\r\n\r\nnone!", true},
         "the device answered 404"},
        {"500 with a body and keep-alive",
         {"HTTP/1.1 500 Oops\r\nContent-Length: 4\r\n\r\noops", true},
         "the device answered 500"},
        {"two lengths that differ",
         {"HTTP/1.0 200 OK\r\nContent-Length: 10\r\nContent-Length: 100000\r\n\r\n0123456789", true},
         "the reply's length is not one number"},
        {"a length with more behind its digits",
         {"HTTP/1.0 200 OK\r\nContent-Length: 10 20\r\n\r\n0123456789", true},
         "the reply's length is not one number"},
        {"no length",
         {"HTTP/1.0 200 OK\r\nX-Content-Length-Orig: 3\r\n\r\nabc", true},
         "the reply does not say its length"},
        {"chunked",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", true},
         "the reply's body comes in an encoding"},
        {"gzip not asked for",
         {"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 3\r\n\r\n\x1f\x8b\x08", true},
         "the reply's body comes in an encoding"},
        {"a status line that is not HTTP",
         {"JUNK 200 JUNK\r\nContent-Length: 3\r\n\r\nabc", true},
         "the reply is not HTTP"},
        {"a header line that is none",
         {"HTTP/1.0 200 OK\r\nno colon here\r\nContent-Length: 3\r\n\r\nabc", true},
         "a header line that is none"},
    };
    // A new server, caller and client for each row, because a client carries one request and the
    // caller collects results.
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        LoopbackHttpServer server([&entry](const std::string&) { return entry.reply; });
        Caller caller(kGet);
        auto* client = new CHttpClient(0);
        caller.attach(*client);
        ASSERT_TRUE(client->connect("127.0.0.1", server.port()));
        const auto result = caller.waitResult();
        client->close();
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->progress, -1);
        EXPECT_EQ(result->code, 13);
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(result->text.rfind(entry.textStart, 0), 0u);
        // The head is judged before anything is delivered, so even a refused 200 leaves the sink
        // without a byte.
        EXPECT_TRUE(caller.reply().empty());
    }
}

// Names count without regard to case, a decoy name is no length, and the caller reads the head in
// the usual spelling of the names.
TEST_F(CHttpClientTest, RepliesAreReadAsHttpIsAndHandedOverInTheUsualSpelling) {
    // The true length is 4, the size of "body", while the decoy says 3. The decoy's name is not
    // one the client knows, so it passes through as sent, and the two known names are respelled
    // without changing the order of the lines.
    LoopbackHttpServer server([](const std::string&) {
        return Reply{
            "HTTP/1.1 200 OK\r\nX-Content-Length-Orig: 3\r\ncontent-type: application/octet-stream\r\n"
            "CONTENT-LENGTH: 4\r\n\r\nbody"};
    });
    Caller caller(kGet);
    auto* client = new CHttpClient(0);
    caller.attach(*client);
    ASSERT_TRUE(client->connect("127.0.0.1", server.port()));
    const auto result = caller.waitResult();
    client->close();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->progress, 100);
    EXPECT_EQ(caller.reply(),
              "HTTP/1.1 200 OK\r\nX-Content-Length-Orig: 3\r\nContent-Type: application/octet-stream\r\n"
              "Content-Length: 4\r\n\r\nbody");
}

// The reply itself is good, but the sink answers with a failure. That must end as a receive
// failure with code 13, not as a finished request.
TEST_F(CHttpClientTest, FailingSinkEndsTheRequest) {
    LoopbackHttpServer server([](const std::string&) { return Reply{OkReply("data")}; });
    CHttpClient& client = makeClient(kGet);
    Caller& caller = this->caller();
    // Set before connect, as the callbacks run on the network threads once the connection is under
    // way.
    caller.failSink();
    ASSERT_TRUE(client.connect("127.0.0.1", server.port()));

    const auto result = caller.waitResult();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->progress, -1);
    EXPECT_EQ(result->code, 13);
}

// The caller's prepare step runs on the first writable event, before any byte goes out. Its
// failure ends the request with code 6, and the server must not have seen a request.
TEST_F(CHttpClientTest, FailingPrepareSendsNothing) {
    LoopbackHttpServer server([](const std::string&) { return Reply{OkReply("data")}; });
    CHttpClient& client = makeClient(kGet);
    Caller& caller = this->caller();
    caller.failPrepare();
    ASSERT_TRUE(client.connect("127.0.0.1", server.port()));

    const auto result = caller.waitResult();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->progress, -1);
    EXPECT_EQ(result->code, 6);
    EXPECT_TRUE(server.requests().empty());
}

// A null address and port 0 are refused without using the client up: the valid connect after them
// still succeeds. The server stays silent, so that request is still running when the second
// connect is tried.
TEST_F(CHttpClientTest, ConnectRefusesWhatCannotStart) {
    LoopbackHttpServer server([](const std::string&) { return Reply{"", true}; });
    CHttpClient& client = makeClient(kGet);
    EXPECT_FALSE(client.connect(nullptr, server.port()));
    EXPECT_FALSE(client.connect("127.0.0.1", 0));
    ASSERT_TRUE(client.connect("127.0.0.1", server.port()));
    // One client carries one request.
    EXPECT_FALSE(client.connect("127.0.0.1", server.port()));
}

// The reply limit of 20 ms runs out well within the 200 ms wait. A client that was still active
// after close() would report its timeout in that time, so the missing result shows that it is
// silent.
TEST_F(CHttpClientTest, NoCallbackAfterClose) {
    LoopbackHttpServer server([](const std::string&) { return Reply{"", true}; });
    Caller caller(kGet);
    auto* client = new CHttpClient(0);
    caller.attach(*client);
    client->setTimeLimits(CHttpClient::kConnectTimeLimitUs, 20000);
    ASSERT_TRUE(client->connect("127.0.0.1", server.port()));
    client->close();
    EXPECT_FALSE(caller.waitResult(200ms).has_value());
}

// The names below answer with 127.0.0.1 (IPv4 only), and the held names stay in the resolver until
// the test lets them go.
void InstallNameResolver() {
    NetTest::ResolverDouble::Install({{"device", "127.0.0.1"}, {"device.test", "127.0.0.1"}},
                                     {"held", "held.test"});
}

// Adds a resolver double to the base fixture, so the names used here never depend on the machine's
// own name service.
class CHttpClientLookupTest : public CHttpClientTest {
  protected:
    void SetUp() override { InstallNameResolver(); }
    void TearDown() override {
        // The client is closed first, while the double is still installed, so no lookup of its own
        // is started or left over when the double goes.
        CHttpClientTest::TearDown();
        EXPECT_TRUE(NetTest::ResolverDouble::Uninstall());
    }
};

// A host name is looked up once (a dotless one in IPv6 and then IPv4) and the request goes to the
// address found.
TEST_F(CHttpClientLookupTest, AHostNameReachesTheAddressItNames) {
    for (const char* name : {"device.test", "device"}) {
        LoopbackHttpServer server([](const std::string&) { return Reply{OkReply("found")}; });
        CHttpClient& client = makeClient(kGet);
        ASSERT_TRUE(client.connect(name, server.port())) << name;
        const auto result = caller().waitResult();
        ASSERT_TRUE(result.has_value()) << name;
        EXPECT_EQ(result->progress, 100) << name;
        EXPECT_EQ(caller().reply(), OkReply("found")) << name;
        // The server ends with this round, so the client is closed here; the null keeps makeClient
        // and TearDown from closing it again.
        client.close();
        client_ = nullptr;
    }
    // This name is in neither list of the double, so the lookup finds nothing and connect itself
    // returns false.
    EXPECT_FALSE(makeClient(kGet).connect("unknown.test", 80));
}

// Neither stopConnect() nor close() waits for the resolver: a connect that is looking its name up
// gives up at once, with a dotted name and a dotless one alike.
TEST_F(CHttpClientLookupTest, AConnectInItsLookupEndsAtOnce) {
    // Four rows: both ways to give up, each with a dotted and a dotless name.
    for (const bool closing : {false, true}) {
        for (const char* name : {"held.test", "held"}) {
            const std::string row = std::string(closing ? "close " : "stopConnect ") + name;
            CHttpClient& client = makeClient(kGet);
            // Starts as true, so the false expected at the end can only come from connect. It is
            // atomic because the other thread writes it.
            std::atomic<bool> connected{true};
            // Names held by earlier rows may still be counted, so the wait below looks for a rise
            // above this number. The rise shows that connect is inside its lookup before it is
            // interrupted.
            const int heldBefore = NetTest::ResolverDouble::Held();
            // Timed from before the connect starts: one that waited for its lookup's limit takes at
            // least that limit, however busy the machine.
            const auto start = std::chrono::steady_clock::now();
            // connect blocks during the lookup, so it needs a thread of its own while this one
            // stops or closes the client.
            std::thread connecting([&] { connected = client.connect(name, 80); });
            ASSERT_TRUE(NetTest::waitFor([&] { return NetTest::ResolverDouble::Held() > heldBefore; }))
                << row;
            if (closing) {
                client.close();
                // The client is gone after close(), so the pointer is cleared; in the other branch
                // the client stays and is closed by the next makeClient or by TearDown.
                client_ = nullptr;
                connecting.join();
            } else {
                client.stopConnect();
                connecting.join();
                // Uses an address that needs no lookup, so the refusal comes from the earlier stop
                // and not from the resolver.
                EXPECT_FALSE(client.connect("127.0.0.1", 80)) << "a stopped client connects no more";
            }
            EXPECT_LT(std::chrono::steady_clock::now() - start,
                      std::chrono::milliseconds(General::NetFramework::CGetHostByName::kLimitMs))
                << row << ": ended before the lookup's limit";
            EXPECT_FALSE(connected) << row;
            // The return value of connect has already told the caller, so no result may follow
            // through the callbacks.
            EXPECT_FALSE(caller().waitResult(50ms).has_value()) << row << ": no result";
        }
    }
}

}  // namespace
}  // namespace HttpServer
