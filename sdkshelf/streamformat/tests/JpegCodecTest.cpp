/*
 * Covers JPEG encoding and decoding of pictures, reading a size without decoding, and the text
 * drawing of Picture. Most tests encode a picture with known colours, decode it and compare size
 * and sample pixels within a tolerance, because JPEG is lossy. The others feed damaged, empty or
 * oversized input and expect a plain failure result.
 */
#include "sdkshelf/streamformat/JpegCodec.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/PictureBound.h"
#include "platform/tests/LargestAllocation.h"
#include "sdkshelf/streamformat/FrameParser.h"

namespace Streamformat {
namespace {

// The frame the stream fuzz driver stopped on: 8 x 8 in its frame header, its JPEG's header claiming
// 64,779 x 22,019. Its size is read, and refused, without decoding; decoding is refused before the
// pixels are allocated.
TEST(JpegCodecTest, APictureClaimingAHugeSizeIsRefusedBeforeItsPixelsAreAllocated) {
    const std::vector<uint8_t> bytes = PictureTesting::ClaimingStreamFrame();
    Frame frame;
    ASSERT_TRUE(FrameParser::ParseOne(bytes.data(), bytes.size(), frame));
    EXPECT_EQ(frame.header.width, 8);
    int width = 0;
    int height = 0;
    Picture picture;
    {
        // The watch lives just for this block, so it covers the two codec calls and not the set-up
        // before them.
        PictureTesting::LargestAllocation watch;
        EXPECT_FALSE(JpegCodec::ReadSize(frame.payload.data(), frame.payload.size(), width, height));
        EXPECT_FALSE(JpegCodec::Decode(frame.payload.data(), frame.payload.size(), picture));
        EXPECT_LT(watch.Largest(), platform::kLargestPictureBytes);
    }
    // ReadSize refuses the picture but still hands out the size it read, so a caller must go by
    // the result and not by the numbers.
    EXPECT_EQ(width, static_cast<int>(PictureTesting::kClaimedWidth));
    EXPECT_EQ(height, static_cast<int>(PictureTesting::kClaimedHeight));
    EXPECT_EQ(picture.Width(), 0);
}

TEST(JpegCodecTest, ReadSizeGivesTheSizeWithoutDecoding) {
    const auto jpeg = JpegCodec::Encode(Picture(40, 24, {10, 20, 30}), 80);
    int width = 0;
    int height = 0;
    ASSERT_TRUE(JpegCodec::ReadSize(jpeg.data(), jpeg.size(), width, height));
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 24);
    // The first two bytes are the JPEG start marker, so this input is refused for what follows it
    // and not for its beginning.
    const uint8_t junk[] = {0xFF, 0xD8, 0x00, 0x01, 0x02};
    EXPECT_FALSE(JpegCodec::ReadSize(junk, sizeof(junk), width, height));
    EXPECT_FALSE(JpegCodec::ReadSize(nullptr, 0, width, height));
}

TEST(JpegCodecTest, EncodedPictureDecodesWithItsSizeAndColours) {
    Picture picture(64, 48, {200, 30, 30});
    // The right half, from column 32 on, becomes blue.
    picture.FillRect(32, 0, 32, 48, {20, 20, 220});
    auto jpeg = JpegCodec::Encode(picture, 90);
    ASSERT_GT(jpeg.size(), 4u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    Picture decoded;
    ASSERT_TRUE(JpegCodec::Decode(jpeg.data(), jpeg.size(), decoded));
    EXPECT_EQ(decoded.Width(), 64);
    EXPECT_EQ(decoded.Height(), 48);
    // Both samples lie well inside their halves, 24 columns from the colour edge at 32, where its
    // compression blur does not reach. The tolerance of 12 absorbs the remaining loss.
    EXPECT_NEAR(decoded.PixelAt(8, 8).r, 200, 12);
    EXPECT_NEAR(decoded.PixelAt(56, 8).b, 220, 12);
}

TEST(JpegCodecTest, RgbxRowsEncodeAsTheirColoursWithTheFourthByteLeftOut) {
    // Left half red, right half blue; the fourth byte differs on each side and must not matter.
    const int width = 64;
    const int height = 48;
    std::vector<uint8_t> rows(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Rows are packed without padding, 64 * 4 = 256 bytes each. Pixel (56, 40) therefore
            // starts at (40 * 64 + 56) * 4 = 10464.
            uint8_t* pixel = &rows[(static_cast<size_t>(y) * width + x) * 4];
            const bool left = x < width / 2;
            pixel[0] = left ? 200 : 20;
            pixel[1] = left ? 30 : 20;
            pixel[2] = left ? 30 : 220;
            pixel[3] = left ? 0 : 255;
        }
    }
    const auto jpeg = JpegCodec::EncodeRgbx(rows.data(), width, height, 90);
    Picture decoded;
    ASSERT_TRUE(JpegCodec::Decode(jpeg.data(), jpeg.size(), decoded));
    EXPECT_EQ(decoded.Width(), width);
    EXPECT_EQ(decoded.Height(), height);
    const Rgb red = decoded.PixelAt(8, 8);
    const Rgb blue = decoded.PixelAt(56, 40);
    EXPECT_NEAR(red.r, 200, 12);
    EXPECT_NEAR(red.b, 30, 12);
    EXPECT_NEAR(blue.r, 20, 12);
    EXPECT_NEAR(blue.b, 220, 12);
    // Null rows or a zero width give an empty result, which is how this encoder reports failure.
    EXPECT_TRUE(JpegCodec::EncodeRgbx(nullptr, width, height, 90).empty());
    EXPECT_TRUE(JpegCodec::EncodeRgbx(rows.data(), 0, height, 90).empty());
}

TEST(JpegCodecTest, DamagedDataIsAFailedResult) {
    Picture picture(32, 32, {10, 200, 10});
    auto jpeg = JpegCodec::Encode(picture, 80);
    Picture decoded;
    // A file cut in half must fail as a whole and not pass as a partly filled picture.
    EXPECT_FALSE(JpegCodec::Decode(jpeg.data(), jpeg.size() / 2, decoded));
    std::vector<uint8_t> garbage(200, 0x55);
    EXPECT_FALSE(JpegCodec::Decode(garbage.data(), garbage.size(), decoded));
    EXPECT_FALSE(JpegCodec::Decode(nullptr, 0, decoded));
}

TEST(JpegCodecTest, TextLeavesGlyphPixelsAndBlankCells) {
    Picture picture(60, 20, {0, 0, 0});
    // Two cells of 6 font pixels at scale 2 make 24. The sign without a glyph still takes its full
    // width.
    EXPECT_EQ(picture.DrawText(0, 0, "1?", 2, {255, 255, 255}), 24);
    // The stem of "1" is column 2 of the glyph: picture columns 4-5 at scale 2.
    EXPECT_EQ(picture.PixelAt(4, 4).r, 255);
    // "?" has no glyph: its cell stays blank.
    for (int x = 12; x < 24; ++x) {
        // The second cell spans columns 12 to 23, and its 8 font rows are 16 picture rows high.
        for (int y = 0; y < 16; ++y) {
            ASSERT_EQ(picture.PixelAt(x, y).r, 0);
        }
    }
}

}  // namespace
}  // namespace Streamformat
