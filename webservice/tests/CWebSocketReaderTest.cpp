// Receiving frames: splits, fragments, control frames and limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "webservice/CWebSocketReader.h"
#include "webservice/WebSocketFrame.h"

namespace HttpServer {
namespace {

struct RecordingSink : CWebSocketReader::ISink {
    struct Message {
        bool isBinary;
        std::string bytes;
    };
    void OnMessage(bool isBinary, const uint8_t* payload, size_t length) override {
        messages.push_back({isBinary, std::string(reinterpret_cast<const char*>(payload), length)});
    }
    void OnPing() override { ++pings; }

    std::vector<Message> messages;
    int pings = 0;
};

// A client frame: masked unless told otherwise.
std::vector<uint8_t> Frame(uint8_t opcode, const std::string& payload, bool fin = true, bool mask = true) {
    std::vector<uint8_t> frame;
    AppendFrameHeader(frame, opcode, payload.size());
    if (!fin) {
        frame[0] &= 0x7F;
    }
    const uint8_t key[4] = {0x12, 0x34, 0x56, 0x78};
    if (mask) {
        frame[1] |= 0x80;
        frame.insert(frame.end(), key, key + 4);
    }
    for (size_t i = 0; i < payload.size(); ++i) {
        frame.push_back(static_cast<uint8_t>(payload[i]) ^ (mask ? key[i % 4] : 0));
    }
    return frame;
}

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

    CWebSocketReader reader{1u << 20, 2u << 20};
    RecordingSink sink;
};

TEST_F(CWebSocketReaderTest, PayloadSizesAroundTheLengthForms) {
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
    const std::vector<uint8_t> frame = Frame(kOpText, std::string(300, 'k'));
    for (size_t cut = 1; cut < frame.size(); ++cut) {
        const std::vector<uint8_t> head(frame.begin(), frame.begin() + static_cast<long>(cut));
        const std::vector<uint8_t> tail(frame.begin() + static_cast<long>(cut), frame.end());
        Feed(head);
        ASSERT_TRUE(sink.messages.empty()) << cut;
        Feed(tail);
        ASSERT_EQ(sink.messages.size(), 1u) << cut;
        EXPECT_EQ(reader.BufferedBytes(), 0u);
        sink.messages.clear();
    }
}

TEST_F(CWebSocketReaderTest, TwoFramesInOneReadAreHandledInOrder) {
    Feed(Join({Frame(kOpText, "first"), Frame(kOpBinary, "second", true, false)}));
    ASSERT_EQ(sink.messages.size(), 2u);
    EXPECT_EQ(sink.messages[0].bytes, "first");
    EXPECT_EQ(sink.messages[1].bytes, "second");
    EXPECT_TRUE(sink.messages[1].isBinary);
}

TEST_F(CWebSocketReaderTest, FragmentedMessageWithPingInBetween) {
    Feed(Join({Frame(kOpText, "ab", false), Frame(kOpPing, "p"), Frame(kOpContinuation, "", false),
               Frame(kOpContinuation, "cd", false), Frame(kOpContinuation, "ef")}));
    EXPECT_EQ(sink.pings, 1);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].bytes, "abcdef");
    EXPECT_FALSE(sink.messages[0].isBinary);
}

TEST_F(CWebSocketReaderTest, EmptyDataFramesAndOtherOpcodesDoNothing) {
    Feed(Join({Frame(kOpText, ""), Frame(kOpPong, "x"), Frame(3, "y"), Frame(15, "z")}));
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(sink.pings, 0);
    EXPECT_EQ(reader.BufferedBytes(), 0u);
}

TEST_F(CWebSocketReaderTest, CloseDropsUnparsedBytesAndThePartialMessage) {
    std::vector<uint8_t> bytes =
        Join({Frame(kOpText, "part", false), Frame(kOpClose, "bye"), Frame(kOpText, "late")});
    EXPECT_EQ(Feed(bytes), CWebSocketReader::Result::Close);
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(reader.BufferedBytes(), 0u);
    EXPECT_EQ(reader.AccumulatedBytes(), 0u);
}

TEST_F(CWebSocketReaderTest, CloseHeaderAloneEndsEvenBeforeItsPayload) {
    std::vector<uint8_t> frame = Frame(kOpClose, "reason");
    frame.resize(6);
    EXPECT_EQ(Feed(frame), CWebSocketReader::Result::Close);
}

TEST_F(CWebSocketReaderTest, OversizedFrameEndsAtItsHeader) {
    CWebSocketReader small(1000, 4000);
    std::vector<uint8_t> header;
    AppendFrameHeader(header, kOpText, 1001);
    EXPECT_EQ(small.Feed(header.data(), header.size(), sink), CWebSocketReader::Result::TooLarge);
    const std::vector<uint8_t> hostile = {0x81, 127, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0};
    CWebSocketReader other(1000, 4000);
    EXPECT_EQ(other.Feed(hostile.data(), hostile.size(), sink), CWebSocketReader::Result::TooLarge);
}

TEST_F(CWebSocketReaderTest, OversizedMessageOverSeveralFragments) {
    CWebSocketReader small(1000, 2500);
    const std::string chunk(1000, 'm');
    std::vector<uint8_t> bytes = Join({Frame(kOpText, chunk, false), Frame(kOpContinuation, chunk, false)});
    EXPECT_EQ(small.Feed(bytes.data(), bytes.size(), sink), CWebSocketReader::Result::Continue);
    std::vector<uint8_t> last = Frame(kOpContinuation, chunk);
    EXPECT_EQ(small.Feed(last.data(), last.size(), sink), CWebSocketReader::Result::TooLarge);
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(CWebSocketReaderTest, WithoutReceiverMessagesAreDropped) {
    reader.SetDeliver(false);
    Feed(Frame(kOpText, "lost"));
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(reader.AccumulatedBytes(), 0u);
}

}  // namespace
}  // namespace HttpServer
