// Gain and offset, hue and saturation, and the luma stretch curve, as tables of cases.
#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <thread>
#include <vector>

#include "codecs/vidpolish/Filters.h"
#include "codecs/vidpolish/Vidpolish.h"

namespace {

// Byte i holds the value i, so the tests below can use an index both as the input sample and as
// the position to look up.
std::vector<uint8_t> AllValues() {
    std::vector<uint8_t> values(256);
    std::iota(values.begin(), values.end(), 0);
    return values;
}

TEST(AdjustLumTest, GainAndOffsetCases) {
    struct Case {
        int gain;
        int offset;
        uint8_t input;
        uint8_t expected;
    };
    // In the last case (6400 + 64) >> 7 = 50 and the offset 10 makes 60. Gain 256 on 200 gives
    // 51200, more than a signed 16-bit number holds: wrapped, it would turn negative and clamp to
    // 0 instead of the expected 255.
    const Case cases[] = {
        {128, 0, 0, 0},     {128, 0, 77, 77},    {128, 0, 255, 255},  // gain 128 keeps the value
        {0, 300, 0, 255},   {0, 300, 200, 255},                       // offset beyond white
        {128, -60, 50, 0},  {128, -256, 255, 0},                      // offset below the value
        {256, 0, 100, 200}, {256, 0, 200, 255},  {64, 10, 100, 60},   // (64 * 100 + 64) >> 7 = 50
    };
    for (const Case& c : cases) {
        // The output starts as 0x5A (90), a value no case expects, so an export that writes
        // nothing fails every case.
        uint8_t out = 0x5A;
        POSTPROCESS_adjust_lum(&c.input, &out, 1, c.gain, c.offset);
        EXPECT_EQ(out, c.expected) << "gain " << c.gain << " offset " << c.offset << " input "
                                   << int(c.input);
    }
}

TEST(AdjustLumTest, IdentityOverEveryValueAndOddCount) {
    const std::vector<uint8_t> in = AllValues();
    // 253 bytes is 15 * 16 + 13, so whichever of 8 or 16 bytes a vector step takes, a remainder is
    // left over. The range compared is that of the shorter output.
    std::vector<uint8_t> out(in.size() - 3);
    POSTPROCESS_adjust_lum(in.data(), out.data(), static_cast<int>(out.size()), 128, 0);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), in.begin()));
}

TEST(AdjustLumTest, WholeRangeClampsBothWays) {
    const std::vector<uint8_t> in = AllValues();
    std::vector<uint8_t> white(256), black(256);
    // With gain 0 the input drops out: (0 + 64) >> 7 = 0, and the offset 300 clamps to 255. In the
    // next call even the brightest input ends at 255 - 300 = -45, which clamps to 0.
    POSTPROCESS_adjust_lum(in.data(), white.data(), 256, 0, 300);
    POSTPROCESS_adjust_lum(in.data(), black.data(), 256, 128, -300);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(white[i], 255) << i;
        EXPECT_EQ(black[i], 0) << i;
    }
}

// One chroma sample of each plane. Both are centred on 128, so {128, 128} is grey and a cb of 228
// stands for u = +100.
struct ChromaPair {
    uint8_t cb;
    uint8_t cr;
};

// Runs the export on a picture of one pixel: stride, width and rows are all 1. The input is taken
// by value, so its members can serve as the two one-byte source planes.
ChromaPair HueSat(ChromaPair in, int hue, int saturation) {
    ChromaPair out{0x5A, 0x5A};
    POSTPROCESS_adjust_hueSat(&in.cb, &in.cr, &out.cb, &out.cr, 1, 1, 1, hue, saturation);
    return out;
}

TEST(AdjustHueSatTest, HueZeroFullSaturationKeepsEveryPair) {
    // Steps 5 and 17 both divide 255, so the two loops reach 0 and 255 exactly and the extremes of
    // both planes are covered.
    for (int cb = 0; cb < 256; cb += 5) {
        for (int cr = 0; cr < 256; cr += 17) {
            const ChromaPair out = HueSat({uint8_t(cb), uint8_t(cr)}, 0, 64);
            EXPECT_EQ(out.cb, cb);
            EXPECT_EQ(out.cr, cr);
        }
    }
}

TEST(AdjustHueSatTest, Cases) {
    struct Case {
        ChromaPair in;
        int hue;
        int saturation;
        ChromaPair expected;
    };
    // Half a circle multiplies by -127, and the right shift by 7 rounds down, so opposite inputs
    // do not mirror exactly. For u = 100, -12700 >> 7 = -100 gives 28; for u = -100, 12700 >> 7 =
    // 99 gives 227, not 228.
    const Case cases[] = {
        {{228, 128}, 180, 64, {28, 128}},                                   // u = 100 turned half a circle
        {{28, 128}, 180, 64, {227, 128}},                                   // u = -100
        {{200, 40}, 0, 0, {128, 128}},                                      // no saturation: grey
        {{0, 255}, 37, 0, {128, 128}},    {{228, 128}, 0, 32, {178, 128}},  // half saturation
        {{128, 228}, 90, 64, {227, 128}},  // v = 100 turned a quarter: (100 * 127) >> 7 = 99
    };
    for (const Case& c : cases) {
        const ChromaPair out = HueSat(c.in, c.hue, c.saturation);
        EXPECT_EQ(out.cb, c.expected.cb)
            << "hue " << c.hue << " sat " << c.saturation << " cb " << int(c.in.cb);
        EXPECT_EQ(out.cr, c.expected.cr)
            << "hue " << c.hue << " sat " << c.saturation << " cr " << int(c.in.cr);
    }
}

TEST(AdjustHueSatTest, HueTableEntries) {
    EXPECT_EQ(Vidpolish::HueSine(30), 63);
    EXPECT_EQ(Vidpolish::HueSine(90), 127);
    EXPECT_EQ(Vidpolish::HueSine(-90), -127);
    EXPECT_EQ(Vidpolish::HueSine(0), 0);
    // The cosine of 0 has to be 128, not 127, for hue 0 to keep samples: (100 * 128) >> 7 = 100,
    // whereas 127 would give 99.
    EXPECT_EQ(Vidpolish::HueCosine(0), 128);
    EXPECT_EQ(Vidpolish::HueCosine(180), -127);
    EXPECT_EQ(Vidpolish::HueCosine(-180), -127);
}

// Run alone (each test is its own process under CTest), so these are the process's first calls:
// the hue tables and the clamping table are built once while several threads ask for them.
TEST(AdjustHueSatTest, ConcurrentFirstCallsAgree) {
    constexpr int kThreads = 4;
    // Both vectors get their full size before a thread starts and each thread writes only its own
    // element, so no lock is needed and nothing is reallocated under a running thread.
    std::vector<std::array<uint8_t, 64>> results(kThreads);
    std::vector<int> inits(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value because the loop goes on changing t while the thread
        // runs.
        threads.emplace_back([&results, &inits, t] {
            std::array<uint8_t, 64> u{}, v{};
            for (int i = 0; i < 64; ++i) {
                u[i] = static_cast<uint8_t>(4 * i);
                v[i] = static_cast<uint8_t>(255 - 3 * i);
            }
            // The Cr result has to go somewhere but is dropped; the threads are compared by their
            // Cb rows.
            std::array<uint8_t, 64> outV{};
            POSTPROCESS_adjust_hueSat(u.data(), v.data(), results[t].data(), outV.data(), 64, 64, 1, 30, 70);
            inits[t] = POSTPROCESS_deblock_init();
        });
    }
    // The results may be read only after every join, which makes the threads' writes visible here.
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 1; t < kThreads; ++t) {
        EXPECT_EQ(results[t], results[0]);
        EXPECT_EQ(inits[t], 384);
    }
    // The table is the identity shifted by 128, so entry 200 holds 200 - 128 = 72.
    EXPECT_EQ(Vidpolish::DeblockClampTable()[200], 72);
}

TEST(AdjustHueSatTest, RowsAdvanceByTheStrideAndLeaveThePaddingAlone) {
    // Two rows of 3 pixels in a stride of 5: the two padding bytes of each row stay as they are.
    std::array<uint8_t, 10> u{}, v{}, outU{}, outV{};
    u.fill(200);
    v.fill(60);
    outU.fill(1);
    outV.fill(1);
    // Saturation 0 turns each processed sample into 128, which differs from the inputs 200 and 60
    // and from the padding's 1. A skipped sample, a copied one and an overwritten padding byte
    // therefore all show.
    POSTPROCESS_adjust_hueSat(u.data(), v.data(), outU.data(), outV.data(), 5, 3, 2, 0, 0);
    for (int i = 0; i < 10; ++i) {
        const bool padding = i % 5 >= 3;
        EXPECT_EQ(outU[i], padding ? 1 : 128) << i;
        EXPECT_EQ(outV[i], padding ? 1 : 128) << i;
    }
}

// The stretch curve, written out here on its own, row by row of sixteen inputs.
constexpr uint8_t kExpectedStretch[256] = {
    0,   0,   1,   1,   2,   2,   3,   4,   4,   5,   6,   6,   7,   8,   8,   9,   10,  10,  11,  12,
    12,  13,  14,  14,  15,  16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  27,  28,  29,  30,  31,
    32,  33,  34,  35,  36,  37,  39,  40,  41,  42,  43,  44,  45,  46,  47,  48,  49,  51,  52,  53,
    54,  55,  56,  57,  58,  59,  60,  61,  63,  64,  65,  66,  67,  68,  69,  70,  71,  72,  73,  75,
    76,  77,  78,  79,  80,  81,  82,  83,  84,  85,  87,  88,  89,  90,  91,  92,  93,  94,  95,  96,
    97,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 111, 112, 113, 114, 115, 116, 117, 118,
    119, 120, 121, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 135, 136, 137, 138, 139, 140,
    141, 142, 143, 144, 145, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 159, 160, 161, 162,
    163, 164, 165, 166, 167, 168, 169, 171, 172, 173, 174, 175, 176, 177, 178, 179, 180, 181, 183, 184,
    185, 186, 187, 188, 189, 190, 191, 192, 193, 195, 196, 197, 198, 199, 200, 201, 202, 203, 204, 205,
    207, 208, 209, 210, 211, 212, 213, 214, 215, 216, 217, 219, 220, 221, 222, 223, 224, 225, 226, 227,
    228, 229, 231, 232, 233, 234, 235, 236, 237, 238, 239, 240, 241, 241, 242, 243, 243, 244, 245, 245,
    246, 247, 247, 248, 249, 249, 250, 251, 251, 252, 253, 253, 254, 254, 255, 255,
};

TEST(LumaStretchTest, NamedPointsOfTheCurve) {
    // The curve pushes dark values down (24 to 15) and bright ones up (232 to 241) while both ends
    // and the middle stay fixed.
    const std::pair<uint8_t, uint8_t> cases[] = {{0, 0}, {128, 128}, {255, 255}, {24, 15}, {232, 241}};
    for (const auto& [input, expected] : cases) {
        uint8_t out = 0x5A;
        EXPECT_EQ(POSTPROCESS_lumaStretch(&input, &out, 1, 1, 1), 0);
        EXPECT_EQ(out, expected) << int(input);
    }
}

TEST(LumaStretchTest, EveryEntryOfTheTable) {
    // 256 inputs as a 16 x 16 plane; a second pass in place (null dst) over a copy.
    const std::vector<uint8_t> in = AllValues();
    std::vector<uint8_t> out(256, 0x5A);
    ASSERT_EQ(POSTPROCESS_lumaStretch(in.data(), out.data(), 16, 16, 16), 0);
    // The in-place pass overwrites its source, so it gets a copy. Since in[i] is i, both results
    // are checked against entry i of the expected curve.
    std::vector<uint8_t> inPlace = in;
    ASSERT_EQ(POSTPROCESS_lumaStretch(inPlace.data(), nullptr, 16, 16, 16), 0);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(out[i], kExpectedStretch[i]) << "input " << i;
        EXPECT_EQ(inPlace[i], kExpectedStretch[i]) << "input " << i;
        EXPECT_EQ(Vidpolish::LumaStretchTable()[i], kExpectedStretch[i]) << "input " << i;
    }
}

TEST(LumaStretchTest, EveryFormMapsEveryValueAtEveryWidthAndStopsAtIt) {
    // Each value at every position of a 64-sample step, from misaligned starts, in place and not; the
    // byte after the row stays.
    std::vector<uint8_t> values(700);
    for (size_t i = 0; i < values.size(); ++i) {
        // 7 is odd, so each full run of 256 indices takes every byte value once; i / 256 shifts
        // the pattern by one in the next run. The 700 bytes cover the longest read, start 3 plus
        // width 640.
        values[i] = static_cast<uint8_t>(i * 7 + i / 256);
    }
    for (const Vidpolish::StretchRowForm& form : Vidpolish::StretchRowForms()) {
        // A form whose available flag is clear is passed over, so a pass says nothing about that
        // form.
        if (!form.available) {
            continue;
        }
        // 63, 64 and 65 lie on either side of one 64-sample step, 1 and 15 stay well below it, and
        // 200 leaves 8 samples after three steps.
        for (int width : {1, 15, 63, 64, 65, 128, 200, 640}) {
            for (int start : {0, 1, 3}) {
                const uint8_t* src = values.data() + start;
                // One byte more than the width: the last one keeps 0x5A unless a form writes past
                // the row.
                std::vector<uint8_t> out(size_t(width) + 1, 0x5A);
                form.row(src, out.data(), width);
                std::vector<uint8_t> inPlace(src, src + width);
                form.row(inPlace.data(), inPlace.data(), width);
                for (int i = 0; i < width; ++i) {
                    ASSERT_EQ(out[i], kExpectedStretch[src[i]]) << form.name << " width " << width << " at " << i;
                    ASSERT_EQ(inPlace[i], kExpectedStretch[src[i]]) << form.name << " in place, at " << i;
                }
                EXPECT_EQ(out[width], 0x5A) << form.name << " width " << width;
            }
        }
    }
}

TEST(LumaStretchTest, RefusesMissingSourceAndBadShapes) {
    // 24 is a value the curve changes, to 15. If a refused call stretched the sample after all,
    // the final check would see it.
    uint8_t sample = 24;
    EXPECT_EQ(POSTPROCESS_lumaStretch(nullptr, &sample, 1, 1, 1), -1);
    EXPECT_EQ(POSTPROCESS_lumaStretch(&sample, &sample, 0, 1, 1), -1);
    EXPECT_EQ(POSTPROCESS_lumaStretch(&sample, &sample, 1, -1, 1), -1);
    EXPECT_EQ(POSTPROCESS_lumaStretch(&sample, &sample, 2, 1, 1), -1);  // stride below the width
    EXPECT_EQ(sample, 24);
}

}  // namespace
