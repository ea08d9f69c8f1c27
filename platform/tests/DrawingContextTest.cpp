/*
 * Draws small shapes, texts and pictures and compares single pixels, or the number of pixels of
 * one colour, with values worked out by hand. The fixture's white bitmap of 40 by 30 is shared
 * with its context, so a drawing can be checked in the bitmap at once. Pens, brushes, modes and
 * the current position stay in the context until changed, so the order of calls within a test
 * matters. Other tests fill rasters directly, draw into a window, or read a saved picture back
 * with libpng.
 */
#include "platform/DrawingContext.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <utility>

#include "platform/RunFolder.h"
#include "platform/Windows.h"

namespace platform {
namespace {

constexpr ColorRef kWhite = rgb(255, 255, 255);
constexpr ColorRef kRed = rgb(255, 0, 0);
constexpr ColorRef kBlue = rgb(0, 0, 255);
constexpr ColorRef kGreen = rgb(0, 255, 0);

class DrawingContextTest : public ::testing::Test {
  protected:
    // The text test also calls this halfway, to go on with a white bitmap and a new context that
    // has none of the earlier settings.
    void SetUp() override {
        bitmap_ = DrawingContext::createBitmap(40, 30);
        bitmap_->fill(kWhite);
        dc_ = std::make_unique<DrawingContext>(bitmap_);
    }
    // Compares the colour only; a pixel's alpha plays no part.
    int count(ColorRef color) const {
        int n = 0;
        for (int y = 0; y < bitmap_->height(); ++y) {
            for (int x = 0; x < bitmap_->width(); ++x) {
                n += bitmap_->pixel(x, y) == color ? 1 : 0;
            }
        }
        return n;
    }

    std::shared_ptr<Raster> bitmap_;
    std::unique_ptr<DrawingContext> dc_;
};

TEST(RasterFillTest, EveryPixelOfAnySizeTakesTheColourAndAlpha) {
    // Sizes whose byte counts are and are not powers of two, and one row or column only.
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 2}, {3, 1}, {1, 7}, {5, 3}, {17, 9}, {64, 64}};
    for (const auto& [width, height] : sizes) {
        Raster raster(width, height);
        // A first fill with other values, so that a pixel missed by the second one shows up as red
        // or with alpha 200.
        raster.fill(kRed, 200);
        raster.fill(kGreen, 77);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                ASSERT_EQ(raster.pixel(x, y), kGreen) << width << "x" << height << " at " << x << "," << y;
                ASSERT_EQ(raster.alpha(x, y), 77) << width << "x" << height << " at " << x << "," << y;
            }
        }
    }
    // A raster without pixels can be filled too: nothing happens and it stays empty.
    Raster empty;
    empty.fill(kRed);
    EXPECT_TRUE(empty.empty());
}

TEST(RasterFillTest, ARowFillKeepsToItsSpanAndTheRaster) {
    // Spans inside, past either side, of one pixel, empty, reversed, and rows outside.
    struct Span {
        int y, from, to;
    };
    // The end of a span is not part of it, and what lies outside is cut off: in a row of 10
    // pixels, -5 to 4 colours 0 to 3, and 7 to 50 colours 7 to 9. The spans 6 to 6 and 8 to 2
    // colour nothing.
    const Span spans[] = {{2, 3, 9}, {0, -5, 4}, {4, 7, 50}, {1, 5, 6}, {3, 6, 6}, {3, 8, 2}, {-1, 0, 10}, {5, 0, 10}};
    for (const Span& span : spans) {
        Raster raster(10, 5);
        raster.fill(kWhite, 1);
        raster.fillRow(span.y, span.from, span.to, kRed, 99);
        for (int y = 0; y < raster.height(); ++y) {
            for (int x = 0; x < raster.width(); ++x) {
                const bool inside = y == span.y && x >= span.from && x < span.to;
                ASSERT_EQ(raster.pixel(x, y), inside ? kRed : kWhite) << span.y << ":" << span.from << "-" << span.to
                                                                      << " at " << x << "," << y;
                ASSERT_EQ(raster.alpha(x, y), inside ? 99 : 1);
            }
        }
    }
}

TEST_F(DrawingContextTest, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
    dc_->selectPen(Pen{PenStyle::Solid, 1, kRed});
    dc_->selectBrush(Brush{false, kBlue});
    ASSERT_TRUE(dc_->rectangle(2, 3, 12, 8));
    EXPECT_EQ(dc_->pixel(2, 3), kRed);
    EXPECT_EQ(dc_->pixel(11, 7), kRed);
    EXPECT_EQ(dc_->pixel(12, 7), kWhite);  // right edge is outside
    EXPECT_EQ(dc_->pixel(11, 8), kWhite);  // bottom edge is outside
    EXPECT_EQ(dc_->pixel(5, 5), kBlue);
    // The rectangle covers x 2 to 11 and y 3 to 7, so 10 by 5 pixels. Its outline is two rows of
    // 10 and two sides of 3, the corners counted once, which leaves 8 by 3 for the brush.
    EXPECT_EQ(count(kRed), 2 * 10 + 2 * 3);
    EXPECT_EQ(count(kBlue), 8 * 3);
}

TEST_F(DrawingContextTest, LinesStopBeforeTheirEndAndWidePensCoverMore) {
    // moveTo answers the position before the move, here the origin where a new context starts.
    EXPECT_EQ(dc_->moveTo(0, 0), (Point{0, 0}));
    dc_->selectPen(Pen{PenStyle::Solid, 1, kRed});
    dc_->lineTo(10, 0);
    EXPECT_EQ(count(kRed), 10);
    EXPECT_EQ(dc_->pixel(10, 0), kWhite);
    dc_->lineTo(10, 10);  // continues from the current position
    // The end pixel that the first line left out is the first pixel of the second, so joined lines
    // have no gap.
    EXPECT_EQ(dc_->pixel(10, 0), kRed);
    dc_->selectPen(Pen{PenStyle::Solid, 3, kBlue});
    dc_->moveTo(20, 20);
    dc_->lineTo(30, 20);
    // The line itself covers x 20 to 29; with the pen it reaches from 19 to 30, 12 columns in 3
    // rows.
    EXPECT_EQ(count(kBlue), 12 * 3);  // the square pen reaches one pixel past each end
    dc_->selectPen(Pen{PenStyle::Null, 1, kGreen});
    dc_->lineTo(0, 29);
    EXPECT_EQ(count(kGreen), 0);
}

TEST_F(DrawingContextTest, EllipseHasPenEdgeBrushInsideAndLeavesCorners) {
    dc_->selectPen(Pen{PenStyle::Solid, 1, kRed});
    dc_->selectBrush(Brush{false, kBlue});
    // The right and bottom edges are outside again, so the pixels run from 0 to 20 and the centre
    // is at 10, 10.
    ASSERT_TRUE(dc_->ellipse(0, 0, 21, 21));
    EXPECT_EQ(dc_->pixel(10, 10), kBlue);
    EXPECT_EQ(dc_->pixel(10, 0), kRed);
    EXPECT_EQ(dc_->pixel(0, 10), kRed);
    EXPECT_EQ(dc_->pixel(0, 0), kWhite);
    EXPECT_EQ(dc_->pixel(20, 20), kWhite);
    dc_->selectBrush(Brush{true});
    dc_->ellipse(22, 0, 40, 18);
    EXPECT_EQ(dc_->pixel(31, 9), kWhite);  // hollow
}

TEST_F(DrawingContextTest, PolygonFillFollowsTheFillMode) {
    // A five-pointed star drawn in one stroke: its centre is inside twice.
    const std::vector<Point> star{{20, 0}, {32, 29}, {2, 11}, {38, 11}, {8, 29}};
    // Without a pen no outline can cover the pixels that are checked, so they show the fill alone.
    dc_->selectPen(Pen{PenStyle::Null});
    dc_->selectBrush(Brush{false, kBlue});
    EXPECT_EQ(dc_->setFillMode(FillMode::Alternate), FillMode::Alternate);
    ASSERT_TRUE(dc_->polygon(star));
    // Alternate fills where a ray outwards crosses the outline an odd number of times. From the
    // centre it crosses twice, so the centre stays white; Winding counts the turns around it,
    // which are not zero, and fills it.
    EXPECT_EQ(dc_->pixel(20, 16), kWhite);
    EXPECT_EQ(dc_->pixel(20, 5), kBlue);
    EXPECT_EQ(dc_->pixel(1, 1), kWhite);
    dc_->setFillMode(FillMode::Winding);
    dc_->polygon(star);
    EXPECT_EQ(dc_->pixel(20, 16), kBlue);
    EXPECT_FALSE(dc_->polygon({{1, 1}}));
}

TEST_F(DrawingContextTest, TextUsesTheBuiltInFontAndItsModes) {
    EXPECT_EQ(dc_->textExtent("abc"), (Size{18, 8}));
    // A character takes 6 by 8 pixels. The width goes by characters, 3 * 6 = 18, and not by the 5
    // bytes they take in UTF-8.
    EXPECT_EQ(dc_->textExtent("\xC3\xA9t\xC3\xA9"), (Size{18, 8}));  // three characters
    dc_->setTextColor(kRed);
    dc_->setBackgroundColor(kBlue);
    dc_->setBackgroundMode(TRANSPARENT);
    ASSERT_TRUE(dc_->textOut(0, 0, "H"));
    EXPECT_EQ(dc_->pixel(0, 0), kRed);  // the left stem of H
    EXPECT_EQ(dc_->pixel(2, 0), kWhite);
    EXPECT_EQ(dc_->pixel(2, 3), kRed);  // its bar
    EXPECT_EQ(count(kBlue), 0);
    dc_->setBackgroundMode(OPAQUE);
    // A space has no strokes, so in the opaque mode its whole cell takes the background colour,
    // which gives an exact count.
    dc_->textOut(10, 10, " ");
    EXPECT_EQ(count(kBlue), 6 * 8);

    Rect measured{0, 0, 0, 0};
    // DT_CALCRECT only measures: two lines of 8 give the height 16, and the longer line, of three
    // characters, gives the width 18.
    EXPECT_EQ(dc_->drawText("ab\ncde", measured, DT_CALCRECT), 16);
    EXPECT_EQ(measured, (Rect{0, 0, 18, 16}));
    SetUp();
    dc_->setTextColor(kRed);
    dc_->setBackgroundMode(TRANSPARENT);
    Rect box{0, 0, 40, 30};
    dc_->drawText("I", box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The cell of 6 by 8 starts at (40 - 6) / 2 = 17 and (30 - 8) / 2 = 11, and the stem is its
    // third column, 19.
    EXPECT_EQ(dc_->pixel(19, 11), kRed);  // the stem of a centred I
    EXPECT_EQ(dc_->pixel(0, 0), kWhite);
}

TEST_F(DrawingContextTest, BlitsCopyAndStretch) {
    auto source = DrawingContext::createBitmap(2, 2);
    source->setPixel(0, 0, kRed);
    source->setPixel(1, 0, kGreen);
    source->setPixel(0, 1, kBlue);
    source->setPixel(1, 1, kWhite);
    DrawingContext from(source);
    ASSERT_TRUE(dc_->bitBlt(5, 5, 2, 2, &from, 0, 0, SRCCOPY));
    EXPECT_EQ(dc_->pixel(5, 5), kRed);
    EXPECT_EQ(dc_->pixel(6, 6), kWhite);
    EXPECT_EQ(dc_->pixel(5, 6), kBlue);
    // Twice the size makes each source pixel a block of 2 by 2, so 11, 11 is still red and green
    // begins at x 12.
    ASSERT_TRUE(dc_->stretchBlt(10, 10, 4, 4, from, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(dc_->pixel(11, 11), kRed);
    EXPECT_EQ(dc_->pixel(13, 10), kGreen);
    EXPECT_EQ(dc_->pixel(10, 13), kBlue);
    // Overlapping copy within one bitmap reads the pixels as they were before.
    ASSERT_TRUE(dc_->bitBlt(6, 5, 2, 2, dc_.get(), 5, 5, SRCCOPY));
    EXPECT_EQ(dc_->pixel(6, 5), kRed);
    // Copied pixel by pixel from the left, this one would be red, because 6, 5 had just been
    // overwritten.
    EXPECT_EQ(dc_->pixel(7, 5), kGreen);
    // SRCCOPY needs a source and fails without one, while PATCOPY paints with the brush and needs
    // none.
    EXPECT_FALSE(dc_->bitBlt(0, 0, 2, 2, nullptr, 0, 0, SRCCOPY));
    dc_->selectBrush(Brush{false, kGreen});
    ASSERT_TRUE(dc_->bitBlt(30, 0, 2, 2, nullptr, 0, 0, PATCOPY));
    EXPECT_EQ(dc_->pixel(31, 1), kGreen);
    DrawingContext empty;
    EXPECT_FALSE(empty.rectangle(0, 0, 1, 1));
}

TEST_F(DrawingContextTest, WindowContextDrawsIntoTheWindowRaster) {
    // Also passes when the class is registered already, as when the tests are repeated in one
    // process.
    ASSERT_TRUE(Windows::registerClass(WindowClass{"drawing", &Windows::defaultProcedure}) ||
                Windows::classExists("drawing"));
    HWND window = Windows::create(WindowSpec{"drawing", "", WS_VISIBLE, 0, 0, 8, 8});
    ASSERT_NE(window, nullptr);
    {
        // In a block of its own, so that the context is gone before the window's pixels are read
        // and the window is destroyed.
        auto dc = DrawingContext::forWindow(window);
        ASSERT_NE(dc, nullptr);
        EXPECT_EQ(dc->width(), 8);
        dc->fillRect(Rect{0, 0, 8, 8}, Brush{false, kGreen});
        EXPECT_EQ(dc->selectBitmap(bitmap_), nullptr);  // a window context keeps its raster
        EXPECT_EQ(dc->width(), 8);
    }
    EXPECT_EQ(Windows::rasterCopy(window).pixel(7, 7), kGreen);
    Windows::destroy(window);
    EXPECT_EQ(DrawingContext::forWindow(window), nullptr);
    EXPECT_EQ(DrawingContext::fromHandle(dc_->handle()), dc_.get());
}

TEST_F(DrawingContextTest, SavedPngReadsBackWithTheSamePixels) {
    dc_->selectPen(Pen{PenStyle::Solid, 1, kRed});
    dc_->selectBrush(Brush{false, kBlue});
    dc_->rectangle(1, 1, 20, 20);
    // One pixel that is partly transparent, so the comparison covers alpha as well as colour.
    bitmap_->setPixel(39, 29, kGreen, 128);
    const platform::RunFolder own("pp-raster");
    const auto path = own.Path() / "raster.png";
    ASSERT_TRUE(bitmap_->savePng(path.string()));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    // Set between the two libpng calls: the header has been read by now, and both the buffer size
    // and the conversion depend on this format.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    std::filesystem::remove(path);
    ASSERT_EQ(image.width, 40u);
    ASSERT_EQ(image.height, 30u);
    // Compares all 40 * 30 * 4 bytes, so the raster must keep its pixels as red, green, blue and
    // alpha without gaps between rows.
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), bitmap_->data()));
    EXPECT_FALSE(Raster().savePng(path.string()));
    EXPECT_FALSE(bitmap_->savePng("/nonexistent-folder/x.png"));
}

}  // namespace
}  // namespace platform
