// Weaving two fields with the line filter, and line doubling of one field.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "codecs/vidpolish/Vidpolish.h"
#include "codecs/vidpolish/tests/TestPicture.h"

namespace {

using VidpolishTest::TestPicture;

// A field whose every luma row holds one value, given per row; chroma rows the same values.
TestPicture RowField(int width, const std::vector<int>& rowValues) {
    const int rows = static_cast<int>(rowValues.size());
    TestPicture field(width, rows);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < width; ++x) {
            field.Y(x, y) = static_cast<uint8_t>(rowValues[y]);
        }
    }
    // Chroma has half as many rows, so only the first half of the values reaches it: {10, 11, 12,
    // 13} gives Cb rows 10, 11 and Cr rows 11, 12. The offset of one makes swapped chroma planes
    // show; a value of 255 would wrap to 0 in Cr.
    for (int y = 0; y < rows / 2; ++y) {
        for (int x = 0; x < width / 2; ++x) {
            field.U(x, y) = static_cast<uint8_t>(rowValues[y]);
            field.V(x, y) = static_cast<uint8_t>(rowValues[y] + 1);
        }
    }
    return field;
}

TEST(DeInterlaceTest, WeaveTakesEvenLinesFromFirstAndOddFromSecondUnfiltered) {
    TestPicture first = RowField(16, {10, 11, 12, 13});
    TestPicture second = RowField(16, {50, 51, 52, 53});
    TestPicture out(16, 8);
    ASSERT_EQ(POSTPROCESS_deInterlace(first.frame(), second.frame(), out.frame(), nullptr, 0, 0, 0), 0);
    const int expectedLuma[8] = {10, 50, 11, 51, 12, 52, 13, 53};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            ASSERT_EQ(out.Y(x, y), expectedLuma[y]) << x << "," << y;
        }
    }
    // Each four-line field has two chroma rows, so the woven four take only the first two values
    // of each field.
    const int expectedCb[4] = {10, 50, 11, 51};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            ASSERT_EQ(out.U(x, y), expectedCb[y]);
            ASSERT_EQ(out.V(x, y), expectedCb[y] + 1);
        }
    }
}

TEST(DeInterlaceTest, FilterTwoChangesLinesThreeToElevenOnly) {
    // Fields of 0 and 200: every odd line differs from its neighbours, so each filtered one changes.
    TestPicture first = RowField(32, std::vector<int>(8, 0));
    TestPicture second = RowField(32, std::vector<int>(8, 200));
    TestPicture woven(32, 16);
    TestPicture filtered(32, 16);
    ASSERT_EQ(POSTPROCESS_deInterlace(first.frame(), second.frame(), woven.frame(), nullptr, 0, 0, 0), 0);
    ASSERT_EQ(POSTPROCESS_deInterlace(first.frame(), second.frame(), filtered.frame(), nullptr, 2, 0, 0), 0);
    for (int y = 0; y < 16; ++y) {
        // With 16 rows the filter stops before row 16 - 3 = 13, and row 15 has no row two below
        // it. Filtering in place turns rows 3, 5, 7, 9 and 11 from 200 into 0, 62, 43, 49 and 47,
        // so none can match the plain weave by chance.
        const bool changes = y % 2 == 1 && y >= 3 && y <= 11;
        for (int x = 0; x < 32; ++x) {
            if (changes) {
                ASSERT_NE(filtered.Y(x, y), woven.Y(x, y)) << "line " << y;
            } else {
                ASSERT_EQ(filtered.Y(x, y), woven.Y(x, y)) << "line " << y;
            }
        }
    }
    // Line 3: (5 * (400 - 200 - 200) + 8 * (0 + 0)) >> 4 = 0; chroma is not filtered with 2.
    EXPECT_EQ(filtered.Y(0, 3), 0);
    EXPECT_EQ(filtered.U(0, 3), woven.U(0, 3));
}

// The line filter as it reads: on the woven plane, in place, rows 3, 5, 7, ... top to bottom.
void FilterWovenPlaneInPlace(uint8_t* plane, int stride, int width, int rows, int wovenRows) {
    // The first condition keeps the read two rows down inside the woven rows. The k == 3 case
    // matters for six rows, where rows - 3 is 3 and would otherwise exclude the only row that can
    // be filtered. With eight rows, row 5 is already left out.
    for (int k = 3; k + 2 < wovenRows && rows >= 6 && (k == 3 || k < rows - 3); k += 2) {
        uint8_t* r = plane + k * stride;
        for (int x = 0; x < width; ++x) {
            // The row two above has already been filtered when k is 5 or more, so going bottom to
            // top or reading from a copy would give other results. The weights add up to 16, which
            // the shift divides out, so flat areas keep their value. The sum can leave the byte
            // range, hence the clamp.
            const int value =
                (5 * (2 * r[x] - r[x - 2 * stride] - r[x + 2 * stride]) + 8 * (r[x - stride] + r[x + stride])) >> 4;
            r[x] = static_cast<uint8_t>(std::clamp(value, 0, 255));
        }
    }
}

TEST(DeInterlaceTest, FilteredWeaveIsTheWovenPictureFilteredInPlaceTopToBottom) {
    // Field heights whose sum is even and odd, at the smallest filtered height and above it.
    const std::pair<int, int> heights[] = {{3, 3}, {4, 3}, {4, 4}, {5, 4}, {7, 7}, {9, 8}, {12, 12}};
    for (const auto& [firstRows, secondRows] : heights) {
        // The fields get different paddings, and only the first is misaligned, so code that
        // assumes one shared stride or alignment fails here.
        TestPicture first(38, firstRows, 3, 1, true);
        TestPicture second(38, secondRows, 0, 2);
        first.FillRandom(11 + firstRows, false, false);
        second.FillRandom(23 + secondRows, false, false);
        const int rows = firstRows + secondRows;
        TestPicture expected(38, rows);
        // Both outputs start with identical samples, so any row the weave leaves unwritten still
        // compares equal.
        expected.Fill(7, 8, 9);
        TestPicture filtered(expected);
        ASSERT_EQ(POSTPROCESS_deInterlace(first.frame(), second.frame(), expected.frame(), nullptr, 0, 0, 0), 0);
        ASSERT_EQ(POSTPROCESS_deInterlace(first.frame(), second.frame(), filtered.frame(), nullptr, 4, 0, 0), 0);
        PostprocessFrame* e = expected.frame();
        // The expected picture is a plain weave until here and must be filtered only after that
        // call. For 4 + 3 lines, rows is 7 but just 6 are woven in pairs; chroma then has 3 rows
        // with 2 woven, too few to filter.
        FilterWovenPlaneInPlace(e->y, e->yStride, 38, rows, rows / 2 * 2);
        FilterWovenPlaneInPlace(e->u, e->uStride, 19, rows / 2, rows / 4 * 2);
        FilterWovenPlaneInPlace(e->v, e->vStride, 19, rows / 2, rows / 4 * 2);
        EXPECT_EQ(filtered.Samples(), expected.Samples()) << firstRows << " + " << secondRows << " rows";
    }
}

TEST(DeInterlaceTest, LinearLinesStayThroughBothFilters) {
    std::vector<int> even, odd;
    // Woven row n holds 10 + 3n. For a sample v the first term is 5 * (2v - (v - 6) - (v + 6)) = 0
    // and the second is 8 * 2v, so the shift returns v exactly.
    for (int k = 0; k < 8; ++k) {
        even.push_back(10 + 6 * k);
        odd.push_back(13 + 6 * k);  // the mean of its neighbours in the woven frame
    }
    TestPicture first = RowField(48, even);
    TestPicture second = RowField(48, odd);
    TestPicture woven(48, 16);
    ASSERT_EQ(POSTPROCESS_deInterlace(first.frame(), second.frame(), woven.frame(), nullptr, 0, 0, 0), 0);
    for (const int filter : {2, 4}) {
        TestPicture filtered(48, 16);
        ASSERT_EQ(
            POSTPROCESS_deInterlace(first.frame(), second.frame(), filtered.frame(), nullptr, filter, 0, 0),
            0);
        EXPECT_EQ(filtered.Samples(), woven.Samples()) << "filter " << filter;
    }
}

TEST(DeInterlaceTest, FilterFourAlsoFiltersChroma) {
    // Sixteen lines per field give the woven chroma planes 16 rows, enough for the filter to reach
    // their row 3.
    TestPicture first = RowField(32, std::vector<int>(16, 0));
    TestPicture second = RowField(32, std::vector<int>(16, 200));
    TestPicture out(32, 32);
    ASSERT_EQ(POSTPROCESS_deInterlace(first.frame(), second.frame(), out.frame(), nullptr, 4, 0, 0), 0);
    EXPECT_EQ(out.Y(0, 3), 0);
    EXPECT_EQ(out.U(0, 3), 0);
    EXPECT_EQ(out.V(0, 3), 1);  // Cr rows are 1 and 201: (5 * (402 - 201 - 201) + 8 * 2) >> 4 = 1
    // Row 1 lies above the first filtered row, so it keeps the second field's value.
    EXPECT_EQ(out.U(0, 1), 200);
}

TEST(DeInterlaceInterpolationTest, DoublesATwoLineField) {
    TestPicture field = RowField(16, {10, 21});
    TestPicture out(16, 4);
    ASSERT_EQ(POSTPROCESS_deInterlace_interpolation(field.frame(), 0, out.frame(), nullptr, 0, 0, 0), 0);
    // Row 1 is the mean of 10 and 21 rounded up, 15.5 to 16. The last row has no field line below
    // it and repeats 21.
    const int expected[4] = {10, 16, 21, 21};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 16; ++x) {
            ASSERT_EQ(out.Y(x, y), expected[y]) << x << "," << y;
        }
    }
    // The one chroma row of the field fills both rows of the output.
    EXPECT_EQ(out.U(0, 0), 10);
    EXPECT_EQ(out.U(0, 1), 10);
}

TEST(DeInterlaceTest, NullRotationFrameSkipsTheRotation) {
    TestPicture first = RowField(16, {1, 2, 3, 4});
    TestPicture second = RowField(16, {5, 6, 7, 8});
    TestPicture out(16, 8);
    // A rotation is requested through the sixth argument, but without a target frame the call
    // still returns 0.
    EXPECT_EQ(POSTPROCESS_deInterlace(first.frame(), second.frame(), out.frame(), nullptr, 0, 1, 0), 0);
    EXPECT_EQ(POSTPROCESS_deInterlace_interpolation(first.frame(), 0, out.frame(), nullptr, 0, 1, 0), 0);
}

TEST(DeInterlaceTest, RotationAndStretchEndTheFilter) {
    // The inputs lie 104 either side of 128 and the stretched results 113 either side, so both
    // directions of the stretch are covered.
    TestPicture first = RowField(16, {24, 24, 24, 24});
    TestPicture second = RowField(16, {232, 232, 232, 232});
    TestPicture out(16, 8);
    // A quarter turn swaps the sides, so a 16x8 picture needs an 8x16 target.
    TestPicture rotated(8, 16);
    ASSERT_EQ(POSTPROCESS_deInterlace(first.frame(), second.frame(), out.frame(), rotated.frame(), 0, 1, 1),
              0);
    EXPECT_EQ(out.Y(0, 0), 15);  // stretched in place
    EXPECT_EQ(out.Y(0, 1), 241);
    // Clockwise: the woven frame's bottom row (from `second`) becomes the left column.
    EXPECT_EQ(rotated.Y(0, 0), 241);
    // The top row, from the first field, becomes the right column. Its value is 15 rather than 24
    // because the rotated picture carries the stretched samples.
    EXPECT_EQ(rotated.Y(7, 0), 15);
    // This target keeps the unrotated dimensions, which a quarter turn rejects with -2.
    TestPicture wrong(16, 8);
    EXPECT_EQ(POSTPROCESS_deInterlace(first.frame(), second.frame(), out.frame(), wrong.frame(), 0, 1, 0),
              -2);
}

}  // namespace
