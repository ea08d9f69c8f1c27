// Deblocking (both edge filters and the six-sample smoother) and deringing on pictures built to
// reach one rule each.
#include <gtest/gtest.h>

#include <vector>

#include "codecs/vidpolish/EdgeModes.h"
#include "codecs/vidpolish/Filters.h"
#include "codecs/vidpolish/Vidpolish.h"
#include "codecs/vidpolish/tests/TestPicture.h"

namespace {

using VidpolishTest::QuantiserMap;
using VidpolishTest::TestPicture;

// A luma plane of two levels split at column (or row) `at`; chroma flat.
TestPicture StepPicture(int width, int height, int at, bool acrossColumns, uint8_t low, uint8_t high) {
    TestPicture picture(width, height);
    picture.Fill(0, 128, 128);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            picture.Y(x, y) = (acrossColumns ? x : y) < at ? low : high;
        }
    }
    return picture;
}

// The DC offset mode's ramp across s1..s8 for a step from 100 to 110 in the middle.
const std::vector<uint8_t> kRamp = {101, 101, 103, 104, 106, 108, 109, 109};

TEST(DeblockTest, FlagsZeroWriteNothing) {
    TestPicture in = StepPicture(32, 32, 8, true, 100, 110);
    TestPicture out(32, 32);
    out.Fill(7, 7, 7);
    const TestPicture untouched(out);
    const QuantiserMap qp(32, 32, 10);
    EXPECT_EQ(POSTPROCESS_deblock(in.frame(), out.frame(), nullptr, qp.qp.data(), qp.stride, 0, 0, 0), 0);
    EXPECT_EQ(out.Samples(), untouched.Samples());
}

TEST(DeblockTest, InPlaceGivesWhatACopyGives) {
    TestPicture in(48, 32);
    in.FillRandom(5, true, true);
    const QuantiserMap qp(48, 32, 12);
    TestPicture out(48, 32);
    TestPicture inPlace(in);
    ASSERT_EQ(POSTPROCESS_deblock(in.frame(), out.frame(), nullptr, qp.qp.data(), qp.stride, 15, 0, 0), 0);
    ASSERT_EQ(POSTPROCESS_deblock(inPlace.frame(), inPlace.frame(), nullptr, qp.qp.data(), qp.stride, 15, 0, 0), 0);
    EXPECT_EQ(inPlace.Samples(), out.Samples());
    EXPECT_NE(out.Samples(), in.Samples());
}

TEST(DeblockTest, FlatPictureUnchangedByEveryFilter) {
    TestPicture flat(48, 32);
    flat.Fill(90, 120, 140);
    const QuantiserMap qp(48, 32, 10);
    for (const int flags : {1, 2, 4, 8, 15}) {
        TestPicture out(48, 32);
        ASSERT_EQ(
            POSTPROCESS_deblock(flat.frame(), out.frame(), nullptr, qp.qp.data(), qp.stride, flags, 0, 0), 0);
        TestPicture expected(48, 32);
        expected.Fill((flags & 3) != 0 ? 90 : 0, (flags & 12) != 0 ? 120 : 0, (flags & 12) != 0 ? 140 : 0);
        EXPECT_EQ(out.Samples(), expected.Samples()) << "deblock flags " << flags;
        TestPicture tessaly(48, 32);
        ASSERT_EQ(POSTPROCESS_deblock_tessaly(flat.frame(), tessaly.frame(), nullptr, qp.qp.data(), qp.stride,
                                              flags, 0, 0),
                  0);
        EXPECT_EQ(tessaly.Samples(), expected.Samples()) << "tessaly flags " << flags;
    }
    TestPicture dering(flat);
    ASSERT_EQ(POSTPROCESS_dering(dering.frame(), nullptr, qp.qp.data(), qp.stride, 0x30, 0, 0), 0);
    EXPECT_EQ(dering.Samples(), flat.Samples());
}

TEST(DeblockTest, StepAcrossAVerticalEdgeBecomesARampWithQp10AndStaysWithQp4) {
    TestPicture in = StepPicture(16, 16, 8, true, 100, 110);
    ASSERT_EQ(Vidpolish::VerticalEdgeFlatness(&in.Y(8, 0), in.frame()->yStride), 24);
    for (const int qpValue : {10, 4}) {
        TestPicture out(16, 16);
        const QuantiserMap qp(16, 16, qpValue);
        ASSERT_EQ(POSTPROCESS_deblock(in.frame(), out.frame(), nullptr, qp.qp.data(), qp.stride, 1, 0, 0), 0);
        for (int y = 0; y < 16; ++y) {
            std::vector<uint8_t> across;
            for (int x = 4; x < 12; ++x) {
                across.push_back(out.Y(x, y));
            }
            const std::vector<uint8_t> step = {100, 100, 100, 100, 110, 110, 110, 110};
            EXPECT_EQ(across, qpValue == 10 ? kRamp : step) << "QP " << qpValue << " row " << y;
        }
    }
}

TEST(DeblockTest, DefaultModeMovesTheTwoEdgeSamplesOfABusyEdge) {
    // Ramps of 2 per column either side (flatness 0) and a jump of 22 at the edge: a0 = 58,
    // a1 = a2 = -2, so d = (5 * 56 + 32) >> 6 = 4 brings s4 and s5 four steps closer.
    TestPicture in(16, 16);
    in.Fill(0, 128, 128);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            in.Y(x, y) = static_cast<uint8_t>((x < 8 ? 60 : 80) + 2 * x);
        }
    }
    TestPicture out(16, 16);
    const QuantiserMap qp(16, 16, 10);
    ASSERT_EQ(POSTPROCESS_deblock(in.frame(), out.frame(), nullptr, qp.qp.data(), qp.stride, 1, 0, 0), 0);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const int moved = x == 7 ? 4 : (x == 8 ? -4 : 0);
            ASSERT_EQ(out.Y(x, y), in.Y(x, y) + moved) << x << "," << y;
        }
    }
    // With QP 7, |a0| = 58 is not below 8 * QP = 56: the edge stays.
    const QuantiserMap coarse(16, 16, 7);
    ASSERT_EQ(POSTPROCESS_deblock(in.frame(), out.frame(), nullptr, coarse.qp.data(), coarse.stride, 1, 0, 0),
              0);
    EXPECT_EQ(out.Y(7, 0), in.Y(7, 0));
    EXPECT_EQ(out.Y(8, 0), in.Y(8, 0));
}

TEST(DeblockTest, FirstHorizontalEdgeIsRowEightOnceBandTwelveIsDone) {
    // With 16 rows the band at row 12 filters the edge at row 8 into the ramp; with 12 rows only the
    // bands 0, 4 and 8 run and none of them filters a horizontal edge.
    const QuantiserMap qp(16, 16, 10);
    for (const int height : {16, 12}) {
        TestPicture in = StepPicture(16, height, 8, false, 100, 110);
        TestPicture out(16, height);
        ASSERT_EQ(POSTPROCESS_deblock(in.frame(), out.frame(), nullptr, qp.qp.data(), qp.stride, 2, 0, 0), 0);
        for (int x = 0; x < 16; ++x) {
            for (int y = 0; y < height; ++y) {
                const bool ramped = height == 16 && y >= 4 && y < 12;
                const uint8_t expected = ramped ? kRamp[y - 4] : in.Y(x, y);
                ASSERT_EQ(out.Y(x, y), expected) << "height " << height << " at " << x << "," << y;
            }
        }
    }
}

TEST(DeblockTest, InitAnswers384AndFillsTheClampingTable) {
    EXPECT_EQ(POSTPROCESS_deblock_init(), 384);
    const uint8_t* table = Vidpolish::DeblockClampTable();
    for (int i = 0; i < 512; ++i) {
        const int expected = i < 128 ? 0 : (i < 384 ? i - 128 : 255);
        ASSERT_EQ(table[i], expected) << i;
    }
}

TEST(DeblockTessalyTest, StepOfThreeSmoothedWithQp2AndKeptWithQp1) {
    TestPicture in = StepPicture(16, 16, 8, true, 100, 103);
    for (const int qpValue : {2, 1}) {
        TestPicture out(16, 16);
        const QuantiserMap qp(16, 16, qpValue);
        ASSERT_EQ(
            POSTPROCESS_deblock_tessaly(in.frame(), out.frame(), nullptr, qp.qp.data(), qp.stride, 15, 0, 0),
            0);
        if (qpValue == 1) {
            EXPECT_EQ(out.Samples(), in.Samples());
            continue;
        }
        // Row 4 is the cell's first row: only its horizontal pass reaches it.
        const std::vector<uint8_t> smoothed = {100, 100, 101, 101, 102, 102};
        std::vector<uint8_t> row4;
        for (int x = 5; x <= 10; ++x) {
            row4.push_back(out.Y(x, 4));
        }
        EXPECT_EQ(row4, smoothed);
        for (int y = 4; y < 12; ++y) {
            EXPECT_LT(out.Y(8, y) - out.Y(7, y), 3) << "row " << y;
        }
        EXPECT_EQ(out.Y(8, 0), 103);  // rows above the cell are only copied
    }
}

// A block (rows and columns 9..16) of a checker of 100 and 102 with one bright corner sample.
TestPicture RingingPicture(int brightness) {
    TestPicture picture(32, 32);
    picture.Fill(100, 128, 128);
    for (int y = 9; y <= 16; ++y) {
        for (int x = 9; x <= 16; ++x) {
            picture.Y(x, y) = static_cast<uint8_t>(100 + ((x + y) % 2) * 2);
        }
    }
    picture.Y(16, 16) = static_cast<uint8_t>(100 + brightness);
    return picture;
}

TEST(DeringTest, BlockRangeNineteenUntouchedTwentyFiltered) {
    const QuantiserMap qp(32, 32, 10);
    TestPicture quiet = RingingPicture(19);
    const TestPicture quietBefore(quiet);
    ASSERT_EQ(POSTPROCESS_dering(quiet.frame(), nullptr, qp.qp.data(), qp.stride, 0x10, 0, 0), 0);
    EXPECT_EQ(quiet.Samples(), quietBefore.Samples());

    TestPicture ringing = RingingPicture(20);
    ASSERT_EQ(POSTPROCESS_dering(ringing.frame(), nullptr, qp.qp.data(), qp.stride, 0x10, 0, 0), 0);
    // (4 corners of 100 + 2 * 4 edges of 102 + 4 * 100 + 8) >> 4 = 101
    EXPECT_EQ(ringing.Y(10, 10), 101);
    EXPECT_EQ(ringing.Y(16, 16), 120);  // the bright sample's neighbourhood is mixed
    EXPECT_EQ(ringing.Y(4, 4), 100);    // outside every block
}

TEST(DeringTest, ChangeLimitedByTheQuantiser) {
    // QP 0: at most one step from the old value.
    const QuantiserMap qp(32, 32, 0);
    TestPicture picture = RingingPicture(60);
    picture.Y(12, 12) = 90;  // far below its class-0 neighbours' smoothing
    picture.Y(13, 12) = 96;
    ASSERT_EQ(POSTPROCESS_dering(picture.frame(), nullptr, qp.qp.data(), qp.stride, 0x10, 0, 0), 0);
    EXPECT_EQ(picture.Y(12, 12), 91);
}

}  // namespace
