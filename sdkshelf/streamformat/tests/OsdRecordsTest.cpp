// The texts of an on-screen display frame read back as written; a payload cut short is refused.
#include "sdkshelf/streamformat/OsdRecords.h"

#include <gtest/gtest.h>

#include "sdkshelf/streamformat/FrameHeader.h"

namespace {

using Streamformat::OsdText;

TEST(OsdRecordsTest, TextsReadBackAsWrittenAndCutPayloadsAreRefused) {
    // The line break inside the first text and the empty second text must both survive the round
    // trip.
    const std::vector<OsdText> texts = {{1, 24, 300, 200, "first\nsecond"}, {0, 16, 5, 6, ""}};
    const std::vector<uint8_t> payload = Streamformat::WriteOsdTexts(texts);
    std::vector<OsdText> read;
    ASSERT_TRUE(Streamformat::ReadOsdTexts(payload.data(), payload.size(), read));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].alignment, 1);
    EXPECT_EQ(read[0].fontSize, 24);
    EXPECT_EQ(read[0].x, 300);
    EXPECT_EQ(read[0].y, 200);
    EXPECT_EQ(read[0].text, "first\nsecond");
    EXPECT_EQ(read[1].text, "");
    // The cuts leave nothing, 3 bytes, 10 bytes and all but the last byte. None may pass as a
    // shorter list of texts.
    for (size_t cut : {size_t{0}, size_t{3}, size_t{10}, payload.size() - 1}) {
        EXPECT_FALSE(Streamformat::ReadOsdTexts(payload.data(), cut, read)) << cut;
    }
    std::vector<uint8_t> longer = payload;
    longer.push_back(0);
    // One byte too many is refused as well: the records must use up the payload exactly.
    EXPECT_FALSE(Streamformat::ReadOsdTexts(longer.data(), longer.size(), read));
}

TEST(OsdRecordsTest, VideoEncodingLivesInTheHighByteOfTheFlags) {
    Streamformat::FrameHeader header{};
    header.flags = Streamformat::kFlagKeyFrame;
    // Flags without an encoding in the high byte read as encoding 2.
    EXPECT_EQ(Streamformat::VideoEncoding(header), 2);
    Streamformat::SetVideoEncoding(header, 13);
    EXPECT_EQ(Streamformat::VideoEncoding(header), 13);
    EXPECT_EQ(header.flags & Streamformat::kFlagKeyFrame, Streamformat::kFlagKeyFrame);
    Streamformat::SetVideoEncoding(header, 2);
    // Setting 2 clears the high byte again, so the default leaves no trace in the flags.
    EXPECT_EQ(header.flags, Streamformat::kFlagKeyFrame);
}

}  // namespace
