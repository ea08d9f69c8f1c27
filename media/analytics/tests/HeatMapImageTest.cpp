// The heat picture helpers: the colour ramp, the grid-to-picture steps and the legend's labels.
#include "media/analytics/HeatMapImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "media/analytics/HeatColourRamp.h"
#include "media/analytics/HeatMapLegend.h"
#include "platform/RunFolder.h"

namespace {

using namespace Avcore;
namespace HMI = Avcore::HeatMapImage;

struct RampCase {
    int index;
    int red;
    int green;
    int blue;
};

TEST(HeatColourRampTest, EveryBandAndTheHandSetEntryMatchTheTable) {
    const RampCase cases[] = {
        {0, 0, 0, 0},        {5, 0, 0, 0},       {6, 0, 30, 255},    {51, 0, 255, 255},
        {52, 0, 255, 250},   {102, 0, 255, 0},   {103, 5, 255, 0},   {153, 255, 255, 0},
        {154, 255, 251, 0},  {200, 255, 136, 0}, {214, 255, 101, 0}, {215, 255, 100, 0},
        {216, 255, 96, 0},   {254, 255, 1, 0},   {255, 255, 0, 0},
    };
    for (const RampCase& c : cases) {
        const HeatColour colour = HeatColourRamp::At(c.index);
        EXPECT_EQ(colour.red, c.red) << c.index;
        EXPECT_EQ(colour.green, c.green) << c.index;
        EXPECT_EQ(colour.blue, c.blue) << c.index;
    }
    // Green falls steadily through the last band, never below 0.
    for (int i = 155; i < 256; ++i) {
        EXPECT_LE(HeatColourRamp::At(i).green, HeatColourRamp::At(i - 1).green) << i;
    }
}

TEST(HeatMapImageTest, GridRowsBecomeBottomUpGreyPixels) {
    const std::uint8_t grid[] = {10, 20, 30, 40, 50, 60};  // 3 columns, 2 rows
    std::vector<std::uint8_t> grey(3 * 2 * 3, 0);
    ASSERT_TRUE(HMI::GridToGray(24, 2, grey.data(), grid, 3));
    // The grid's first row is the image's last.
    EXPECT_EQ(grey[3 * 3 + 0], 10);
    EXPECT_EQ(grey[3 * 3 + 2], 10);
    EXPECT_EQ(grey[0], 40);
    EXPECT_EQ(grey[2 * 3 + 1], 60);
}

TEST(HeatMapImageTest, ResizeLeavesTheLastSourceColumnAndRowSpanBlack) {
    // 2 x 2 grey source of value 200 resized to 8 x 8: only the first half of each axis is
    // interpolated, the rest stays 0.
    std::vector<std::uint8_t> source(2 * 2 * 3, 200);
    std::vector<std::uint8_t> out(8 * 8 * 3, 0);
    ASSERT_TRUE(HMI::ResizeBilinear(24, out.data(), source.data(), 2, 2, 8, 8));
    auto at = [&](int x, int y) { return out[(y * 8 + x) * 3]; };
    EXPECT_EQ(at(0, 0), 200);
    EXPECT_EQ(at(3, 3), 200);
    EXPECT_EQ(at(4, 0), 0);
    EXPECT_EQ(at(0, 4), 0);
    EXPECT_EQ(at(7, 7), 0);
    EXPECT_FALSE(HMI::ResizeBilinear(16, out.data(), source.data(), 2, 2, 8, 8));
    EXPECT_FALSE(HMI::ResizeBilinear(24, out.data(), nullptr, 2, 2, 8, 8));
    EXPECT_FALSE(HMI::ResizeBilinear(24, out.data(), source.data(), 2, 0, 8, 8));
}

TEST(HeatMapImageTest, ResizeWeighsNeighboursInTenthsOfTenTwentyFour) {
    // One row 0 .. 100 stretched to four columns: x = 1 lies half way between the two sources.
    const std::vector<std::uint8_t> source = {0, 0, 0, 100, 100, 100, 0, 0, 0, 100, 100, 100};
    std::vector<std::uint8_t> out(4 * 4 * 3, 0);
    ASSERT_TRUE(HMI::ResizeBilinear(24, out.data(), source.data(), 2, 2, 4, 4));
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[3], 50);
}

TEST(HeatMapImageTest, MedianSmoothsOnlyPicturesOfFifteenPixelsOrMore) {
    // A single hot pixel in a flat picture is smoothed away; a 14-pixel picture keeps it.
    for (int size : {14, 15, 20}) {
        std::vector<std::uint8_t> image(static_cast<std::size_t>(size * size * 3), 40);
        const std::size_t centre = (static_cast<std::size_t>(size / 2) * size + size / 2) * 3;
        image[centre] = 250;
        const bool filtered = HMI::MedianFilter15(24, size, image.data(), size);
        EXPECT_EQ(filtered, size > 14) << size;
        EXPECT_EQ(image[centre], size > 14 ? 40 : 250) << size;
    }
}

TEST(HeatMapImageTest, MedianIsTheMiddleValueOfEveryWindowAndTheBorderKeepsItsValues) {
    // A ramp across the columns: the running median equals the column value at the centre.
    const int w = 30;
    const int h = 16;
    std::vector<std::uint8_t> image(static_cast<std::size_t>(w * h * 3));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int ch = 0; ch < 3; ++ch) {
                image[(y * w + x) * 3 + ch] = static_cast<std::uint8_t>(x * 5 + (y % 2));
            }
        }
    }
    const std::vector<std::uint8_t> before = image;
    ASSERT_TRUE(HMI::MedianFilter15(24, h, image.data(), w));
    for (int x = 7; x <= w - 8; ++x) {
        // Of 15 columns x 15 rows, the middle value lies in the centre column: rows alternate
        // between v and v + 1 (8 of one, 7 of the other).
        const int v = image[(8 * w + x) * 3];
        EXPECT_TRUE(v == x * 5 || v == x * 5 + 1) << x << " " << v;
        EXPECT_EQ(image[(8 * w + x) * 3 + 2], v);
    }
    EXPECT_EQ(image[(8 * w + 3) * 3], before[(8 * w + 3) * 3]);
    EXPECT_EQ(image[(2 * w + 10) * 3], before[(2 * w + 10) * 3]);
}

TEST(HeatMapImageTest, HotPixelsBlendSeventyThirtyAndColdOnesShowTheBackground) {
    // 2 x 1 picture, stride 8: a hot pixel and one at most 5.
    std::vector<std::uint8_t> heat = {0, 0, 255, 5, 5, 5, 0, 0};
    const std::vector<std::uint8_t> background = {100, 100, 100, 30, 60, 90, 0, 0};
    ASSERT_TRUE(HMI::BlendOnBackground(24, 1, heat.data(), background.data(), 2));
    EXPECT_EQ(heat[0], 30);
    EXPECT_EQ(heat[2], static_cast<std::uint8_t>(0.3f * 100 + 0.7f * 255));
    EXPECT_EQ(heat[3], 30);
    EXPECT_EQ(heat[4], 60);
    EXPECT_EQ(heat[5], 90);
}

TEST(HeatMapImageTest, ColouredGridFillsItsEmptyCellsWithTheGivenColour) {
    const std::uint8_t grid[] = {0, 255};  // 2 columns, 1 row
    std::vector<std::uint8_t> out(8, 0);
    ASSERT_TRUE(HMI::ColouriseGrid(1, grid, 0x00112233, 2, out.data()));
    // Empty cell: blue, green, red from bits 16, 8, 0.
    EXPECT_EQ(out[0], 0x11);
    EXPECT_EQ(out[1], 0x22);
    EXPECT_EQ(out[2], 0x33);
    // Hottest cell: red.
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(out[4], 0);
    EXPECT_EQ(out[5], 255);
    EXPECT_FALSE(HMI::ColouriseGrid(1, nullptr, 0, 2, out.data()));
    EXPECT_FALSE(HMI::ColouriseGrid(0, grid, 0, 2, out.data()));
}

TEST(HeatMapImageTest, StretchSpreadsTheGridOverTheWholeRange) {
    std::uint8_t grid[] = {50, 100, 150};
    ASSERT_TRUE(HMI::StretchContrast(grid, 3));
    EXPECT_EQ(grid[0], 0);
    EXPECT_EQ(grid[1], 127);
    EXPECT_EQ(grid[2], 255);
}

TEST(HeatMapImageTest, ComposedPictureIsHotWhereTheGridIsAndTheBackgroundElsewhere) {
    // A 4 x 4 grid hot in its top-left quarter over a grey 64 x 64 background.
    const int w = 64;
    const int h = 64;
    std::uint8_t grid[16] = {};
    grid[0] = grid[1] = grid[4] = grid[5] = 255;
    const int stride = HMI::BitmapStride(w, 24);
    const std::vector<std::uint8_t> background(static_cast<std::size_t>(stride * h), 90);
    std::vector<std::uint8_t> out(background.size(), 0);
    ASSERT_TRUE(HMI::ComposeHeatMap(background.data(), out.data(), grid, 4, 4, w, h, 24, false));
    // Bitmap rows are bottom-up: the grid's top-left is the upper rows' left side. The resize
    // leaves the last source row's span (the picture's top 16 rows) black, so it shows the
    // background.
    const std::uint8_t* hot = &out[static_cast<std::size_t>((h - 24) * stride + 10 * 3)];
    const std::uint8_t* topEdge = &out[static_cast<std::size_t>((h - 4) * stride + 10 * 3)];
    EXPECT_EQ(topEdge[2], 90);
    EXPECT_EQ(hot[0], static_cast<std::uint8_t>(0.3f * 90));
    EXPECT_EQ(hot[2], static_cast<std::uint8_t>(0.3f * 90 + 0.7f * 255));
    const std::uint8_t* cold = &out[static_cast<std::size_t>(10 * stride + 50 * 3)];
    EXPECT_EQ(cold[0], 90);
    EXPECT_EQ(cold[2], 90);
    EXPECT_FALSE(HMI::ComposeHeatMap(nullptr, out.data(), grid, 4, 4, w, h, 24, false));
    EXPECT_FALSE(HMI::ComposeHeatMap(background.data(), out.data(), grid, 0, 4, w, h, 24, false));
}

TEST(HeatMapImageTest, BitmapFilesHoldTheHeaderThenThePixels) {
    const platform::RunFolder own("heatmap");
    const std::string path = own.File("heatmap.bmp");
    const std::vector<std::uint8_t> header = HMI::BitmapHeader24(2, 1);
    const std::vector<std::uint8_t> pixels = {1, 2, 3, 4, 5, 6, 0, 0};
    ASSERT_TRUE(HMI::WriteBitmapFile(pixels.size(), pixels.data(), header.data(), path.c_str()));
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 54u + 8u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[54], 1);
    EXPECT_EQ(bytes[59], 6);
    EXPECT_FALSE(HMI::WriteBitmapFile(8, pixels.data(), header.data(), ""));
    EXPECT_FALSE(HMI::WriteBitmapFile(8, nullptr, header.data(), path.c_str()));
    EXPECT_FALSE(HMI::WriteBitmapFile(8, pixels.data(), header.data(), "/nonexistent-dir/x/y.bmp"));
}

TEST(HeatLegendTest, LabelsRunFromTheHighestDownAndAtMostFour) {
    auto texts = [](int min, int max) {
        std::vector<std::string> out;
        for (const HeatLegendLabel& label : HeatLegendLayout::Labels(min, max, 300, 100)) {
            out.push_back(label.text);
        }
        return out;
    };
    EXPECT_EQ(texts(1, 10), (std::vector<std::string>{"7", "5", "3", "1"}));
    EXPECT_EQ(texts(5, 5), (std::vector<std::string>{"5"}));
    EXPECT_EQ(texts(0, 2), (std::vector<std::string>{"1", "0"}));
    EXPECT_TRUE(texts(6, 5).empty());
    EXPECT_EQ(texts(-3, -3), (std::vector<std::string>{"-3"}));
    EXPECT_EQ(texts(-2, 0), (std::vector<std::string>{"-1", "-2"}));
    // The widest span of two ints.
    EXPECT_EQ(texts(-2147483647 - 1, 2147483647),
              (std::vector<std::string>{"1073741823", "-1", "-1073741825", "-2147483648"}));
    EXPECT_TRUE(texts(2147483647, -2147483647 - 1).empty());
    // Spacing (300 - 100) / 4 = 50: the first label ends at 50 + 100 + 5.
    EXPECT_EQ(HeatLegendLayout::Labels(1, 10, 300, 100).front().bottom, 155);
    EXPECT_EQ(HeatLegendLayout::Top(999), 333);
    EXPECT_EQ(HeatLegendLayout::Top(1000), 500);
}

}  // namespace
