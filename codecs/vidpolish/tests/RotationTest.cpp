// Rotation by 90, 180 and 270 degrees of all three planes, and its refusals.
#include <gtest/gtest.h>

#include "codecs/vidpolish/Vidpolish.h"
#include "codecs/vidpolish/tests/TestPicture.h"

namespace {

using VidpolishTest::TestPicture;

// Sample values that name their position: 10 * row + column + 1.
TestPicture NumberedPicture(int width, int height) {
    // Luma of a 6 x 4 picture runs from 1 to 36 (10 * 3 + 5 + 1). The values stay distinct up to
    // ten columns, so a sample read from the wrong place shows up as a wrong number.
    TestPicture picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            picture.Y(x, y) = static_cast<uint8_t>(10 * y + x + 1);
        }
    }
    // Chroma planes are half size, rounded down: 3 x 2 for a 6 x 4 picture. Cb holds 100 to 112
    // and Cr 200 to 212, ranges that luma does not reach at this size, so mixed-up planes are
    // visible too.
    for (int y = 0; y < height / 2; ++y) {
        for (int x = 0; x < width / 2; ++x) {
            picture.U(x, y) = static_cast<uint8_t>(100 + 10 * y + x);
            picture.V(x, y) = static_cast<uint8_t>(200 + 10 * y + x);
        }
    }
    return picture;
}

// One rotation type with the input pixel that must end up at output (0, 0); `corner` only words
// the failure message.
struct RotationCase {
    int type;
    const char* corner;
    int sourceX;  // the source pixel that lands top-left
    int sourceY;
};

TEST(RotateTest, TopLeftPixelOfASixByFourPlane) {
    const RotationCase cases[] = {
        {1, "bottom-left", 0, 3},
        {4, "top-right", 5, 0},
        {2, "bottom-right", 5, 3},
    };
    for (const RotationCase& c : cases) {
        TestPicture in = NumberedPicture(6, 4);
        // A quarter turn (types 1 and 4) swaps the sizes, so 6 x 4 needs a 4 x 6 output. Type 2 is
        // the half turn and keeps 6 x 4.
        TestPicture out(c.type == 2 ? 6 : 4, c.type == 2 ? 4 : 6);
        ASSERT_EQ(POSTPROCESS_rotate(in.frame(), out.frame(), c.type), 0) << c.type;
        // With the numbered samples the top-left value must be 31 for type 1, 6 for type 4 and 36
        // for type 2.
        EXPECT_EQ(out.Y(0, 0), in.Y(c.sourceX, c.sourceY)) << "type " << c.type << " takes the " << c.corner;
    }
}

// Every pixel of every plane against the mapping, for sizes that leave short tiles.
TEST(RotateTest, EveryPixelFollowsTheMapping) {
    for (const auto& [width, height] :
         {std::pair{6, 4}, std::pair{7, 5}, std::pair{34, 18}, std::pair{16, 16}}) {
        for (const int type : {1, 2, 4}) {
            TestPicture in(width, height);
            // The seed differs by size and type, 187 for 6 x 4 with type 1. Without smoothing or
            // blocks, neighbours are independent, so a shift by one pixel is unlikely to go
            // unnoticed.
            in.FillRandom(static_cast<uint32_t>(width * 31 + type), false, false);
            const bool quarter = type != 2;
            TestPicture out(quarter ? height : width, quarter ? width : height);
            ASSERT_EQ(POSTPROCESS_rotate(in.frame(), out.frame(), type), 0);
            // Maps an output position back to the input position it was taken from. For a 6 x 4
            // plane and type 1, output (0, 0) comes from (0, 3) and output (3, 5) from (5, 0);
            // type 4 gives (5, 0) and (0, 3) for the same two.
            auto source = [&](int planeWidth, int planeHeight, int x, int y) {
                if (type == 1) {
                    return std::pair{y, planeHeight - 1 - x};
                }
                if (type == 4) {
                    return std::pair{planeWidth - 1 - y, x};
                }
                return std::pair{planeWidth - 1 - x, planeHeight - 1 - y};
            };
            for (int y = 0; y < out.height(); ++y) {
                for (int x = 0; x < out.width(); ++x) {
                    const auto [sx, sy] = source(width, height, x, y);
                    ASSERT_EQ(out.Y(x, y), in.Y(sx, sy)) << width << "x" << height << " type " << type;
                }
            }
            for (int y = 0; y < out.height() / 2; ++y) {
                for (int x = 0; x < out.width() / 2; ++x) {
                    // The mapping gets the halved plane sizes, not halved luma positions. In a 7 x
                    // 5 picture the chroma plane is 3 x 2, so its last column is 2, while half of
                    // luma column 6 would be 3.
                    const auto [sx, sy] = source(width / 2, height / 2, x, y);
                    ASSERT_EQ(out.U(x, y), in.U(sx, sy)) << width << "x" << height << " type " << type;
                    ASSERT_EQ(out.V(x, y), in.V(sx, sy)) << width << "x" << height << " type " << type;
                }
            }
        }
    }
}

TEST(RotateTest, RefusalsAndTheirCodes) {
    TestPicture in = NumberedPicture(6, 4);
    TestPicture upright(4, 6);
    TestPicture same(6, 4);
    TestPicture wideStride(6, 4, 2);
    const TestPicture untouched(same);
    // The 4 x 6 output suits a quarter turn, so only the type can be the reason for -3.
    EXPECT_EQ(POSTPROCESS_rotate(in.frame(), upright.frame(), 3), -3);
    EXPECT_EQ(POSTPROCESS_rotate(in.frame(), upright.frame(), 0), -3);
    EXPECT_EQ(POSTPROCESS_rotate(in.frame(), same.frame(), 1), -2);  // non-square, sizes not swapped
    EXPECT_EQ(POSTPROCESS_rotate(in.frame(), upright.frame(), 2), -2);
    EXPECT_EQ(POSTPROCESS_rotate(in.frame(), wideStride.frame(), 2), -2);  // yStride 8 > width 6
    // Standard output is captured around the two null calls alone, since the comparison below
    // expects exactly their two messages in call order.
    testing::internal::CaptureStdout();
    EXPECT_EQ(POSTPROCESS_rotate(nullptr, same.frame(), 2), -1);
    EXPECT_EQ(POSTPROCESS_rotate(in.frame(), nullptr, 2), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ROTATE_INPUT is NULL\nROTATE_OUTPUT is NULL\n");
    EXPECT_EQ(POSTPROCESS_rotate(in.frame(), in.frame(), 2), -1);
    // `same` was the output of the refused type 1 call and of the null input call, and must still
    // hold its first samples.
    EXPECT_EQ(same.Samples(), untouched.Samples());
}

TEST(RotateTest, MissingOrSharedPlanesAreRefusedBeforeAnyWrite) {
    TestPicture in = NumberedPicture(6, 4);
    TestPicture out(6, 4);
    const TestPicture untouched(out);
    // Copies the record, not the samples: its pointers still lead into `out`, so the comparison at
    // the end would catch a plane written before the refusal.
    PostprocessFrame noCb = *out.frame();
    noCb.u = nullptr;
    EXPECT_EQ(POSTPROCESS_rotate(in.frame(), &noCb, 2), -1);
    PostprocessFrame sharedCr = *out.frame();
    sharedCr.v = in.frame()->v;
    EXPECT_EQ(POSTPROCESS_rotate(in.frame(), &sharedCr, 2), -1);
    PostprocessFrame narrowCbStride = *out.frame();
    narrowCbStride.uStride = 2;  // the Cb plane is 3 wide
    EXPECT_EQ(POSTPROCESS_rotate(in.frame(), &narrowCbStride, 2), -1);
    EXPECT_EQ(out.Samples(), untouched.Samples());
}

}  // namespace
