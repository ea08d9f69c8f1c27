/*
 * Covers the sealing of frames: damage must be found and placed in the header or in the payload.
 * FrameWriter seals a frame, FrameParser::ParseOne reads it back, and CheckFrame judges the two
 * parts that came out. ParseOne is expected to accept the altered frames too, so finding the
 * damage is left to CheckFrame.
 */
#include "sdkshelf/streamformat/FrameCheck.h"

#include <gtest/gtest.h>

#include <cstring>

#include "sdkshelf/streamformat/FrameParser.h"
#include "sdkshelf/streamformat/FrameWriter.h"

namespace Streamformat {
namespace {

TEST(FrameCheckTest, Crc32IsTheStandardOne) {
    const char text[] = "123456789";
    // The length 9 leaves out the terminating null of the array.
    EXPECT_EQ(Crc32(reinterpret_cast<const uint8_t*>(text), 9), 0xCBF43926u);
    EXPECT_EQ(Crc32(nullptr, 0), 0u);
}

// A written frame is intact; a changed byte anywhere is found, in the part it lies in.
TEST(FrameCheckTest, AByteChangedAfterWritingIsFoundInItsPart) {
    FrameHeader header{};
    header.kind = kFrameVideoJpeg;
    header.sequence = 7;
    header.timestampMs = 280;
    const std::vector<uint8_t> written = FrameWriter::Write(header, std::vector<uint8_t>(300, 0x5A));
    struct Case {
        size_t offset;
        FrameIntegrity expected;
    };
    // The stored check values sit in the header, so changing them counts as header damage,
    // dataCheck included. The last two offsets are the first and last of the 300 payload bytes,
    // which shows that the check covers both ends.
    const Case cases[] = {
        {offsetof(FrameHeader, sequence), FrameIntegrity::kHeaderAltered},
        {offsetof(FrameHeader, year), FrameIntegrity::kHeaderAltered},
        {offsetof(FrameHeader, dataCheck), FrameIntegrity::kHeaderAltered},
        {offsetof(FrameHeader, headerCheck) + 1, FrameIntegrity::kHeaderAltered},
        {kFrameHeaderSize, FrameIntegrity::kDataAltered},
        {kFrameHeaderSize + 299, FrameIntegrity::kDataAltered},
    };
    Frame frame;
    ASSERT_TRUE(FrameParser::ParseOne(written.data(), written.size(), frame));
    EXPECT_EQ(CheckFrame(frame.header, frame.payload), FrameIntegrity::kIntact);
    for (const Case& c : cases) {
        std::vector<uint8_t> altered = written;
        // Flipping one bit of a fresh copy guarantees a different byte whatever its value was.
        altered[c.offset] ^= 0x01;
        ASSERT_TRUE(FrameParser::ParseOne(altered.data(), altered.size(), frame)) << c.offset;
        EXPECT_EQ(CheckFrame(frame.header, frame.payload), c.expected) << "byte " << c.offset;
    }
}

TEST(FrameCheckTest, AFramePassedOnAsItIsKeepsItsCheckValues) {
    FrameHeader header{};
    header.kind = kFrameVideoJpeg;
    const std::vector<uint8_t> written = FrameWriter::Write(header, {1, 2, 3});
    Frame frame;
    ASSERT_TRUE(FrameParser::ParseOne(written.data(), written.size(), frame));
    EXPECT_EQ(FrameWriter::WriteAsIs(frame.header, frame.payload), written);
    // The header still holds the check value of {1, 2, 3}, so the mismatch has to survive being
    // written and parsed again.
    frame.payload[0] = 9;
    const std::vector<uint8_t> passedOn = FrameWriter::WriteAsIs(frame.header, frame.payload);
    ASSERT_TRUE(FrameParser::ParseOne(passedOn.data(), passedOn.size(), frame));
    EXPECT_EQ(CheckFrame(frame.header, frame.payload), FrameIntegrity::kDataAltered) << "not sealed anew";
}

}  // namespace
}  // namespace Streamformat
