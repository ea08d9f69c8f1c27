// A connection's protocol fed directly: the WebSocket session slots it takes and gives back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "webservice/CSessionProtocol.h"
#include "webservice/CSessionSlots.h"
#include "webservice/tests/FakeHttpStream.h"

namespace HttpServer {
namespace {

// The bus cannot be reached: handshakes still open, nothing is delivered.
class NoBusBinder final : public IPluginBinder {
  public:
    IPlugin* bind(const PluginCallbacks&) override { return nullptr; }
    void unbind(IPlugin*) override {}
};

constexpr int kPort = 23400;

const std::string kHandshake =
    "GET / HTTP/1.1\r\nHost: 127.0.0.1:23400\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";

class CSessionProtocolTest : public ::testing::Test {
  protected:
    // A new connection's protocol after the handshake; `reply` gets what it sent.
    std::unique_ptr<CSessionProtocol> Connect(std::string& reply, const std::string& originLine = "") {
        auto protocol = std::make_unique<CSessionProtocol>(config_, kPort, "/nonexistent-root", binder_);
        protocol->SetSessionSlots(slots_);
        const std::string handshake = kHandshake.substr(0, kHandshake.size() - 2) + originLine + "\r\n";
        protocol->Received(handshake.data(), handshake.size(), 0);
        FakeHttpStream stream;
        protocol->Send(stream, 0);
        reply = stream.Take();
        return protocol;
    }

    CServiceConfig config_;
    NoBusBinder binder_;
    std::shared_ptr<CSessionSlots> slots_ = std::make_shared<CSessionSlots>(2);
};

TEST_F(CSessionProtocolTest, HandshakesTakeSlotsAndAFullServerAnswers503) {
    std::string reply;
    auto first = Connect(reply);
    EXPECT_EQ(reply.rfind("HTTP/1.1 101 ", 0), 0u);
    auto second = Connect(reply);
    EXPECT_EQ(reply.rfind("HTTP/1.1 101 ", 0), 0u);
    EXPECT_TRUE(slots_->Full());
    auto refused = Connect(reply);
    EXPECT_EQ(reply, std::string(kServiceUnavailableReply));
    EXPECT_EQ(refused->phase(), CSessionProtocol::Phase::Closing);
    refused.reset();
    EXPECT_EQ(slots_->Taken(), 2u) << "a refused handshake gives back no slot it did not take";
    // A closed page gives its slot back once its handler is gone, whether dropped or destroyed.
    first->DropHandler();
    EXPECT_EQ(slots_->Taken(), 1u);
    first.reset();
    EXPECT_EQ(slots_->Taken(), 1u);
    auto third = Connect(reply);
    EXPECT_EQ(reply.rfind("HTTP/1.1 101 ", 0), 0u);
    second.reset();
    third.reset();
    EXPECT_EQ(slots_->Taken(), 0u);
}

// Pages of other origins (a LAN device's page) hold one slot less than the limit: the last is a
// loopback page's. Beyond what a page may take its handshake is answered 503.
TEST_F(CSessionProtocolTest, OnlyALoopbackPageTakesTheLastSlot) {
    slots_ = std::make_shared<CSessionSlots>(3);
    const std::string lan = "Origin: http://192.168.1.77\r\n";
    const std::string loopback = "Origin: http://127.0.0.1:8080\r\n";
    std::string reply;
    auto first = Connect(reply, lan);
    EXPECT_EQ(reply.rfind("HTTP/1.1 101 ", 0), 0u);
    auto second = Connect(reply, lan);
    EXPECT_EQ(reply.rfind("HTTP/1.1 101 ", 0), 0u);
    auto third = Connect(reply, lan);
    EXPECT_EQ(reply, std::string(kServiceUnavailableReply)) << "the last slot is kept";
    third = Connect(reply, loopback);
    EXPECT_EQ(reply.rfind("HTTP/1.1 101 ", 0), 0u);
    EXPECT_TRUE(slots_->Full());
    auto fourth = Connect(reply, "");
    EXPECT_EQ(reply, std::string(kServiceUnavailableReply)) << "no slot at all is left";
    // A LAN page that closes gives its slot to the next LAN page.
    first.reset();
    first = Connect(reply, lan);
    EXPECT_EQ(reply.rfind("HTTP/1.1 101 ", 0), 0u);
    // The loopback page's slot, given back, is the last one again.
    third.reset();
    third = Connect(reply, lan);
    EXPECT_EQ(reply, std::string(kServiceUnavailableReply));
    third = Connect(reply, "");
    EXPECT_EQ(reply.rfind("HTTP/1.1 101 ", 0), 0u) << "a client without an origin is no page of elsewhere";
}

TEST_F(CSessionProtocolTest, PictureRequestsTakeNoSlot) {
    auto protocol = std::make_unique<CSessionProtocol>(config_, kPort, "/nonexistent-root", binder_);
    protocol->SetSessionSlots(slots_);
    const std::string request = "GET /a.jpg HTTP/1.1\nHost: 127.0.0.1:23400\n\n";
    protocol->Received(request.data(), request.size(), 0);
    FakeHttpStream stream;
    protocol->Send(stream, 0);
    EXPECT_EQ(stream.Take().rfind("HTTP/1.1 404 ", 0), 0u);
    EXPECT_EQ(protocol->phase(), CSessionProtocol::Phase::Http);
    EXPECT_EQ(slots_->Taken(), 0u);
}

}  // namespace
}  // namespace HttpServer
