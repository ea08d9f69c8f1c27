// The drawer's lines: the pixels they cover, the parts outside the canvas costing nothing, and the
// budget of a paint.
#include <gtest/gtest.h>

#include <climits>

#include "platform/DrawingContext.h"
#include "sdkshelf/sketchlay/StrokePainter.h"

namespace {

using platform::ColorRef;
using platform::Point;
using Sketchlay::StrokePainter;

constexpr ColorRef kPen = 0x3366CC;

// The same line through the platform's pen and through the painter cover the same pixels.
TEST(StrokePainterTest, LevelUprightAndBoxLinesCoverThePensPixels) {
    struct Case {
        Point from;
        Point to;
        int width;
    };
    const Case cases[] = {{{5, 7}, {60, 7}, 1},
                          {{60, 9}, {5, 9}, 2},
                          {{30, 2}, {30, 40}, 3},
                          {{-20, 20}, {90, 20}, 4},
                          {{10, 45}, {10, 45}, 2}};
    for (const Case& c : cases) {
        platform::DrawingContext expected(platform::DrawingContext::createBitmap(64, 48));
        expected.selectPen(platform::Pen{platform::PenStyle::Solid, c.width, kPen});
        expected.polyline({c.from, c.to, c.to});
        platform::DrawingContext drawn(platform::DrawingContext::createBitmap(64, 48));
        StrokePainter strokes(*drawn.target(), 1 << 20);
        strokes.SetPen(kPen, c.width);
        ASSERT_TRUE(strokes.Line(c.from, c.to));
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 64; ++x) {
                ASSERT_EQ(drawn.pixel(x, y), expected.pixel(x, y))
                    << x << ", " << y << " of width " << c.width;
            }
        }
    }
}

TEST(StrokePainterTest, ASlantedLineJoinsItsEndsAndCostsOnlyWhatLiesOnTheCanvas) {
    platform::DrawingContext dc(platform::DrawingContext::createBitmap(100, 100));
    StrokePainter strokes(*dc.target(), 1 << 20);
    strokes.SetPen(kPen, 1);
    ASSERT_TRUE(strokes.Line({0, 0}, {99, 49}));
    EXPECT_EQ(dc.pixel(0, 0), kPen);
    EXPECT_EQ(dc.pixel(99, 49), kPen);
    EXPECT_EQ(dc.pixel(50, 25), kPen);
    const int64_t before = strokes.PixelsLeft();
    // From far off the canvas through it: only its hundred-odd pixels on the canvas are paid for.
    ASSERT_TRUE(strokes.Line({-INT_MAX / 2, -INT_MAX / 2}, {INT_MAX / 2, INT_MAX / 2}));
    EXPECT_EQ(dc.pixel(70, 70), kPen);
    EXPECT_LT(before - strokes.PixelsLeft(), 110);
    const int64_t left = strokes.PixelsLeft();
    ASSERT_TRUE(strokes.Line({-5000, 300}, {5000, 900}));
    EXPECT_EQ(strokes.PixelsLeft(), left) << "wholly outside costs nothing";
}

TEST(StrokePainterTest, ALinePastTheBudgetAndThoseAfterItAreLeftOut) {
    platform::DrawingContext dc(platform::DrawingContext::createBitmap(100, 100));
    StrokePainter strokes(*dc.target(), 150);
    strokes.SetPen(kPen, 1);
    ASSERT_TRUE(strokes.Line({10, 0}, {10, 99}));
    EXPECT_FALSE(strokes.Line({20, 0}, {20, 99})) << "100 pixels with 50 left";
    EXPECT_NE(dc.pixel(20, 50), kPen);
    EXPECT_FALSE(strokes.Line({30, 0}, {30, 9})) << "a short line after it";
    EXPECT_NE(dc.pixel(30, 5), kPen);
    // A level line is written as a block: it counts a pixel for every 16 of it.
    StrokePainter level(*dc.target(), 10);
    level.SetPen(kPen, 1);
    EXPECT_TRUE(level.Line({0, 50}, {99, 50}));
    EXPECT_EQ(level.PixelsLeft(), 10 - (1 + 100 / 16));
}

}  // namespace
