/*
 * Covers how frames are cut out of a byte stream, both through a parser fed in pieces and through
 * the one-shot ParseOne. MakeFrame builds valid frames with FrameWriter, and the tests then split
 * them, put stray bytes before them, shorten them or overwrite their length. A fed parser is
 * drained with Next after Feed, and its byte counters must agree with what was fed.
 */
#include "sdkshelf/streamformat/FrameParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "sdkshelf/streamformat/FrameWriter.h"

namespace Streamformat {
namespace {

std::vector<uint8_t> MakeFrame(uint32_t sequence, size_t payloadSize) {
    FrameHeader header{};
    header.kind = kFrameVideoJpeg;
    header.sequence = sequence;
    header.channel = 2;
    std::vector<uint8_t> payload(payloadSize);
    for (size_t i = 0; i < payloadSize; ++i) {
        // The sum wraps at 256. Starting the pattern at the sequence number makes payloads of
        // neighbouring frames differ, so a mix-up between frames shows.
        payload[i] = static_cast<uint8_t>(i + sequence);
    }
    return FrameWriter::Write(header, payload);
}

TEST(FrameParserTest, ReadsFramesFedInPiecesOfAnySize) {
    std::vector<uint8_t> stream;
    for (uint32_t i = 0; i < 3; ++i) {
        auto frame = MakeFrame(i, 100 + i);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    // Pieces of 1 byte split each header and payload, while larger ones can end one frame and
    // begin the next.
    for (size_t piece : {1u, 7u, 48u, 1000u}) {
        FrameParser parser;
        std::vector<Frame> frames;
        for (size_t at = 0; at < stream.size(); at += piece) {
            parser.Feed(stream.data() + at, std::min(piece, stream.size() - at));
            Frame frame;
            // One piece may complete several frames, so Next is called until it has none left.
            while (parser.Next(frame)) {
                frames.push_back(frame);
            }
        }
        ASSERT_EQ(frames.size(), 3u) << "piece " << piece;
        for (uint32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(frames[i].header.sequence, i);
            EXPECT_EQ(frames[i].header.channel, 2);
            EXPECT_EQ(frames[i].payload.size(), 100 + i);
            EXPECT_EQ(frames[i].payload[5], static_cast<uint8_t>(5 + i));
        }
        EXPECT_EQ(parser.PendingBytes(), 0u);
    }
}

TEST(FrameParserTest, SkipsDamagedBytesToTheNextFrame) {
    std::vector<uint8_t> stream = {1, 2, 3, 'W', 'L'};
    auto frame = MakeFrame(9, 10);
    stream.insert(stream.end(), frame.begin(), frame.end());
    FrameParser parser;
    parser.Feed(stream.data(), stream.size());
    Frame out;
    ASSERT_TRUE(parser.Next(out));
    EXPECT_EQ(out.header.sequence, 9u);
    // All five bytes ahead of the frame count as skipped, the trailing 'W' and 'L' included.
    EXPECT_EQ(parser.SkippedBytes(), 5u);
}

TEST(FrameParserTest, RefusesAnOversizedLengthAndATruncatedFrame) {
    auto frame = MakeFrame(1, 10);
    Frame out;
    EXPECT_FALSE(FrameParser::ParseOne(frame.data(), frame.size() - 1, out));
    size_t consumed = 0;
    EXPECT_TRUE(FrameParser::ParseOne(frame.data(), frame.size(), out, &consumed));
    EXPECT_EQ(consumed, frame.size());
    FrameHeader header;
    // The header is copied out, changed and copied back, as a byte buffer may not simply be
    // accessed as a FrameHeader.
    std::memcpy(&header, frame.data(), sizeof(header));
    // This is the smallest length above the limit.
    header.payloadLength = kMaxPayload + 1;
    std::memcpy(frame.data(), &header, sizeof(header));
    EXPECT_FALSE(FrameParser::ParseOne(frame.data(), frame.size(), out));
}

}  // namespace
}  // namespace Streamformat
