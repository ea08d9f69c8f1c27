// Receiving frames: splits, fragments, control frames, limits and the protocol's rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "webservice/CWebSocketReader.h"
#include "webservice/WebSocketFrame.h"

namespace HttpServer {
namespace {

// Frames are built byte by byte, fed to a CWebSocketReader, and judged by what reaches this sink,
// by the result of Feed and by the close code. Frame makes one frame and Join puts several into
// one read. The reader hands over a message when its last fragment is complete, and pings as they
// come. It keeps its state between calls of Feed, so the fixture's reader can be given a frame in
// pieces, while the table of broken frames uses a new reader for each case.
struct RecordingSink : CWebSocketReader::ISink {
    struct Message {
        bool isBinary;
        std::string bytes;
    };
    void OnMessage(bool isBinary, const uint8_t* payload, size_t length) override {
        // The bytes are copied into a string, so the record does not depend on the reader's buffer
        // after the call.
        messages.push_back({isBinary, std::string(reinterpret_cast<const char*>(payload), length)});
    }
    void OnPing(const uint8_t* payload, size_t length) override {
        ++pings;
        lastPing.assign(reinterpret_cast<const char*>(payload), length);
    }

    std::vector<Message> messages;
    int pings = 0;
    std::string lastPing;
};

// A client frame: masked unless told otherwise.
std::vector<uint8_t> Frame(uint8_t opcode, const std::string& payload, bool fin = true, bool mask = true) {
    std::vector<uint8_t> frame;
    AppendFrameHeader(frame, opcode, payload.size());
    if (!fin) {
        // Clears the top bit, FIN, so that more fragments must follow: a text frame's 0x81 becomes
        // 0x01.
        frame[0] &= 0x7F;
    }
    const uint8_t key[4] = {0x12, 0x34, 0x56, 0x78};
    if (mask) {
        // The top bit of the second byte announces the mask: a length of 5 turns from 0x05 into
        // 0x85. The key has to come after the length bytes and before the payload.
        frame[1] |= 0x80;
        frame.insert(frame.end(), key, key + 4);
    }
    for (size_t i = 0; i < payload.size(); ++i) {
        // The four key bytes repeat over the payload, so its fifth byte uses key[0] again.
        frame.push_back(static_cast<uint8_t>(payload[i]) ^ (mask ? key[i % 4] : 0));
    }
    return frame;
}

// One buffer for several frames makes a single Feed meet them all, as when they arrive in one
// network read.
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

class CWebSocketReaderTest : public ::testing::Test {
  protected:
    CWebSocketReader::Result Feed(const std::vector<uint8_t>& bytes) {
        return reader.Feed(bytes.data(), bytes.size(), sink);
    }

    // The first limit is for one frame (1,048,576 bytes), the second for a whole message over all
    // its fragments (2,097,152 bytes).
    CWebSocketReader reader{1u << 20, 2u << 20};
    RecordingSink sink;
};

TEST_F(CWebSocketReaderTest, PayloadSizesAroundTheLengthForms) {
    // These are the edges of the three length forms: 125 is the last in the 7-bit form, 126 and
    // 65535 are the ends of the 16-bit form, and 65536 is the first to need 64 bits.
    for (size_t size : {size_t{125}, size_t{126}, size_t{65535}, size_t{65536}}) {
        const std::string payload(size, 'x');
        EXPECT_EQ(Feed(Frame(kOpText, payload)), CWebSocketReader::Result::Continue);
        ASSERT_EQ(sink.messages.size(), 1u) << size;
        EXPECT_EQ(sink.messages[0].bytes, payload);
        EXPECT_FALSE(sink.messages[0].isBinary);
        sink.messages.clear();
    }
}

TEST_F(CWebSocketReaderTest, EverySplitPointIsParsedOnceComplete) {
    // The frame has 2 + 2 + 4 + 300 = 308 bytes, so the cuts from 1 to 307 fall inside the header,
    // the extended length, the key and the payload in turn.
    const std::vector<uint8_t> frame = Frame(kOpText, std::string(300, 'k'));
    for (size_t cut = 1; cut < frame.size(); ++cut) {
        const std::vector<uint8_t> head(frame.begin(), frame.begin() + static_cast<long>(cut));
        const std::vector<uint8_t> tail(frame.begin() + static_cast<long>(cut), frame.end());
        Feed(head);
        ASSERT_TRUE(sink.messages.empty()) << cut;
        Feed(tail);
        ASSERT_EQ(sink.messages.size(), 1u) << cut;
        // Nothing may stay buffered, or the next round would start in the middle of old bytes.
        EXPECT_EQ(reader.BufferedBytes(), 0u);
        sink.messages.clear();
    }
}

TEST_F(CWebSocketReaderTest, TwoFramesInOneReadAreHandledInOrder) {
    Feed(Join({Frame(kOpText, "first"), Frame(kOpBinary, "second")}));
    ASSERT_EQ(sink.messages.size(), 2u);
    EXPECT_EQ(sink.messages[0].bytes, "first");
    EXPECT_EQ(sink.messages[1].bytes, "second");
    EXPECT_TRUE(sink.messages[1].isBinary);
}

TEST_F(CWebSocketReaderTest, FragmentedMessageWithPingInBetween) {
    // A control frame may stand between fragments and must not disturb the message being
    // collected. The empty middle fragment adds nothing and does not end it, and the type comes
    // from the first frame.
    Feed(Join({Frame(kOpText, "ab", false), Frame(kOpPing, "p"), Frame(kOpContinuation, "", false),
               Frame(kOpContinuation, "cd", false), Frame(kOpContinuation, "ef")}));
    EXPECT_EQ(sink.pings, 1);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].bytes, "abcdef");
    EXPECT_FALSE(sink.messages[0].isBinary);
}

TEST_F(CWebSocketReaderTest, EmptyMessagesAndPongsDoNothing) {
    // Complete messages without a payload are not handed to the sink, and a pong is consumed
    // without any call.
    Feed(Join({Frame(kOpText, ""), Frame(kOpPong, "x"), Frame(kOpBinary, "")}));
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(sink.pings, 0);
    EXPECT_EQ(reader.BufferedBytes(), 0u);
}

TEST_F(CWebSocketReaderTest, AnEmptyFinalFragmentCompletesItsMessage) {
    // Here the last frame is empty but the message is not, so it must be delivered, and the next
    // text must start afresh.
    Feed(Join({Frame(kOpText, "abc", false), Frame(kOpContinuation, "")}));
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].bytes, "abc");
    Feed(Frame(kOpText, "next"));
    ASSERT_EQ(sink.messages.size(), 2u);
    EXPECT_EQ(sink.messages[1].bytes, "next");
    // The opposite case: the first fragment is empty, yet it must still open the message and fix
    // its type as binary.
    Feed(Join({Frame(kOpBinary, "", false), Frame(kOpContinuation, "xy")}));
    ASSERT_EQ(sink.messages.size(), 3u);
    EXPECT_TRUE(sink.messages[2].isBinary);
}

TEST_F(CWebSocketReaderTest, PingPayloadIsHandedOn) {
    Feed(Frame(kOpPing, "are you there"));
    EXPECT_EQ(sink.lastPing, "are you there");
}

// Works on its own copy of the frame. The first byte holds FIN, the three RSV bits and the opcode:
// 0xC1 is FIN, RSV1 and text, while 0x91 is FIN, RSV3 and text.
std::vector<uint8_t> WithFirstByte(std::vector<uint8_t> frame, uint8_t first) {
    frame[0] = first;
    return frame;
}

// The payload is passed raw: a two-byte code with the high byte first, then the reason. For
// example, 03 E8 is 1000, and an empty payload means no code at all.
std::vector<uint8_t> CloseWith(const std::string& payload) {
    return Frame(kOpClose, payload);
}

TEST_F(CWebSocketReaderTest, FramesThatBreakTheProtocolEndWithTheirCode) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint16_t code;
    };
    // Longer than the 125 bytes a control frame may carry, so its header uses the 16-bit length
    // form.
    const std::string twoHundred(200, 'p');
    // The expected code separates broken framing from bad text. In C3 28 the second byte is no
    // continuation byte. E2 82 is the start of a three-byte character, so that text becomes wrong
    // when the empty final fragment ends it.
    const Case cases[] = {
        {"RSV1 set", WithFirstByte(Frame(kOpText, "a"), 0xC1), kCloseProtocolError},
        {"RSV3 set", WithFirstByte(Frame(kOpText, "a"), 0x91), kCloseProtocolError},
        {"reserved data opcode", Frame(3, "y"), kCloseProtocolError},
        {"reserved control opcode", Frame(15, "z"), kCloseProtocolError},
        {"unmasked client frame", Frame(kOpText, "a", true, false), kCloseProtocolError},
        {"fragmented ping", Frame(kOpPing, "a", false), kCloseProtocolError},
        {"ping over 125 bytes", Frame(kOpPing, twoHundred), kCloseProtocolError},
        {"continuation without a message", Frame(kOpContinuation, "a"), kCloseProtocolError},
        {"text inside a fragmented message", Join({Frame(kOpText, "a", false), Frame(kOpText, "b")}),
         kCloseProtocolError},
        {"close with one byte", CloseWith("\x03"), kCloseProtocolError},
        {"close code 1005", CloseWith("\x03\xED"), kCloseProtocolError},
        {"close code 999", CloseWith("\x03\xE7"), kCloseProtocolError},
        {"close code 2999", CloseWith("\x0B\xB7"), kCloseProtocolError},
        {"close code 5000", CloseWith("\x13\x88"), kCloseProtocolError},
        {"close reason not UTF-8", CloseWith("\x03\xE8\xC3\x28"), kCloseInvalidData},
        {"text not UTF-8", Frame(kOpText, "\xC3\x28"), kCloseInvalidData},
        {"text with a surrogate", Frame(kOpText, "\xED\xA0\x80"), kCloseInvalidData},
        {"text with an overlong form", Frame(kOpText, "\xC0\xAF"), kCloseInvalidData},
        {"text ending inside a sequence",
         Join({Frame(kOpText, "\xE2\x82", false), Frame(kOpContinuation, "")}), kCloseInvalidData},
        {"bad UTF-8 in a later fragment", Join({Frame(kOpText, "ok", false), Frame(kOpContinuation, "\xFF")}),
         kCloseInvalidData},
    };
    for (const Case& c : cases) {
        // A failure must not carry over into the next case, so each gets its own reader and sink.
        CWebSocketReader fresh(1u << 20, 2u << 20);
        RecordingSink events;
        EXPECT_EQ(fresh.Feed(c.bytes.data(), c.bytes.size(), events), CWebSocketReader::Result::Failed)
            << c.name;
        EXPECT_EQ(fresh.CloseCode(), c.code) << c.name;
        EXPECT_TRUE(events.messages.empty()) << c.name;
        // After a failure the reader holds on to none of the received bytes.
        EXPECT_EQ(fresh.BufferedBytes(), 0u) << c.name;
    }
}

TEST_F(CWebSocketReaderTest, UTF8SplitAcrossFragmentsIsValid) {
    // The cuts fall inside characters: E2 82 AC is split after two bytes and F0 9F 98 80 in its
    // middle. The UTF-8 check must therefore carry its state from one fragment to the next.
    Feed(Join({Frame(kOpText, "\xE2\x82", false), Frame(kOpContinuation, "\xAC\xF0\x9F", false),
               Frame(kOpContinuation, "\x98\x80")}));
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].bytes, "\xE2\x82\xAC\xF0\x9F\x98\x80");
}

TEST_F(CWebSocketReaderTest, CloseEchoesTheCodeAndDropsEverythingAfter) {
    // The close code and the word bye are separate literals because a hex escape takes in all hex
    // digits that follow, and b is one.
    std::vector<uint8_t> bytes = Join({Frame(kOpText, "part", false),
                                       CloseWith("\x03\xE8"
                                                 "bye"),
                                       Frame(kOpText, "late")});
    EXPECT_EQ(Feed(bytes), CWebSocketReader::Result::Closed);
    EXPECT_EQ(reader.CloseCode(), kCloseNormal);
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(reader.BufferedBytes(), 0u);
    // The unfinished fragment with "part" is thrown away by the close, as its message can no
    // longer be completed.
    EXPECT_EQ(reader.AccumulatedBytes(), 0u);
    // Bytes after the close are swallowed and the result is Continue, so Closed is reported for
    // the close frame itself and not again.
    EXPECT_EQ(Feed(Frame(kOpText, "ignored")), CWebSocketReader::Result::Continue);
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(CWebSocketReaderTest, CloseWithoutCodeAndWithPrivateCodes) {
    // An empty close is valid and gives 0. The others are 0x0FA0 = 4000, 0x0BB8 = 3000 and 0x03F3
    // = 1011; 3000 is the first code above the refused 2999.
    for (const auto& [payload, code] : std::vector<std::pair<std::string, uint16_t>>{
             {"", 0}, {"\x0F\xA0", 4000}, {"\x0B\xB8", 3000}, {"\x03\xF3", 1011}}) {
        CWebSocketReader fresh(1000, 1000);
        const auto bytes = CloseWith(payload);
        EXPECT_EQ(fresh.Feed(bytes.data(), bytes.size(), sink), CWebSocketReader::Result::Closed);
        EXPECT_EQ(fresh.CloseCode(), code);
    }
}

TEST_F(CWebSocketReaderTest, CloseWaitsForItsPayload) {
    std::vector<uint8_t> frame = CloseWith(
        "\x03\xE8"
        "reason");
    // Seven bytes are the header (2), the key (4) and the first half of the close code, so the
    // reader cannot know the code yet and must wait.
    std::vector<uint8_t> head(frame.begin(), frame.begin() + 7);
    EXPECT_EQ(Feed(head), CWebSocketReader::Result::Continue);
    EXPECT_EQ(Feed(std::vector<uint8_t>(frame.begin() + 7, frame.end())), CWebSocketReader::Result::Closed);
}

TEST_F(CWebSocketReaderTest, OversizedFrameEndsAtItsHeader) {
    CWebSocketReader small(1000, 4000);
    std::vector<uint8_t> header;
    // The header declares 1001 bytes against a limit of 1000, and no payload is ever sent. The
    // refusal must come from the header alone, before anything is gathered.
    AppendFrameHeader(header, kOpText, 1001);
    // AppendFrameHeader leaves the mask bit unset. Without it the frame would fail as unmasked,
    // with the protocol error code instead of the size one.
    header[1] |= 0x80;
    header.insert(header.end(), {1, 2, 3, 4});
    EXPECT_EQ(small.Feed(header.data(), header.size(), sink), CWebSocketReader::Result::Failed);
    EXPECT_EQ(small.CloseCode(), kCloseTooBig);
    // The second byte announces a mask and a 64-bit length, which here is 0xFFFFFFFFFFFFFFF0.
    // Adding 16 to it would wrap to 0, so the length has to be compared with the limit before
    // anything is added to it.
    const std::vector<uint8_t> hostile = {0x81, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                          0xFF, 0xFF, 0xF0, 1,    2,    3,    4};
    CWebSocketReader other(1000, 4000);
    EXPECT_EQ(other.Feed(hostile.data(), hostile.size(), sink), CWebSocketReader::Result::Failed);
    EXPECT_EQ(other.CloseCode(), kCloseTooBig);
}

TEST_F(CWebSocketReaderTest, OversizedMessageOverSeveralFragments) {
    CWebSocketReader small(1000, 2500);
    const std::string chunk(1000, 'm');
    // Each fragment is exactly at the frame limit and so allowed. Two make 2000 of the 2500 bytes
    // permitted; the third would make 3000 and fails, although it is no larger than the others.
    std::vector<uint8_t> bytes = Join({Frame(kOpText, chunk, false), Frame(kOpContinuation, chunk, false)});
    EXPECT_EQ(small.Feed(bytes.data(), bytes.size(), sink), CWebSocketReader::Result::Continue);
    std::vector<uint8_t> last = Frame(kOpContinuation, chunk);
    EXPECT_EQ(small.Feed(last.data(), last.size(), sink), CWebSocketReader::Result::Failed);
    EXPECT_EQ(small.CloseCode(), kCloseTooBig);
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(CWebSocketReaderTest, WithoutReceiverMessagesAreDropped) {
    // With delivery off, the text is neither handed to the sink nor kept, so the accumulated size
    // stays at 0.
    reader.SetDeliver(false);
    Feed(Frame(kOpText, "lost"));
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(reader.AccumulatedBytes(), 0u);
}

}  // namespace
}  // namespace HttpServer
