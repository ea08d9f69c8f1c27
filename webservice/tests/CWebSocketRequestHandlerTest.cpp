// The WebSocket handler over a fake stream and a fake bus binder.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "webservice/CPayloadScrambler.h"
#include "webservice/CServiceConfig.h"
#include "webservice/CWebSocketRequestHandler.h"
#include "webservice/WebSocketFrame.h"
#include "webservice/tests/FakeHttpStream.h"

namespace HttpServer {
namespace {

// Drives the handler without a socket or a bus. Bytes built by ClientFrame go in through
// handleMsg, the decoded texts land in the posts of RecordingPlugin, and replies go into an
// outbound queue. The handler is never given the fake stream, so nothing shows up there until a
// test flushes the queue. FakeBinder hands out the plugin when a handler is constructed and keeps
// the callbacks, through which a test can speak as the bus. DecodeServerFrames turns flushed bytes
// back into texts for comparison.
class RecordingPlugin final : public IPlugin {
  public:
    int PostMessage(int isBinary, const char* text, int* length) override {
        // Copied by the given length, so a post holds exactly the bytes the handler counted and
        // outlives the caller's buffer.
        posts.push_back({isBinary, std::string(text, static_cast<size_t>(*length))});
        return 0;
    }
    struct Post {
        int isBinary;
        std::string text;
    };
    std::vector<Post> posts;
};

class FakeBinder final : public IPluginBinder {
  public:
    IPlugin* bind(const PluginCallbacks& given) override {
        ++binds;
        callbacks = given;
        // The plugin is a member of the binder, so unbind has nothing to delete and posts stay
        // readable after the handler is gone. Null plays an absent bus.
        return available ? &plugin : nullptr;
    }
    void unbind(IPlugin* bound) override {
        ++unbinds;
        unbound = bound;
    }
    bool available = true;
    int binds = 0;
    int unbinds = 0;
    IPlugin* unbound = nullptr;
    PluginCallbacks callbacks;
    RecordingPlugin plugin;
};

// Client frames carrying the scrambled base64 of a text, the payload split after splitAt bytes
// (0: one frame).
std::vector<uint8_t> ClientFrame(const std::string& text, size_t splitAt = 0) {
    CPayloadScrambler scrambler(CServiceConfig::kDefaultScrambleKey);
    std::vector<uint8_t> payload =
        scrambler.Encode(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    payload.pop_back();  // pages may leave the terminating zero out
    // The split comes after scrambling, so the key position runs on across frames: with splitAt 33
    // the second frame starts at payload index 33, which is key byte 1 of 32. A receiver that
    // unscrambled each frame by itself would get garbage.
    std::vector<std::vector<uint8_t>> parts;
    if (splitAt == 0 || splitAt >= payload.size()) {
        parts.push_back(payload);
    } else {
        parts.emplace_back(payload.begin(), payload.begin() + static_cast<long>(splitAt));
        parts.emplace_back(payload.begin() + static_cast<long>(splitAt), payload.end());
    }
    std::vector<uint8_t> frames;
    for (size_t p = 0; p < parts.size(); ++p) {
        std::vector<uint8_t> frame;
        AppendFrameHeader(frame, p == 0 ? kOpText : kOpContinuation, parts[p].size());
        // Every part but the last loses the FIN bit, turning 0x81 into 0x01, so the receiver knows
        // that continuation frames follow.
        if (p + 1 < parts.size()) {
            frame[0] &= 0x7F;
        }
        // The top bit of the second byte marks a masked frame, as clients must send. The low seven
        // bits keep the length written by AppendFrameHeader.
        frame[1] |= 0x80;
        const uint8_t mask[4] = {9, 8, 7, 6};
        frame.insert(frame.end(), mask, mask + 4);
        // The mask index starts again at 0 in each frame, unlike the scramble key, which spans the
        // whole message.
        for (size_t i = 0; i < parts[p].size(); ++i) {
            frame.push_back(parts[p][i] ^ mask[i % 4]);
        }
        frames.insert(frames.end(), frame.begin(), frame.end());
    }
    return frames;
}

// Splits the bytes the handler sent into frames and decodes each payload.
std::vector<std::string> DecodeServerFrames(const std::string& wire) {
    CPayloadScrambler scrambler(CServiceConfig::kDefaultScrambleKey);
    std::vector<std::string> messages;
    const auto* bytes = reinterpret_cast<const uint8_t*>(wire.data());
    size_t offset = 0;
    while (offset < wire.size()) {
        const auto header = ParseFrameHeader(bytes + offset, wire.size() - offset, 1u << 30);
        EXPECT_EQ(header.status, WebSocketFrameHeader::Status::Complete);
        EXPECT_FALSE(header.masked);
        const uint8_t* payload = bytes + offset + header.headerLength;
        // The handler scrambles a terminating zero along with the base64 text, so the last byte
        // must equal the key byte at its position. The 19-byte greeting gives 28 base64 characters
        // and a zero, so index 28 is checked.
        EXPECT_EQ(payload[header.payloadLength - 1] ^
                      CServiceConfig::kDefaultScrambleKey[(header.payloadLength - 1) % 32],
                  0);
        messages.push_back(scrambler.Decode(payload, header.payloadLength));
        offset += header.headerLength + header.payloadLength;
    }
    return messages;
}

class CWebSocketRequestHandlerTest : public ::testing::Test {
  protected:
    // Called by each test rather than in a SetUp, so that a test can first change the config, the
    // binder or the stream. The constructor already binds the plugin.
    std::unique_ptr<CWebSocketRequestHandler> Make() {
        return std::make_unique<CWebSocketRequestHandler>(queue_, config_, binder_);
    }
    // Empties both the queue and the record, so a second call returns only what was queued since
    // the first.
    std::string Sent() { return raw_.FlushAndTake(queue_); }
    static int Feed(CWebSocketRequestHandler& handler, const std::vector<uint8_t>& bytes) {
        int length = static_cast<int>(bytes.size());
        return handler.handleMsg(reinterpret_cast<const char*>(bytes.data()), &length);
    }

    FakeHttpStream raw_;
    COutboundQueue queue_{1u << 20};
    CServiceConfig config_;
    // The binder must outlive the handler, whose destructor calls unbind. A handler made in a test
    // body is gone before the fixture's members.
    FakeBinder binder_;
};

// The key and its accept value are the sample pair from the WebSocket standard. The whole reply is
// compared, so the order of the headers counts too.
TEST_F(CWebSocketRequestHandlerTest, HandshakeReplyForTheSampleKey) {
    auto handler = Make();
    EXPECT_EQ(binder_.binds, 1);
    EXPECT_TRUE(handler->handshake("dGhlIHNhbXBsZSBub25jZQ=="));
    EXPECT_EQ(Sent(),
              "HTTP/1.1 101 Switching Protocols\r\nConnection: upgrade\r\n"
              "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\nUpgrade: websocket\r\n\r\n");
}

TEST_F(CWebSocketRequestHandlerTest, GreetingAndPluginTextsGoOutAsScrambledFrames) {
    auto handler = Make();
    int length = 19;
    handler->sendMsg(0, "pushport connect ok", &length);
    const std::string reply = "{\n   \"id\" : 3,\n   \"result\" : true\n}\n";
    int replyLength = static_cast<int>(reply.size());
    // Speaks as the bus: the callback given at bind time must end in the same queue as sendMsg,
    // behind the greeting.
    binder_.callbacks.send(0, reply.c_str(), &replyLength);
    const std::string wire = Sent();
    EXPECT_EQ(static_cast<uint8_t>(wire[0]), 0x81);
    const auto messages = DecodeServerFrames(wire);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "pushport connect ok");
    EXPECT_EQ(messages[1], reply);
}

TEST_F(CWebSocketRequestHandlerTest, BinaryFlagGivesABinaryFrame) {
    auto handler = Make();
    int length = 3;
    handler->sendMsg(1, "abc", &length);
    EXPECT_EQ(static_cast<uint8_t>(Sent()[0]), 0x82);
}

TEST_F(CWebSocketRequestHandlerTest, CompleteMessagesReachThePluginDecoded) {
    auto handler = Make();
    const std::string request = R"({"method":"GetVersion","params":{},"id":4})";
    // The 42-byte request becomes 56 base64 characters, split 33 and 23. With six bytes of header
    // and mask each, the frames take 39 and 29 bytes.
    const std::vector<uint8_t> frames = ClientFrame(request, 33);
    // Twenty bytes end inside the first frame, so the handler has to keep them and post nothing
    // yet. The next call brings the rest of that frame together with the continuation.
    Feed(*handler, std::vector<uint8_t>(frames.begin(), frames.begin() + 20));
    EXPECT_TRUE(binder_.plugin.posts.empty());
    Feed(*handler, std::vector<uint8_t>(frames.begin() + 20, frames.end()));
    Feed(*handler, ClientFrame(request));
    ASSERT_EQ(binder_.plugin.posts.size(), 2u);
    EXPECT_EQ(binder_.plugin.posts[1].text, request);
    EXPECT_EQ(binder_.plugin.posts[0].isBinary, 0);
    EXPECT_EQ(binder_.plugin.posts[0].text, request);
}

TEST_F(CWebSocketRequestHandlerTest, PingGetsAPongEchoingItsPayload) {
    auto handler = Make();
    std::vector<uint8_t> ping = {0x89, 0x80 | 2, 1, 2, 3, 4, 'h' ^ 1, 'i' ^ 2};
    Feed(*handler, ping);
    // The pong goes out unmasked, hence 0x02 as its length byte. The explicit length of 4 makes
    // the string independent of any zero byte.
    EXPECT_EQ(Sent(), std::string("\x8A\x02hi", 4));
}

TEST_F(CWebSocketRequestHandlerTest, CloseFrameIsEchoedAsTheLastFrame) {
    auto handler = Make();
    // A zero mask leaves the payload readable: 0x03E8 is 1000, the code for a normal close.
    Feed(*handler, {0x88, 0x82, 0, 0, 0, 0, 0x03, 0xE8});
    EXPECT_TRUE(queue_.HasLast());
    EXPECT_EQ(Sent(), std::string("\x88\x02\x03\xE8", 4));
    int length = 2;
    handler->sendMsg(0, "{}", &length);
    // Once the close frame is queued as the last one, later messages are dropped without a trace
    // on the wire.
    EXPECT_TRUE(Sent().empty());
}

TEST_F(CWebSocketRequestHandlerTest, AClosingBeforeAnythingWentOutKeepsTheHandshakeReply) {
    auto handler = Make();
    handler->handshake("dGhlIHNhbXBsZSBub25jZQ==");
    int length = 19;
    handler->sendMsg(0, "pushport connect ok", &length);
    Feed(*handler, ClientFrame("{}", 0) /* a text frame */);
    // 0xC3 opens a two-byte sequence, but 0x28 is no continuation byte. The answer is a close with
    // 1007 (0x03EF), and the handshake reply still waiting in the queue must survive it, or the
    // page would get a frame before its upgrade.
    Feed(*handler, {0x81, 0x82, 0, 0, 0, 0, 0xC3, 0x28});  // not UTF-8
    const std::string wire = Sent();
    EXPECT_EQ(wire.rfind("HTTP/1.1 101 Switching Protocols\r\n", 0), 0u);
    EXPECT_EQ(wire.substr(wire.size() - 4), std::string("\x88\x02\x03\xEF", 4));
}

TEST_F(CWebSocketRequestHandlerTest, OversizedFrameClosesWith1009) {
    config_.maxFrameBytes = 100;
    auto handler = Make();
    // 200 bytes grow to 268 in base64, past the limit of 100. The close frame is then the only
    // output and the plugin sees nothing.
    Feed(*handler, ClientFrame(std::string(200, 'x')));
    EXPECT_EQ(Sent(), std::string("\x88\x02\x03\xF1", 4));
    EXPECT_TRUE(binder_.plugin.posts.empty());
}

TEST_F(CWebSocketRequestHandlerTest, AQueuePastItsLimitClosesWith1008AndFinishesTheStartedFrame) {
    // Declared before the handler, so it is destroyed after it.
    COutboundQueue small(1000);
    CWebSocketRequestHandler handler(small, config_, binder_);
    raw_.budget = 100;  // the page reads the first 100 bytes, then stops
    const std::string text(600, 'q');
    int length = static_cast<int>(text.size());
    // 600 bytes become 800 in base64, 801 with the zero and 805 with the header, so one frame fits
    // under the limit of 1000 and a second does not.
    handler.sendMsg(0, text.data(), &length);
    // The stream has taken 100 of the 805 bytes. That frame can no longer be dropped, because the
    // page would read whatever follows as its remaining 705 bytes.
    EXPECT_EQ(small.Flush(raw_), COutboundQueue::FlushResult::Blocked);
    for (int i = 0; i < 5; ++i) {
        handler.sendMsg(0, text.data(), &length);
    }
    EXPECT_TRUE(small.Overflowed());
    EXPECT_TRUE(small.HasLast());
    raw_.budget = -1;
    // Nothing was taken from the stream before, so this also holds the first 100 bytes.
    const std::string wire = raw_.FlushAndTake(small);
    // The first frame whole, then the close frame with 1008; the frames that had not started are gone.
    const std::string closing("\x88\x02\x03\xF0", 4);
    ASSERT_GE(wire.size(), closing.size());
    EXPECT_EQ(wire.substr(wire.size() - closing.size()), closing);
    const auto messages = DecodeServerFrames(wire.substr(0, wire.size() - closing.size()));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], text);
}

TEST_F(CWebSocketRequestHandlerTest, DestructionUnbindsThePlugin) {
    auto handler = Make();
    handler.reset();
    EXPECT_EQ(binder_.unbinds, 1);
    EXPECT_EQ(binder_.unbound, &binder_.plugin);
}

TEST_F(CWebSocketRequestHandlerTest, WithoutBusTheGreetingStillGoesOut) {
    binder_.available = false;
    auto handler = Make();
    EXPECT_FALSE(handler->hasPlugin());
    // The handler accepts a key of any shape here; CheckWebSocketHandshake is what tests its form.
    EXPECT_TRUE(handler->handshake("key"));
    int length = 19;
    handler->sendMsg(0, "pushport connect ok", &length);
    Feed(*handler, ClientFrame("{}"));
    EXPECT_TRUE(binder_.plugin.posts.empty());
    EXPECT_FALSE(Sent().empty());
}

TEST_F(CWebSocketRequestHandlerTest, PartialSendsAreCompleted) {
    raw_.maxChunk = 7;
    auto handler = Make();
    // 70000 bytes make a payload of 93337, which needs the 64-bit length form. At seven bytes a
    // send, the frame takes more than 13000 sends.
    const std::string text(70000, 'z');
    int length = static_cast<int>(text.size());
    handler->sendMsg(0, text.data(), &length);
    const auto messages = DecodeServerFrames(Sent());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], text);
}

TEST_F(CWebSocketRequestHandlerTest, FramesFromSeveralThreadsNeverInterleave) {
    raw_.maxChunk = 5;
    auto handler = Make();
    // All frames together stay near 41 kB, far below the queue's limit of 1 MiB, so no overflow
    // can close the connection however slowly the writer runs.
    std::atomic<bool> sending{true};
    std::string wire;
    std::thread writer([&] {
        while (sending.load()) {
            wire += Sent();
        }
    });
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t) {
        senders.emplace_back([&handler, t] {
            const std::string text(300 + t, static_cast<char>('a' + t));
            for (int i = 0; i < 25; ++i) {
                int length = static_cast<int>(text.size());
                handler->sendMsg(0, text.data(), &length);
            }
        });
    }
    for (auto& sender : senders) {
        sender.join();
    }
    // The senders are joined before the flag drops, and the writer before wire is touched here,
    // since the string has no lock. The last Sent picks up what was queued after the writer's
    // final flush.
    sending.store(false);
    writer.join();
    wire += Sent();
    const auto messages = DecodeServerFrames(wire);
    ASSERT_EQ(messages.size(), 100u);
    for (const std::string& message : messages) {
        // Each thread has its own letter and length, 300 for 'a' up to 303 for 'd', so a mixed or
        // cut message fails one of the two checks.
        ASSERT_EQ(message.size(), 300u + static_cast<size_t>(message[0] - 'a'));
        EXPECT_EQ(message.find_first_not_of(message[0]), std::string::npos);
    }
}

}  // namespace
}  // namespace HttpServer
