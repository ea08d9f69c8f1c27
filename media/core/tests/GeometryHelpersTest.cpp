/*
 * Checks the geometry, pixel and sound helpers of Avcore with inputs small enough to work out by
 * hand. Many of these functions change their arguments in place and return whether they could, so
 * a test asserts the result first and then compares the rectangle, points or buffer. Rules with
 * several edges are run as tables of cases. The BMP tests also write their images into a folder of
 * their own and hand them to the desktop's image loader where there is one, so a second reader
 * judges the format too.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "media/core/G711AEncode.h"
#include "media/core/PlaneHelpers.h"
#include "media/core/RectHelpers.h"
#include "media/core/ReportCanvas.h"
#include "media/core/YuvToRgb.h"
#include "platform/RunFolder.h"

namespace {

using Avcore::wpPoint;

// Uses EXPECT and not ASSERT, so all four edges are reported even if the first is wrong.
void ExpectRect(const wpRect& rect, float left, float top, float right, float bottom) {
    EXPECT_FLOAT_EQ(rect.left, left);
    EXPECT_FLOAT_EQ(rect.top, top);
    EXPECT_FLOAT_EQ(rect.right, right);
    EXPECT_FLOAT_EQ(rect.bottom, bottom);
}

// Grid steps are scaled to the target and rounded to the nearest pixel: 1000 of about 8192 steps
// on a width of 1920 is 234.4, giving 234, and on a height of 1080 it is about 131.8, giving 132.
TEST(RectHelpersTest, GridRectToPixels) {
    const wpRect target{0, 0, 1920, 1080};
    wpRect rect{1000, 1000, 1500, 1500};
    ASSERT_TRUE(Avcore::GridRectToPixels(rect, target));
    ExpectRect(rect, 234, 132, 352, 198);

    wpRect whole{0, 0, 8191, 8191};
    // A rectangle over the whole grid is refused and stays in grid steps, so a caller has to look
    // at the result before taking the values for pixels.
    EXPECT_FALSE(Avcore::GridRectToPixels(whole, target));
    ExpectRect(whole, 0, 0, 8191, 8191);

    wpRect corner{0, 0, 8191, 1000};
    ASSERT_TRUE(Avcore::GridRectToPixels(corner, wpRect{0, 0, 8191, 8191}));
    EXPECT_FLOAT_EQ(corner.right, 8190);  // clamped to the last pixel
}

// A scaled size beyond the int range saturates (a plain conversion is undefined there), a NaN keeps
// the size given, and the minimum applies last.
TEST(RectHelpersTest, ScaledSizesSaturateBeforeTheMinimum) {
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        int size;
        wpRect from;
        wpRect to;
        int minimum;
        int expected;
    };
    // The size is multiplied by target extent over source extent: 100 * 400 / 200 = 200. From
    // 0.001 to 1e9 the factor is 1e12, so 100 becomes 1e14 and stops at INT_MAX, and -100 stops at
    // INT_MIN unless the minimum of -5 lifts it. 1 * 1 / 1000 falls to 0 and is raised to 5. An
    // empty source has no factor at all.
    const std::vector<Case> cases = {
        {"doubled", 100, {0, 0, 200, 200}, {0, 0, 400, 400}, 0, 200},
        {"tiny source to a huge target", 100, {0, 0, 0.001f, 0.001f}, {0, 0, 1e9f, 1e9f}, 0, INT_MAX},
        {"negative beyond the range", -100, {0, 0, 0.001f, 0.001f}, {0, 0, 1e9f, 1e9f}, INT_MIN, INT_MIN},
        {"then the minimum", -100, {0, 0, 0.001f, 0.001f}, {0, 0, 1e9f, 1e9f}, -5, -5},
        {"not a number keeps the size", 100, {0, 0, 200, 200}, {0, 0, nan, nan}, 0, 100},
        {"below the minimum", 1, {0, 0, 1000, 1000}, {0, 0, 1, 1}, 5, 5},
        {"an empty source keeps the size", 7, {0, 0, 0, 0}, {0, 0, 100, 100}, 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int width = c.size;
        int height = c.size;
        // True even where the size is merely kept, as with the empty source, so the result does
        // not tell whether anything was scaled.
        ASSERT_TRUE(Avcore::ScaleSizeBetweenRects(width, height, c.from, c.to, c.minimum, c.minimum));
        EXPECT_EQ(width, c.expected);
        EXPECT_EQ(height, c.expected);
    }
}

TEST(RectHelpersTest, ClampOutCodeAndMoves) {
    wpRect rect{-10, 5, 90, 55};
    ASSERT_TRUE(Avcore::ClampRectInside(rect, wpRect{0, 0, 640, 480}));
    // Moved and not cut: the left edge goes from -10 to 0 and the right edge by the same 10, so
    // the width stays 100.
    ExpectRect(rect, 0, 5, 100, 55);
    EXPECT_EQ(Avcore::RectOutCode(wpRect{1, 1, 10, 10}, wpRect{0, 0, 640, 480}), 0);
    // Every edge lies outside, which sets all four low bits: 15.
    EXPECT_EQ(Avcore::RectOutCode(wpRect{-1, -1, 700, 500}, wpRect{0, 0, 640, 480}), 15);
    // 701 wide, so no move can bring it inside 640.
    wpRect tooWide{-1, 0, 700, 10};
    EXPECT_FALSE(Avcore::ClampRectInside(tooWide, wpRect{0, 0, 640, 480}));

    // The right edge would pass the width: only the vertical axis moves.
    wpRect out{-1, -1, -1, -1};
    EXPECT_TRUE(Avcore::MoveRectWithinSize({100, 20}, wpRect{500, 10, 600, 60}, out, {0, 0}, 640, 480));
    // 600 + 100 = 700 is past 640, so left and right keep the -1 that out was filled with, while
    // top and bottom go from 10 and 60 to 30 and 80. One axis that moved is enough for true, so a
    // caller must not count on both being written.
    ExpectRect(out, -1, 30, -1, 80);
    // Refused because the rectangle has no width.
    EXPECT_FALSE(Avcore::MoveRectWithinSize({1, 1}, wpRect{5, 5, 5, 6}, out, {0, 0}, 640, 480));

    wpPoint points[1] = {{10, 20}};
    // The source range is 0 wide, which gives no scale, so the point must stay as it was.
    EXPECT_FALSE(Avcore::ScalePointsToRange(points, 1, wpRect{0, 0, 0, 100}, 8192));
    EXPECT_FLOAT_EQ(points[0].x, 10);
}

TEST(RectHelpersTest, ClampedMovesAndCornerSnaps) {
    wpRect out{};
    // Past the right edge: pushed back against it; above the top: pushed to 0.
    ASSERT_TRUE(Avcore::MoveRectClamped(wpRect{500, 10, 600, 60}, {200, -50}, {0, 0}, out, 640, 480));
    // 500 to 600 moved by 200 would be 700 to 800; it ends at 540 to 640 with its width kept. Here
    // both axes are written, in contrast to MoveRectWithinSize.
    ExpectRect(out, 540, 0, 640, 50);
    ASSERT_TRUE(Avcore::MoveRectClamped(wpRect{10, 10, 20, 20}, {5.5f, 2}, {0, 0}, out, 640, 480));
    ExpectRect(out, 15.5f, 12, 25.5f, 22);  // not truncated

    struct Case {
        wpPoint point;
        wpPoint expected;
    };
    const wpRect bounds{0, 0, 100, 100};
    const wpPoint anchor{50, 50};
    // The first four points lie inside the bounds, one in each quarter around the anchor, and stay
    // where they are. The last two lie past both edges and go to the corner on their side.
    for (const Case& c : {Case{{70, 80}, {70, 80}}, Case{{30, 80}, {30, 80}}, Case{{30, 20}, {30, 20}},
                          Case{{70, 20}, {70, 20}}, Case{{150, 150}, {100, 100}}, Case{{-10, -10}, {0, 0}}}) {
        wpPoint point = c.point;
        EXPECT_TRUE(Avcore::SnapPointToRectCorner(point, bounds, anchor));
        EXPECT_FLOAT_EQ(point.x, c.expected.x);
        EXPECT_FLOAT_EQ(point.y, c.expected.y);
    }

    std::vector<wpPoint> polygon = {{10, 10}, {30, 20}};
    EXPECT_TRUE(Avcore::MovePolygonWithinSize(polygon, {0, 0}, {100, 5}, {100, 100}));  // only y fits
    // The move is 100 by 5. The second point would reach x = 130 in a width of 100, so x is given
    // up for the whole polygon and its shape is kept, while y goes from 10 to 15.
    EXPECT_FLOAT_EQ(polygon[0].x, 10);
    EXPECT_FLOAT_EQ(polygon[0].y, 15);
}

// Both points lie 10 away from the middle of the segment, one on each side, at right angles to it.
// For the upright segment the middle is (5, 5), giving x = -5 and 15. At slope 1 the 10 splits
// into 10 / sqrt(2) = 7.071 on each axis. Mind the argument order: the second point is the first
// argument and the first point the last.
TEST(RectHelpersTest, SegmentNormalPoints) {
    wpPoint first{}, second{};
    Avcore::SegmentNormalPoints(second, {5, 0}, {5, 10}, first);
    EXPECT_FLOAT_EQ(first.x, -5);
    EXPECT_FLOAT_EQ(second.x, 15);
    EXPECT_FLOAT_EQ(first.y, 5);
    Avcore::SegmentNormalPoints(second, {0, 0}, {10, 10}, first);  // slope 1
    EXPECT_NEAR(first.x, 5 + 7.0710678f, 1e-4);
    EXPECT_NEAR(first.y, 5 - 7.0710678f, 1e-4);
}

// A square (10, 10)-(50, 50), closed by repeating its first corner, as the editors keep polygons.
const std::vector<wpPoint> kSquare{{10, 10}, {50, 10}, {50, 50}, {10, 50}, {10, 10}};

TEST(PolygonHelpersTest, VerticesAreFoundWithinFourPixelsCutTowardZero) {
    const std::vector<wpPoint> points{{10, 10}, {50, 10}, {50, 50}};
    struct Case {
        wpPoint point;
        int index;
    };
    // Each axis is compared on its own: 14.9 - 10 = 4.9 is cut to 4 and still hits, 5 does not.
    // (46, 54) is 4 off on both axes and hits, so the area around a vertex is a square and not a
    // circle.
    const Case cases[] = {{{14, 6}, 0}, {{14.9f, 14.9f}, 0}, {{15, 10}, -1}, {{46, 54}, 2}, {{30, 30}, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(Avcore::FindVertexNear(c.point, points), c.index) << c.point.x << "," << c.point.y;
    }
    EXPECT_EQ(Avcore::FindVertexNear({10, 10}, {}), -1);
}

TEST(PolygonHelpersTest, NearTheOutlineAlongEveryEdgeAndTheClosingOne) {
    // The first point is not repeated at the end, so the edge from (10, 50) back to (10, 10)
    // counts only because the function adds it.
    const std::vector<wpPoint> triangle{{10, 10}, {50, 10}, {10, 50}};
    struct Case {
        wpPoint point;
        bool near;
    };
    const Case cases[] = {
        {{30, 14}, true},   // 4 below the top edge
        {{30, 15}, false},  // 5 below
        {{7, 10}, true},    // the edge's x range widened by 3
        {{7, 30}, true},    // 3 left of the closing edge (vertical)
        {{6, 30}, false},   // 4 left of it
        {{30, 30}, true},   // on the slanted closing edge x + y = 60
        {{33, 33}, false},
        {{20, 20}, false},  // inside, far from every edge
        {{50, 12}, true},   // a vertex after the first
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Avcore::PointNearPolygon(c.point, triangle), c.near) << c.point.x << "," << c.point.y;
    }
}

// Only edges between neighbouring points of the list are counted, unlike in PointNearPolygon. A
// caller therefore has to repeat the first point at the end, as kSquare does.
TEST(PolygonHelpersTest, InsideByWindingWithoutAClosingEdge) {
    EXPECT_TRUE(Avcore::PointInPolygon(kSquare, {30, 30}));
    EXPECT_FALSE(Avcore::PointInPolygon(kSquare, {60, 30}));
    EXPECT_FALSE(Avcore::PointInPolygon(kSquare, {30, 5}));
    // Without the repeated first point the left edge is missing and the winding stays 1 only on
    // one side.
    const std::vector<wpPoint> open(kSquare.begin(), kSquare.end() - 1);
    EXPECT_TRUE(Avcore::PointInPolygon(open, {30, 30}));
    EXPECT_TRUE(Avcore::PointInPolygon(open, {5, 30})) << "no left edge: left of the square counts too";
    EXPECT_FALSE(Avcore::PointInPolygon({}, {0, 0}));
}

// The cross values noted in the cases are dx * (py - sy) - dy * (px - sx); for the first case 10 *
// 0 - 10 * 10 = -100. A point exactly on the line has cross 0 and gets a different answer by
// direction: false for right-down, true for left-down.
TEST(PolygonHelpersTest, SideOfSegmentByDirection) {
    struct Case {
        wpPoint start, end, point;
        bool side;
    };
    const Case cases[] = {
        {{0, 0}, {10, 10}, {10, 0}, true},    // right-down segment: cross -100, trunc(100) > 0
        {{0, 0}, {10, 10}, {0, 10}, false},   // cross 100
        {{0, 0}, {10, 10}, {5, 5}, false},    // on the line
        {{10, 0}, {0, 10}, {0, 0}, false},    // left-down: cross 100
        {{10, 0}, {0, 10}, {10, 10}, true},   // cross -100 <= 0
        {{10, 0}, {0, 10}, {5, 5}, true},     // on the line: 0 <= 0
        {{10, 10}, {0, 0}, {0, 10}, true},    // left-up counts as right-down: cross -100
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Avcore::PointSideOfSegment(c.start, c.end, c.point), c.side)
            << c.start.x << "," << c.start.y << " " << c.end.x << "," << c.end.y << " " << c.point.x << ","
            << c.point.y;
    }
}

TEST(PlaneHelpersTest, RotationsAndMirrors) {
    unsigned char twoByOne[] = {'a', 'b'};
    ASSERT_TRUE(Avcore::RotatePlaneCounterClockwise(twoByOne, 2, 1));
    // The planes are turned in place and the sides swap: one row of two becomes two rows of one,
    // with the right sample on top.
    EXPECT_EQ(std::string(twoByOne, twoByOne + 2), "ba");
    unsigned char clockwise[] = {'a', 'b', 'c', 'd', 'e', 'f'};  // 3 x 2
    ASSERT_TRUE(Avcore::RotatePlaneClockwise(clockwise, 3, 2));
    // The rows abc and def become da, eb and fc: each new row is an old column read from the
    // bottom up.
    EXPECT_EQ(std::string(clockwise, clockwise + 6), "daebfc");
    unsigned char row[] = {'a', 'b', 'c'};
    ASSERT_TRUE(Avcore::MirrorPlane(row, 3, 1));
    EXPECT_EQ(std::string(row, row + 3), "cba");
    unsigned char four[] = {'a', 'b', 'c', 'd'};
    ASSERT_TRUE(Avcore::RotatePlane180(four, 2, 2));
    EXPECT_EQ(std::string(four, four + 4), "dcba");
    ASSERT_TRUE(Avcore::FlipPlaneVertical(four, 2, 2));
    // Works on the result of the call before: the rows dc and ba change places.
    EXPECT_EQ(std::string(four, four + 4), "badc");
    EXPECT_FALSE(Avcore::MirrorPlane(nullptr, 3, 1));
    EXPECT_FALSE(Avcore::RotatePlane180(four, 0, 2));

    std::vector<unsigned char> plane(16);
    for (int i = 0; i < 16; ++i) {
        plane[i] = static_cast<unsigned char>(i);
    }
    // Takes every second sample of every second row, 0, 2, 8 and 10, and packs them at the front
    // of the same buffer.
    ASSERT_TRUE(Avcore::ResamplePlaneNearest(plane.data(), 4, 4, 2, 2));
    EXPECT_EQ(plane[0], 0);
    EXPECT_EQ(plane[1], 2);
    EXPECT_EQ(plane[2], 8);
    EXPECT_EQ(plane[3], 10);
}

TEST(PlaneHelpersTest, I420Rotation) {
    // 2 x 2 luma, one chroma sample each.
    const unsigned char src[] = {1, 2, 3, 4, 50, 60};
    unsigned char dst[6] = {};
    ASSERT_TRUE(Avcore::RotateI420Clockwise(dst, src, 2, 2));
    // The luma rows 1 2 and 3 4 become 3 1 and 4 2. A chroma plane of a single sample has nothing
    // to turn, so 50 and 60 stay in their places.
    EXPECT_EQ(std::vector<unsigned char>(dst, dst + 6), (std::vector<unsigned char>{3, 1, 4, 2, 50, 60}));
    ASSERT_TRUE(Avcore::RotateI420CounterClockwise(dst, src, 2, 2));
    EXPECT_EQ(std::vector<unsigned char>(dst, dst + 6), (std::vector<unsigned char>{2, 4, 1, 3, 50, 60}));
    EXPECT_FALSE(Avcore::RotateI420Clockwise(nullptr, src, 2, 2));
}

TEST(G711AEncodeTest, KnownCodes) {
    const short samples[] = {0, 32767, -32767, -32768};
    unsigned char codes[4] = {};
    int length = 0;
    EXPECT_EQ(Avcore::G711AEncode(9, &length, samples, codes), 1);  // rounded down to whole samples
    EXPECT_EQ(length, 4);
    // Silence is not 0 in A-law, because every other bit of a code is inverted: 0x80 becomes 0xD5.
    EXPECT_EQ(codes[0], 0xD5);
    EXPECT_EQ(codes[1], 0xAA);
    EXPECT_EQ(codes[2], 0x2A);
    // -32768 has no positive counterpart in 16 bits, so it is an edge of its own and has to give
    // the same code as -32767. That code differs from the one for 32767 only in the top bit, the
    // sign.
    EXPECT_EQ(codes[3], 0x2A);
}

class BmpFileTest : public ::testing::Test {
  protected:
    void SetUp() override {}

    // A file that cannot be opened gives an empty vector, which a size check then reports.
    static std::vector<unsigned char> ReadAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    }
    // An independent reader: the desktop's image loader, when installed.
    static int OpenWithImageReader(const std::string& bmp, const std::string& png) {
        // -1 stands for no loader installed; otherwise the result is the loader's status, with 0
        // for an image it could open.
        if (std::system("command -v gdk-pixbuf-thumbnailer > /dev/null 2>&1") != 0) {
            return -1;
        }
        return std::system(("gdk-pixbuf-thumbnailer -s 16 '" + bmp + "' '" + png + "' 2>/dev/null").c_str());
    }

    // Declared before dir_, because members are built in this order and dir_ takes its path from
    // it.
    const platform::RunFolder own_{"media-bmp"};
    const std::string dir_ = own_.Path().string();
};

TEST_F(BmpFileTest, OddWidthI420ImageHasPaddedRowsAndOpens) {
    const int width = 5, height = 4;
    // Half of the odd width 5 rounds down to 2, so the buffer holds 20 luma bytes and two chroma
    // planes of 4 bytes each. 128 is chroma without colour.
    std::vector<unsigned char> i420(width * height + 2 * (width / 2) * (height / 2), 128);
    for (int i = 0; i < width * height; ++i) {
        i420[i] = 235;  // white
    }
    std::vector<unsigned char> image(Avcore::BmpImageSize(width, height));
    int size = 0;
    Avcore::I420ToBmpImage(width, image.data(), &size, i420.data(), height);
    ASSERT_EQ(size, 54 + 16 * height);  // 15 bytes of pixels padded to 16
    EXPECT_EQ(image[0], 'B');
    // The file size is stored from offset 2, low byte first; 54 + 64 = 118 fits into the bytes
    // read here.
    EXPECT_EQ(image[2] | (image[3] << 8), size);
    // Allows 254 beside 255 to leave room for rounding in the conversion.
    EXPECT_GE(image[54], 254);
    EXPECT_EQ(image[54 + 15], 0);  // padding
    const std::string path = dir_ + "/odd.bmp";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(image.data(), 1, image.size(), file);
    std::fclose(file);
    const int opened = OpenWithImageReader(path, dir_ + "/odd.png");
    if (opened < 0) {
        // Skips only after the byte checks above have run, so those count on machines without a
        // loader too.
        GTEST_SKIP() << "no image reader installed";
    }
    EXPECT_EQ(opened, 0);
}

TEST_F(BmpFileTest, ReportCanvasSavesPaddedSixteenBitBmp) {
    Avcore::ReportCanvas canvas;
    platform::DrawingContext* context = Avcore::CreateCanvasDC(canvas, 3);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(canvas.header.height, 700);
    EXPECT_EQ(canvas.header.bitCount, 16);
    context->setPixel(0, 0, platform::rgb(255, 0, 0));
    const std::string path = dir_ + "/canvas.bmp";
    Avcore::SaveCanvasAsBmp(path.c_str(), canvas);
    // Saving also leaves the canvas without pixels, so all drawing has to come before it.
    EXPECT_EQ(canvas.pixels, nullptr);
    const std::vector<unsigned char> bytes = ReadAll(path);
    // Three pixels of 2 bytes are 6 bytes, padded to 8 for each of the 700 rows, after 54 bytes of
    // headers.
    ASSERT_EQ(bytes.size(), 54u + 8u * 700u);
    // The top row is stored last: red in 5-5-5 is 0x7C00.
    const std::size_t top = 54 + 8 * 699;
    EXPECT_EQ(bytes[top] | (bytes[top + 1] << 8), 0x7C00);
    const int opened = OpenWithImageReader(path, dir_ + "/canvas.png");
    if (opened >= 0) {
        EXPECT_EQ(opened, 0);
    }
}

TEST(YuvToRgbTest, GreyAndNegativeHeightOrder) {
    // 2 x 2, top row black (16), bottom row white (235), grey chroma.
    const unsigned char y[] = {16, 16, 235, 235};
    const unsigned char u[] = {128};
    const unsigned char v[] = {128};
    unsigned char out[12] = {};
    Avcore::I420ToRgb24(2, 2, out, y, u, v, 1, 2, 2);
    EXPECT_GE(out[0], 254);  // bottom-up: the white row first
    // Two pixels of 3 bytes fill 6 bytes, so index 6 is where the second output row begins.
    EXPECT_EQ(out[6], 0);
    Avcore::I420ToRgb24(2, 2, out, y, u, v, 1, 2, -2);
    EXPECT_EQ(out[0], 0);  // top-down
    EXPECT_GE(out[6], 254);
}

}  // namespace
