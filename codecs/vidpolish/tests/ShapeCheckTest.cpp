// Every export refuses a shape it cannot process within its buffers: -1, and nothing written.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "codecs/vidpolish/Vidpolish.h"
#include "codecs/vidpolish/tests/TestPicture.h"

namespace {

using VidpolishTest::QuantiserMap;
using VidpolishTest::TestPicture;

// The ways a picture record can be unusable, each applied to a copy of a good one.
const std::vector<std::pair<std::string, std::function<void(PostprocessFrame&)>>>& BadShapes() {
    // Built once and shared by all callers. The stride entries derive from the record they are
    // applied to: at width 32 the luma stride becomes 31 and the Cb stride 15, each one short of
    // its plane.
    static const std::vector<std::pair<std::string, std::function<void(PostprocessFrame&)>>> shapes = {
        {"no luma", [](PostprocessFrame& f) { f.y = nullptr; }},
        {"no Cb", [](PostprocessFrame& f) { f.u = nullptr; }},
        {"no Cr", [](PostprocessFrame& f) { f.v = nullptr; }},
        {"zero width", [](PostprocessFrame& f) { f.width = 0; }},
        {"negative height", [](PostprocessFrame& f) { f.height = -16; }},
        {"luma stride below width", [](PostprocessFrame& f) { f.yStride = f.width - 1; }},
        {"Cb stride below width", [](PostprocessFrame& f) { f.uStride = f.width / 2 - 1; }},
        {"Cr stride below width", [](PostprocessFrame& f) { f.vStride = -1; }},
    };
    return shapes;
}

// Everything one export call needs, all in good shape. Tests build a fresh set where one call must
// not influence the next.
struct Pictures {
    TestPicture in{32, 32};
    TestPicture out{32, 32};
    TestPicture rotated{32, 32};
    // A 32 x 32 picture has 2 x 2 macroblocks, so the map holds four entries of 10 with stride 2.
    QuantiserMap qp{32, 32, 10};
    Pictures() {
        in.FillRandom(9, false, false);
        // Constant values, different for each plane and picture, make a stray write visible in the
        // comparison.
        out.Fill(1, 2, 3);
        rotated.Fill(4, 5, 6);
    }
};

using Export = std::function<int(Pictures&, PostprocessFrame* in, PostprocessFrame* out)>;

const std::vector<std::pair<std::string, Export>>& FrameExports() {
    // Each entry adapts one export to the common signature. Only the input and output records
    // vary; the rotated frame, the map and the rotation type 2 are valid, so a refusal must come
    // from the record under test.
    static const std::vector<std::pair<std::string, Export>> exports = {
        {"deblock",
         [](Pictures& p, PostprocessFrame* in, PostprocessFrame* out) {
             return POSTPROCESS_deblock(in, out, p.rotated.frame(), p.qp.qp.data(), p.qp.stride, 15, 2, 1);
         }},
        {"deblock_tessaly",
         [](Pictures& p, PostprocessFrame* in, PostprocessFrame* out) {
             return POSTPROCESS_deblock_tessaly(in, out, p.rotated.frame(), p.qp.qp.data(), p.qp.stride, 15,
                                                2, 1);
         }},
        {"deInterlace",
         [](Pictures& p, PostprocessFrame* in, PostprocessFrame* out) {
             // The second field stays valid at half the output height, leaving the first field and
             // the output as the records to spoil.
             TestPicture second(32, 16);
             return POSTPROCESS_deInterlace(in, second.frame(), out, p.rotated.frame(), 4, 2, 1);
         }},
        {"deInterlace_interpolation",
         [](Pictures& p, PostprocessFrame* in, PostprocessFrame* out) {
             return POSTPROCESS_deInterlace_interpolation(in, 0, out, p.rotated.frame(), 0, 2, 1);
         }},
    };
    return exports;
}

void ExpectNothingWritten(Pictures& p, const TestPicture& outBefore, const TestPicture& rotatedBefore,
                          const std::string& what) {
    EXPECT_EQ(p.out.Samples(), outBefore.Samples()) << what;
    EXPECT_EQ(p.rotated.Samples(), rotatedBefore.Samples()) << what;
}

TEST(ShapeCheckTest, FilterExportsRefuseBadInputAndOutputRecords) {
    // Four exports, eight shapes and two sides make 64 refused calls, each on its own pictures.
    for (const auto& [name, call] : FrameExports()) {
        for (const auto& [shapeName, spoil] : BadShapes()) {
            for (const bool spoilOutput : {false, true}) {
                Pictures p;
                // These copies own their buffers, so they keep the state from before the call.
                const TestPicture outBefore(p.out), rotatedBefore(p.rotated);
                // Spoiling works on copies of the records. The records inside `p` stay whole,
                // which `Samples()` relies on when it walks the planes afterwards.
                PostprocessFrame in = *p.in.frame();
                PostprocessFrame out = *p.out.frame();
                if (name == "deInterlace_interpolation") {
                    in.height = 16;  // a field of the output's half height
                } else if (name == "deInterlace") {
                    in.height = 16;
                }
                // Must follow the height change above: the other way round, the "negative height"
                // input would be set back to 16 and no longer be bad.
                spoil(spoilOutput ? out : in);
                const std::string what = name + ", " + (spoilOutput ? "output " : "input ") + shapeName;
                EXPECT_EQ(call(p, &in, &out), -1) << what;
                ExpectNothingWritten(p, outBefore, rotatedBefore, what);
            }
        }
        Pictures p;
        EXPECT_EQ(call(p, nullptr, p.out.frame()), -1) << name;
        EXPECT_EQ(call(p, p.in.frame(), nullptr), -1) << name;
    }
}

TEST(ShapeCheckTest, OutputsSmallerThanTheirInputAreRefused) {
    Pictures p;
    TestPicture small(32, 16);
    const TestPicture smallBefore(small);
    // Rotation type 0 asks for no rotation, so the null rotated frame is not what is refused here;
    // the 16 rows of the output are too few for 32 input rows.
    EXPECT_EQ(
        POSTPROCESS_deblock(p.in.frame(), small.frame(), nullptr, p.qp.qp.data(), p.qp.stride, 15, 0, 0), -1);
    EXPECT_EQ(POSTPROCESS_deblock_tessaly(p.in.frame(), small.frame(), nullptr, p.qp.qp.data(), p.qp.stride,
                                          15, 0, 0),
              -1);
    // The input counts as one field and needs an output of twice its height. 32 rows would need
    // 64, and `small` has 16.
    EXPECT_EQ(POSTPROCESS_deInterlace_interpolation(p.in.frame(), 0, small.frame(), nullptr, 0, 0, 0), -1);
    TestPicture field(32, 16);
    TestPicture narrow(16, 16);
    // The fields differ in width, 32 against 16, although the output is large enough.
    EXPECT_EQ(POSTPROCESS_deInterlace(field.frame(), narrow.frame(), p.out.frame(), nullptr, 0, 0, 0), -1);
    EXPECT_EQ(POSTPROCESS_deInterlace(p.in.frame(), field.frame(), small.frame(), nullptr, 0, 0, 0), -1);
    TestPicture shortField(32, 8);  // 32 + 8 rows: the short field cannot give its 20 lines
    EXPECT_EQ(POSTPROCESS_deInterlace(p.in.frame(), shortField.frame(), p.out.frame(), nullptr, 0, 0, 0), -1);
    EXPECT_EQ(small.Samples(), smallBefore.Samples());
}

TEST(ShapeCheckTest, QuantiserMapMustCoverTheMacroblockColumns) {
    Pictures p;
    const TestPicture outBefore(p.out), rotatedBefore(p.rotated);
    // The map is required as soon as a filter flag is set, here with flags 1.
    EXPECT_EQ(POSTPROCESS_deblock(p.in.frame(), p.out.frame(), nullptr, nullptr, 2, 1, 0, 0), -1);
    // A 32 pixel wide picture has two macroblock columns, so a map stride of 1 is one short.
    EXPECT_EQ(POSTPROCESS_deblock(p.in.frame(), p.out.frame(), nullptr, p.qp.qp.data(), 1, 1, 0, 0), -1);
    EXPECT_EQ(POSTPROCESS_deblock_tessaly(p.in.frame(), p.out.frame(), nullptr, nullptr, 2, 3, 0, 0), -1);
    // Dering takes one picture and no separate output, so the test passes a copy of `p.in` and
    // compares the two afterwards.
    TestPicture frame(p.in);
    EXPECT_EQ(POSTPROCESS_dering(frame.frame(), nullptr, nullptr, 2, 0x10, 0, 0), -1);
    EXPECT_EQ(POSTPROCESS_dering(frame.frame(), nullptr, p.qp.qp.data(), 0, 0x20, 0, 0), -1);
    EXPECT_EQ(POSTPROCESS_dering(nullptr, nullptr, p.qp.qp.data(), 2, 0x30, 0, 0), -1);
    EXPECT_EQ(frame.Samples(), p.in.Samples());
    ExpectNothingWritten(p, outBefore, rotatedBefore, "quantiser map");
    // Without filter flags the map is not read.
    EXPECT_EQ(POSTPROCESS_deblock(p.in.frame(), p.out.frame(), nullptr, nullptr, 0, 0, 0, 0), 0);
}

TEST(ShapeCheckTest, NullRotationFrameOfTheDeblockingFiltersIsARotationError) {
    Pictures p;
    // The return value -1 is shared with the shape refusals; the captured message is what shows
    // that the rotation step refused. Two calls give the text twice.
    testing::internal::CaptureStdout();
    EXPECT_EQ(
        POSTPROCESS_deblock(p.in.frame(), p.out.frame(), nullptr, p.qp.qp.data(), p.qp.stride, 15, 1, 0), -1);
    EXPECT_EQ(POSTPROCESS_dering(p.in.frame(), nullptr, p.qp.qp.data(), p.qp.stride, 0x30, 4, 0), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ROTATE_OUTPUT is NULL\nROTATE_OUTPUT is NULL\n");
    // `POSTPROCESS_rotate` answers -3 for type 3, but as the rotation argument of a filter the
    // same type is accepted and the call succeeds.
    EXPECT_EQ(POSTPROCESS_deblock(p.in.frame(), p.out.frame(), p.rotated.frame(), p.qp.qp.data(), p.qp.stride,
                                  15, 3, 0),
              0);  // an unknown type means no rotation
}

TEST(ShapeCheckTest, ColourExportsWithoutResultLeaveTheOutputAlone) {
    // The input holds 100 and the output 7. The colour calls are checked through the output alone,
    // so a single byte other than 7 reveals a write.
    std::vector<uint8_t> in(64, 100), out(64, 7);
    // Counts of zero and below and a null input must each end without a write.
    POSTPROCESS_adjust_lum(in.data(), out.data(), 0, 128, 0);
    POSTPROCESS_adjust_lum(in.data(), out.data(), -8, 128, 0);
    POSTPROCESS_adjust_lum(nullptr, out.data(), 8, 128, 0);
    // Each of these five calls departs from usable arguments in one place: 181 or -181 next to
    // last, a 4 or a 0 among the three 8s, or a null second input.
    POSTPROCESS_adjust_hueSat(in.data(), in.data(), out.data(), out.data(), 8, 8, 8, 181, 64);
    POSTPROCESS_adjust_hueSat(in.data(), in.data(), out.data(), out.data(), 8, 8, 8, -181, 64);
    POSTPROCESS_adjust_hueSat(in.data(), in.data(), out.data(), out.data(), 4, 8, 8, 0, 64);
    POSTPROCESS_adjust_hueSat(in.data(), nullptr, out.data(), out.data(), 8, 8, 8, 0, 64);
    POSTPROCESS_adjust_hueSat(in.data(), in.data(), out.data(), out.data(), 8, 0, 8, 0, 64);
    EXPECT_EQ(out, std::vector<uint8_t>(64, 7));
    // A count that is no multiple of 8 ends where it says.
    POSTPROCESS_adjust_lum(in.data(), out.data(), 5, 128, 0);
    // With 128 and 0 a sample of 100 stays 100. Count 5 covers indexes 0 to 4, so index 5 must
    // keep its 7 even if the work is done in groups of 8.
    EXPECT_EQ(out[4], 100);
    EXPECT_EQ(out[5], 7);
}

}  // namespace
