// A crowd camera's density frames and region counts as the overlay keeps them, and the crop of the
// density picture to the part of the video the view shows.
#include "media/analytics/CCrowdDensityData.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Avcore::CCrowdDensityData;

// Lays out a density record byte by byte: marker at 0, total at 8, number of regions at 10, the
// region counts from 12, then width, height and one byte per cell. With two regions the width sits
// at 16, the height at 18 and the first cell at 20.
std::vector<unsigned char> DensityFrame(std::uint16_t total, const std::vector<std::uint16_t>& counts, int w, int h,
                                        std::uint16_t marker = 40) {
    std::vector<unsigned char> bytes(16 + 2 * counts.size() + static_cast<std::size_t>(w * h), 0);
    // Low byte first, written by shifts, so the record is the same whatever the byte order of the
    // machine.
    auto put = [&](std::size_t at, std::uint16_t v) {
        bytes[at] = static_cast<unsigned char>(v);
        bytes[at + 1] = static_cast<unsigned char>(v >> 8);
    };
    put(0, marker);
    put(8, total);
    put(10, static_cast<std::uint16_t>(counts.size()));
    for (std::size_t i = 0; i < counts.size(); ++i) {
        put(12 + 2 * i, counts[i]);
    }
    put(12 + 2 * counts.size(), static_cast<std::uint16_t>(w));
    put(14 + 2 * counts.size(), static_cast<std::uint16_t>(h));
    for (int i = 0; i < w * h; ++i) {
        // Cell i holds i * 10, so a test can tell every cell of a small grid apart. The cast keeps
        // the low eight bits: from cell 26 on the values wrap, 260 becoming 4.
        bytes[16 + 2 * counts.size() + static_cast<std::size_t>(i)] = static_cast<unsigned char>(i * 10);
    }
    return bytes;
}

// The order of the points matters: the first and third are opposite corners, and the label point
// is taken from the box they span.
const std::vector<Panekit::wpPoint> kSquare = {{1000, 2000}, {4000, 2000}, {4000, 6000}, {1000, 6000}};

TEST(CrowdDensityTest, ARegionLabelledGateCountingTwelveReadsGatePeople12) {
    CCrowdDensityData data;
    const auto frame = DensityFrame(30, {12}, 2, 2);
    ASSERT_TRUE(data.OnDensityFrame(frame.data(), static_cast<long>(frame.size()), 5, 1));
    // Rule coordinates run to 8191, so an extent of 819.1 divides them by ten: the right edge 4000
    // becomes 400 and the upper edge 2000 becomes 200.
    data.OnRegionRule(0, "Gate", kSquare, 819.1f, 819.1f);
    const auto texts = data.CountTexts("Total", "People");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "Total:30");
    EXPECT_EQ(texts[0].x, 10);
    EXPECT_EQ(texts[1].text, "GatePeople:12");
    // The upper-right corner of the box of the first and third points.
    EXPECT_FLOAT_EQ(texts[1].x, 400);
    EXPECT_FLOAT_EQ(texts[1].y, 200);
    EXPECT_TRUE(texts[1].rightAligned);
}

// 0xFFFF stands for "no count", for the total as well as for a region. Both regions get a label
// point, so the missing texts can only come from their counts.
TEST(CrowdDensityTest, CountsOfNoneDrawNoText) {
    CCrowdDensityData data;
    const auto frame = DensityFrame(0xFFFF, {0xFFFF, 3}, 1, 1);
    ASSERT_TRUE(data.OnDensityFrame(frame.data(), static_cast<long>(frame.size()), 0, 1));
    data.OnRegionRule(0, "A", kSquare, 100, 100);
    data.OnRegionRule(1, "B", kSquare, 100, 100);
    const auto texts = data.CountTexts("Total", "People");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "BPeople:3");
}

TEST(CrowdDensityTest, AFrameWithAnotherRegionCountResetsTheLabelPoints) {
    CCrowdDensityData data;
    const auto three = DensityFrame(9, {1, 2, 3}, 1, 1);
    ASSERT_TRUE(data.OnDensityFrame(three.data(), static_cast<long>(three.size()), 0, 1));
    for (std::size_t i = 0; i < 3; ++i) {
        data.OnRegionRule(i, "R", kSquare, 100, 100);
    }
    // Makes sure the points were there, so that their absence below is due to the second frame.
    EXPECT_TRUE(data.HasLabelPoint(0));
    const auto two = DensityFrame(7, {4, 5}, 1, 1);
    ASSERT_TRUE(data.OnDensityFrame(two.data(), static_cast<long>(two.size()), 0, 1));
    EXPECT_EQ(data.regionCount(), 2);
    EXPECT_FALSE(data.HasLabelPoint(0));
    EXPECT_FALSE(data.HasLabelPoint(1));
    // Only the total is drawn until region rules come again.
    const auto texts = data.CountTexts("Total", "People");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Total:7");
}

// The refused records come first and a take follows them, which shows that none of them left a
// grid waiting. Only then is the good record accepted.
TEST(CrowdDensityTest, WrongMarkersShortRecordsAndEmptyGridsChangeNothing) {
    CCrowdDensityData data;
    const auto wrong = DensityFrame(1, {}, 2, 2, 41);
    EXPECT_FALSE(data.OnDensityFrame(wrong.data(), static_cast<long>(wrong.size()), 0, 1));
    const auto good = DensityFrame(1, {2}, 3, 2);
    // The record is 16 + 2 + 6 = 24 bytes long; announcing 23 cuts off just the last cell, and the
    // whole record is refused.
    EXPECT_FALSE(data.OnDensityFrame(good.data(), static_cast<long>(good.size()) - 1, 0, 1));
    const auto empty = DensityFrame(1, {}, 0, 2);
    EXPECT_FALSE(data.OnDensityFrame(empty.data(), static_cast<long>(empty.size()), 0, 1));
    // A null record is refused although its stated length would be long enough.
    EXPECT_FALSE(data.OnDensityFrame(nullptr, 100, 0, 1));
    Avcore::HeatMapImage::GridData grid;
    EXPECT_FALSE(data.TakeFrame(grid));
    EXPECT_TRUE(grid.cells.empty());
    ASSERT_TRUE(data.OnDensityFrame(good.data(), static_cast<long>(good.size()), 8, 4));
    EXPECT_TRUE(data.TakeFrame(grid));
    EXPECT_EQ(grid.width, 3);
    EXPECT_EQ(grid.height, 2);
    EXPECT_EQ(grid.cells, (std::vector<std::uint8_t>{0, 10, 20, 30, 40, 50}));
    // Taking a frame uses it up, so a second take without a new record reports false.
    EXPECT_FALSE(data.TakeFrame(grid)) << "no new frame since";
}

TEST(CrowdCropTest, TheViewsPartOfTheVideoIsCutAtMultiplesOfFour) {
    // 16 x 8 picture whose pixel value is its row from the top.
    const int w = 16;
    const int h = 8;
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(w * 3 * h));
    for (int row = 0; row < h; ++row) {
        // Rows are stored bottom-up with three bytes per pixel: row 0 from the top goes to the
        // last 48 bytes, at offset 7 * 48 = 336.
        std::fill_n(picture.begin() + (h - 1 - row) * w * 3, w * 3, static_cast<std::uint8_t>(row));
    }
    std::vector<std::uint8_t> out;
    int ow = 0;
    int oh = 0;
    // The right half and lower half of a 160 x 80 video.
    ASSERT_TRUE(Avcore::CropCrowdPicture(picture, w, h, wpRect{80, 40, 160, 80}, wpRect{0, 0, 160, 80}, out, ow, oh));
    EXPECT_EQ(ow, 8);
    EXPECT_EQ(oh, 4);
    // Top row of the crop is picture row 4; it stays last in bottom-up order.
    EXPECT_EQ(out[static_cast<std::size_t>((oh - 1) * ow * 3)], 4);
    EXPECT_EQ(out[0], 7);
    // A view reaching past the video's right edge, 200 against 160, is refused, and so is the
    // empty view after it.
    EXPECT_FALSE(Avcore::CropCrowdPicture(picture, w, h, wpRect{80, 40, 200, 80}, wpRect{0, 0, 160, 80}, out, ow, oh));
    EXPECT_FALSE(Avcore::CropCrowdPicture(picture, w, h, wpRect{0, 0, 0, 0}, wpRect{0, 0, 160, 80}, out, ow, oh));
}

}  // namespace
