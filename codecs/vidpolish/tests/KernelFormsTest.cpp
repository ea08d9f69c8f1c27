// The SSE2 kernels against the scalar reference: every operation run through both forms on pseudo-
// random pictures of several sizes (odd ones and wide strides among them), every byte compared.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "codecs/vidpolish/Filters.h"
#include "codecs/vidpolish/Kernels.h"
#include "codecs/vidpolish/SimdDeblock.h"
#include "codecs/vidpolish/SimdDering.h"
#include "codecs/vidpolish/SimdRotation.h"
#include "codecs/vidpolish/tests/TestPicture.h"

namespace {

using Vidpolish::Kernels;
using Vidpolish::ScalarKernels;
using Vidpolish::Sse2Kernels;
using VidpolishTest::TestPicture;
using VidpolishTest::XorShift32;

struct Shape {
    int width;
    int height;
    int lumaPadding;
    int chromaPadding;
    bool misaligned = false;
};

const Shape
    kShapes[] =
        {
            {16, 16, 0, 0},       {48, 32, 0, 0},       {64, 48, 16, 8}, {35, 19, 3, 5},
            {130, 66, 0, 1},      {8, 6, 0, 0},         {1, 1, 0, 0},    {160, 48, 0, 0},
            {93, 77, 7, 2, true},  // eight cells or edges side by side, and a few more
            {80, 40, 0, 0, true}, {17, 33, 1, 1, true},
            {700, 40, 5, 3}, {600, 34, 0, 0, true},  // wide enough for 32 cells side by side
};

// The exports' kernels with the deblocking entries of each SIMD form this processor runs: the SSE2
// form (the x86-64 baseline) always, the 512-bit form where the processor has it.
struct NamedKernels {
    std::string name;
    Kernels kernels;
};
std::vector<NamedKernels> DeblockForms() {
    std::vector<NamedKernels> forms;
    for (const auto& [form, name] : {std::pair{Vidpolish::DeblockSimd::Sse2, "SSE2"},
                                     std::pair{Vidpolish::DeblockSimd::Avx512, "AVX-512"}}) {
        if (!Vidpolish::IsAvailable(form)) {
            std::printf("deblocking form %s: not on this processor, not compared\n", name);
            continue;
        }
        Kernels kernels = Sse2Kernels();
        Vidpolish::UseSimdDeblock(kernels, form);
        forms.push_back({name, kernels});
    }
    return forms;
}

enum class Content { Noise, Smooth, Blocky };
const Content kContents[] = {Content::Noise, Content::Smooth, Content::Blocky};

TestPicture MakePicture(const Shape& shape, Content content, uint32_t seed) {
    TestPicture picture(shape.width, shape.height, shape.lumaPadding, shape.chromaPadding, shape.misaligned);
    picture.FillRandom(seed, content != Content::Noise, content == Content::Blocky);
    return picture;
}

std::string Describe(const Shape& shape, Content content) {
    return std::to_string(shape.width) + "x" + std::to_string(shape.height) + " strides +" +
           std::to_string(shape.lumaPadding) + "/+" + std::to_string(shape.chromaPadding) +
           (shape.misaligned ? " misaligned" : "") + " content " + std::to_string(static_cast<int>(content));
}

// Quantisers of every kind the filters meet: usual ones, 0 and negative.
std::vector<int8_t> RandomQuantisers(const Shape& shape, uint32_t seed, int& stride) {
    stride = (shape.width + 15) / 16 + 1;
    std::vector<int8_t> qp(static_cast<size_t>(stride * ((shape.height + 15) / 16)));
    XorShift32 random(seed);
    for (int8_t& q : qp) {
        q = static_cast<int8_t>(static_cast<int>(random.Next() % 36) - 3);
    }
    return qp;
}

// Copies every sample of one picture into another of the same size.
void CopyPicture(TestPicture& from, TestPicture& to) {
    for (int y = 0; y < from.height(); ++y) {
        for (int x = 0; x < from.width(); ++x) {
            to.Y(x, y) = from.Y(x, y);
        }
    }
    for (int y = 0; y < from.height() / 2; ++y) {
        for (int x = 0; x < from.width() / 2; ++x) {
            to.U(x, y) = from.U(x, y);
            to.V(x, y) = from.V(x, y);
        }
    }
}

// Runs `operation` on copies of `picture` with each kernel form and compares the results.
template <typename Operation>
void ExpectSameOnBothForms(const TestPicture& picture, const std::string& what, Operation operation) {
    TestPicture scalar(picture);
    TestPicture sse2(picture);
    const int scalarResult = operation(ScalarKernels(), scalar);
    const int sse2Result = operation(Sse2Kernels(), sse2);
    EXPECT_EQ(scalarResult, sse2Result) << what;
    EXPECT_EQ(scalar.Samples(), sse2.Samples()) << what;
}

TEST(KernelFormsTest, AdjustLum) {
    const int counts[] = {1, 7, 16, 17, 100, 4099};
    const std::pair<int, int> settings[] = {{128, 0},   {0, 300},     {160, -10}, {300, -200}, {-50, 40},
                                            {70000, 5}, {128, 70000}, {255, 255}, {1, -1}};
    XorShift32 random(3);
    for (const int count : counts) {
        std::vector<uint8_t> in(static_cast<size_t>(count));
        for (uint8_t& b : in) {
            b = static_cast<uint8_t>(random.Next());
        }
        for (const auto& [gain, offset] : settings) {
            std::vector<uint8_t> scalar(in.size()), sse2(in.size());
            Vidpolish::AdjustLum(ScalarKernels(), in.data(), scalar.data(), count, gain, offset);
            Vidpolish::AdjustLum(Sse2Kernels(), in.data(), sse2.data(), count, gain, offset);
            ASSERT_EQ(scalar, sse2) << "count " << count << " gain " << gain << " offset " << offset;
        }
    }
}

TEST(KernelFormsTest, AdjustHueSat) {
    const int hues[] = {-180, -97, 0, 30, 90, 179, 180};
    const int saturations[] = {0, 64, 80, 127, 200, -30, 1000};
    for (const Shape& shape : kShapes) {
        const TestPicture picture = MakePicture(shape, Content::Noise, 11);
        for (const int hue : hues) {
            for (const int saturation : saturations) {
                ExpectSameOnBothForms(picture,
                                      Describe(shape, Content::Noise) + " hue " + std::to_string(hue),
                                      [&](const Kernels& kernels, TestPicture& p) {
                                          PostprocessFrame& f = *p.frame();
                                          Vidpolish::AdjustHueSat(kernels, f.u, f.v, f.u, f.v, f.uStride,
                                                                  f.width / 2, f.height / 2, hue, saturation);
                                          return 0;
                                      });
            }
        }
    }
}

// Every hue against every (Cb, Cr) pair: the SSE2 form reads the hue products another way.
TEST(KernelFormsTest, AdjustHueSatEveryHueAndPair) {
    std::vector<uint8_t> cb(256 * 256), cr(256 * 256);
    for (int i = 0; i < 256 * 256; ++i) {
        cb[i] = static_cast<uint8_t>(i % 256);
        cr[i] = static_cast<uint8_t>(i / 256);
    }
    std::vector<uint8_t> scalarU(cb.size()), scalarV(cb.size()), sse2U(cb.size()), sse2V(cb.size());
    for (int hue = -180; hue <= 180; ++hue) {
        for (const int saturation : {64, 200}) {
            Vidpolish::AdjustHueSat(ScalarKernels(), cb.data(), cr.data(), scalarU.data(), scalarV.data(), 256, 256, 256,
                                    hue, saturation);
            Vidpolish::AdjustHueSat(Sse2Kernels(), cb.data(), cr.data(), sse2U.data(), sse2V.data(), 256, 256, 256, hue,
                                    saturation);
            ASSERT_EQ(scalarU, sse2U) << "hue " << hue << " saturation " << saturation;
            ASSERT_EQ(scalarV, sse2V) << "hue " << hue << " saturation " << saturation;
        }
    }
}

// The kernel set with one form of the plane rotation in it.
Kernels WithRotation(const Vidpolish::RotatePlaneForm& form) {
    Kernels kernels = Sse2Kernels();
    kernels.rotatePlane = form.rotate;
    return kernels;
}

TEST(KernelFormsTest, Rotate) {
    for (const Vidpolish::RotatePlaneForm& form : Vidpolish::RotatePlaneForms()) {
        if (!form.available) {
            std::printf("rotation form %s: not on this processor\n", form.name);
            continue;
        }
        const Kernels kernels = WithRotation(form);
        for (const Shape& shape : kShapes) {
            const TestPicture picture = MakePicture(shape, Content::Noise, 5);
            for (const int type : {1, 2, 4}) {
                const bool quarter = type != 2;
                const TestPicture blank(quarter ? shape.height : shape.width,
                                        quarter ? shape.width : shape.height, 0, 0, shape.misaligned);
                TestPicture scalar(blank), simd(blank);
                TestPicture source(picture);
                ASSERT_EQ(Vidpolish::Rotate(ScalarKernels(), source.frame(), scalar.frame(), type), 0);
                ASSERT_EQ(Vidpolish::Rotate(kernels, source.frame(), simd.frame(), type), 0);
                EXPECT_EQ(scalar.Samples(), simd.Samples())
                    << form.name << " " << Describe(shape, Content::Noise) << " type " << type;
            }
        }
    }
}

// One plane in a buffer of its own, placed `offset` bytes past a 64-byte boundary, with a known
// pattern around it so a write outside the plane shows.
struct PlaneBuffer {
    std::vector<uint8_t> bytes;
    Vidpolish::Plane plane;

    PlaneBuffer(int width, int height, int stride, int offset) : bytes(size_t(stride) * height + 256) {
        const uintptr_t start = reinterpret_cast<uintptr_t>(bytes.data());
        const size_t skip = 64 + ((64 - start % 64) % 64) + static_cast<size_t>(offset);
        plane = {bytes.data() + skip, width, height, stride};
        for (size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<uint8_t>((i - skip) * 13 + 5);
        }
    }
    // The plane and 64 bytes on either side of it.
    std::vector<uint8_t> Surroundings() const {
        return {plane.data - 64, plane.data + plane.stride * plane.height + 64};
    }
};

// Planes large enough to be streamed, output rows that start on a cache line or off it, strides wider
// than the planes, and sides that leave part blocks: every form against the reference, every byte of
// the output buffer compared (the plane and what lies around it).
TEST(KernelFormsTest, RotatePlaneOfEveryLayout) {
    struct Layout {
        int width, height;  // of the source plane
        int sourcePadding, sourceOffset;
        int outputPadding, outputOffset;
    };
    const Layout layouts[] = {
        {512, 1088, 0, 0, 0, 0},   // output rows of whole lines, streamed line by line
        {960, 544, 0, 0, 0, 0},    // output rows of 544 bytes: streamed a strip at a time
        {1000, 600, 8, 3, 0, 32},  // strips, part blocks on both sides
        {500, 1100, 0, 0, 0, 16},  // too wide for a strip: lines off the row starts stored as they are
        {700, 800, 5, 1, 32, 0},   // whole-line strides wider than the rows
        {1400, 400, 0, 0, 10, 0},  // rows of their own within strips
        {200, 136, 3, 7, 0, 1},    // small enough to stay in the caches
        {77, 45, 0, 5, 0, 3},
    };
    XorShift32 random(17);
    for (const Layout& layout : layouts) {
        PlaneBuffer source(layout.width, layout.height, layout.width + layout.sourcePadding,
                           layout.sourceOffset);
        for (uint8_t& b : source.bytes) {
            b = static_cast<uint8_t>(random.Next());
        }
        for (const int type : {1, 2, 4}) {
            const int outWidth = type == 2 ? layout.width : layout.height;
            const int outHeight = type == 2 ? layout.height : layout.width;
            const int outStride = outWidth + layout.outputPadding;
            PlaneBuffer expected(outWidth, outHeight, outStride, layout.outputOffset);
            ScalarKernels().rotatePlane(source.plane, expected.plane, type);
            for (const Vidpolish::RotatePlaneForm& form : Vidpolish::RotatePlaneForms()) {
                if (!form.available) {
                    continue;
                }
                PlaneBuffer turned(outWidth, outHeight, outStride, layout.outputOffset);
                form.rotate(source.plane, turned.plane, type);
                EXPECT_EQ(expected.Surroundings(), turned.Surroundings())
                    << form.name << " type " << type << " source " << layout.width << "x" << layout.height
                    << " +" << layout.sourcePadding << " at " << layout.sourceOffset << ", output stride "
                    << outStride << " at " << layout.outputOffset;
            }
        }
    }
}

// The samples a filter changed in the luma plane of a same-sized picture.
int ChangedLuma(TestPicture& before, TestPicture& after) {
    int changed = 0;
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            changed += before.Y(x, y) != after.Y(x, y) ? 1 : 0;
        }
    }
    return changed;
}

TEST(KernelFormsTest, DeblockAndDering) {
    // Each filter must have changed samples somewhere, or the comparison would prove nothing.
    int deblockChanged = 0, tessalyChanged = 0, deringChanged = 0;
    uint32_t seed = 21;
    for (const Shape& shape : kShapes) {
        for (const Content content : kContents) {
            const TestPicture picture = MakePicture(shape, content, ++seed);
            int qpStride = 0;
            const std::vector<int8_t> qp = RandomQuantisers(shape, seed, qpStride);
            for (const int flags : {1, 2, 15}) {
                const TestPicture blank(shape.width, shape.height, shape.lumaPadding, shape.chromaPadding,
                                        shape.misaligned);
                TestPicture scalar(blank), source(picture);
                EXPECT_EQ(Vidpolish::Deblock(ScalarKernels(), source.frame(), scalar.frame(), qp.data(),
                                             qpStride, flags),
                          0);
                TestPicture scalarCells(blank);
                EXPECT_EQ(Vidpolish::DeblockTessaly(ScalarKernels(), source.frame(), scalarCells.frame(),
                                                    qp.data(), qpStride, flags),
                          0);
                for (const NamedKernels& form : DeblockForms()) {
                    TestPicture simd(blank), simdCells(blank);
                    EXPECT_EQ(Vidpolish::Deblock(form.kernels, source.frame(), simd.frame(), qp.data(),
                                                 qpStride, flags),
                              0);
                    EXPECT_EQ(scalar.Samples(), simd.Samples())
                        << form.name << " deblock " << flags << " " << Describe(shape, content);
                    EXPECT_EQ(Vidpolish::DeblockTessaly(form.kernels, source.frame(), simdCells.frame(),
                                                        qp.data(), qpStride, flags),
                              0);
                    EXPECT_EQ(scalarCells.Samples(), simdCells.Samples())
                        << form.name << " tessaly " << flags << " " << Describe(shape, content);
                    deblockChanged += ChangedLuma(source, simd);
                    tessalyChanged += ChangedLuma(source, simdCells);
                }
            }
            ExpectSameOnBothForms(picture, "dering " + Describe(shape, content),
                                  [&](const Kernels& kernels, TestPicture& p) {
                                      return Vidpolish::Dering(kernels, p.frame(), qp.data(), qpStride, 0x30);
                                  });
            TestPicture source(picture), deringed(picture);
            Vidpolish::Dering(Sse2Kernels(), deringed.frame(), qp.data(), qpStride, 0x30);
            deringChanged += ChangedLuma(source, deringed);
        }
    }
    EXPECT_GT(deblockChanged, 0);
    EXPECT_GT(tessalyChanged, 0);
    EXPECT_GT(deringChanged, 0);
    std::printf("changed luma samples: deblock %d, tessaly %d, dering %d\n", deblockChanged, tessalyChanged,
                deringChanged);
}

// Every plane form of the ringing filter against the reference, block by block, on planes of one to
// several rounds of 32 block rows, odd sizes and padded strides, with quantisers of every kind.
TEST(KernelFormsTest, DeringEveryPlaneForm) {
    const Shape shapes[] = {
        {18, 18, 0, 0},       {26, 25, 3, 0},        {40, 300, 0, 0, true}, {333, 290, 5, 2},
        {1000, 72, 0, 0},     {97, 560, 1, 3, true}, {528, 528, 0, 0},      {130, 66, 0, 1},
        // Lanes going on to their next block row: rounds as wide as the plane's blocks (whose chunks
        // straddle two rounds) or wider; last rounds of 1 to 4 block rows (block by block) and of 6
        // (with the rest), as in a 1920 x 1088 picture, which is here as well.
        {1000, 300, 3, 1, true}, {800, 274, 0, 0},   {1552, 530, 0, 5},     {776, 314, 2, 0, true},
        {1920, 1088, 0, 0},
    };
    int changed = 0;
    uint32_t seed = 90;
    for (const Shape& shape : shapes) {
        for (const Content content : kContents) {
            const TestPicture picture = MakePicture(shape, content, ++seed);
            int qpStride = 0;
            std::vector<int8_t> qp = RandomQuantisers(shape, seed, qpStride);
            for (const bool usual : {false, true}) {
                if (usual) {
                    std::fill(qp.begin(), qp.end(), 10);
                }
                TestPicture source(picture), reference(picture);
                Vidpolish::Dering(ScalarKernels(), reference.frame(), qp.data(), qpStride, 0x30);
                changed += ChangedLuma(source, reference) > 0 ? 1 : 0;
                for (const Vidpolish::DeringPlaneForm& form : Vidpolish::DeringPlaneForms()) {
                    if (!form.available) {
                        continue;
                    }
                    TestPicture p(picture);
                    PostprocessFrame& f = *p.frame();
                    form.plane({f.y, f.width, f.height, f.yStride}, qp.data(), qpStride, 4);
                    form.plane({f.u, f.width / 2, f.height / 2, f.uStride}, qp.data(), qpStride, 3);
                    form.plane({f.v, f.width / 2, f.height / 2, f.vStride}, qp.data(), qpStride, 3);
                    EXPECT_EQ(reference.Samples(), p.Samples())
                        << form.name << " " << Describe(shape, content) << (usual ? " qp 10" : " random qp");
                }
            }
        }
    }
    EXPECT_GT(changed, 20);
}

// The deblocking forms where the 512-bit walks change course: a cell row of exactly 32 cells (256
// columns and some), steps of 64 columns ending in the row's last bytes or just past them, output rows
// off every line boundary (strides and misalignment), and planes tall enough to wrap the row ring.
TEST(KernelFormsTest, DeblockFormsAtStepAndLineBoundaries) {
    const Shape shapes[] = {{268, 36, 0, 0},       {268, 36, 5, 3, true}, {132, 40, 0, 0},
                            {196, 72, 1, 0, true}, {525, 45, 3, 7, true}, {69, 100, 0, 2}};
    uint32_t seed = 90;
    for (const Shape& shape : shapes) {
        for (const Content content : kContents) {
            const TestPicture picture = MakePicture(shape, content, ++seed);
            int qpStride = 0;
            const std::vector<int8_t> qp = RandomQuantisers(shape, seed, qpStride);
            const TestPicture blank(shape.width, shape.height, shape.lumaPadding, shape.chromaPadding,
                                    shape.misaligned);
            TestPicture source(picture), scalar(blank), scalarCells(blank);
            ASSERT_EQ(
                Vidpolish::Deblock(ScalarKernels(), source.frame(), scalar.frame(), qp.data(), qpStride, 15),
                0);
            ASSERT_EQ(Vidpolish::DeblockTessaly(ScalarKernels(), source.frame(), scalarCells.frame(),
                                                qp.data(), qpStride, 15),
                      0);
            for (const NamedKernels& form : DeblockForms()) {
                TestPicture simd(blank), simdCells(blank);
                EXPECT_EQ(
                    Vidpolish::Deblock(form.kernels, source.frame(), simd.frame(), qp.data(), qpStride, 15),
                    0);
                EXPECT_EQ(scalar.Samples(), simd.Samples())
                    << form.name << " deblock " << Describe(shape, content);
                EXPECT_EQ(Vidpolish::DeblockTessaly(form.kernels, source.frame(), simdCells.frame(),
                                                    qp.data(), qpStride, 15),
                          0);
                EXPECT_EQ(scalarCells.Samples(), simdCells.Samples())
                    << form.name << " tessaly " << Describe(shape, content);
            }
        }
    }
}

TEST(KernelFormsTest, WeaveAndDoubling) {
    uint32_t seed = 40;
    for (const Shape& shape : kShapes) {
        for (const Content content : {Content::Noise, Content::Smooth}) {
            TestPicture first = MakePicture(shape, content, ++seed);
            TestPicture second = MakePicture(shape, content, ++seed);
            for (const int filter : {2, 4}) {
                const TestPicture blank(shape.width, 2 * shape.height, shape.lumaPadding, shape.chromaPadding,
                                        shape.misaligned);
                TestPicture scalar(blank), sse2(blank);
                EXPECT_EQ(
                    Vidpolish::Weave(ScalarKernels(), first.frame(), second.frame(), scalar.frame(), filter),
                    0);
                EXPECT_EQ(
                    Vidpolish::Weave(Sse2Kernels(), first.frame(), second.frame(), sse2.frame(), filter), 0);
                EXPECT_EQ(scalar.Samples(), sse2.Samples())
                    << "weave " << filter << " " << Describe(shape, content);
            }
            const TestPicture blank(shape.width, 2 * shape.height, shape.lumaPadding, shape.chromaPadding,
                                    shape.misaligned);
            TestPicture scalar(blank), sse2(blank);
            EXPECT_EQ(Vidpolish::DoubleLines(ScalarKernels(), first.frame(), scalar.frame()), 0);
            EXPECT_EQ(Vidpolish::DoubleLines(Sse2Kernels(), first.frame(), sse2.frame()), 0);
            EXPECT_EQ(scalar.Samples(), sse2.Samples()) << "doubling " << Describe(shape, content);
        }
    }
}

// Forty pseudo-random shapes through every filter of both forms: sizes of no particular multiple,
// strides wider than the planes, planes off alignment. Under AddressSanitizer this is the sweep for
// any step past a row or a plane.
TEST(KernelFormsTest, RandomShapesThroughEveryFilter) {
    XorShift32 random(2024);
    for (int round = 0; round < 40; ++round) {
        const Shape shape{static_cast<int>(random.Next() % 90) + 1, static_cast<int>(random.Next() % 50) + 1,
                          static_cast<int>(random.Next() % 3), static_cast<int>(random.Next() % 3),
                          (random.Next() & 1) != 0};
        const Content content = kContents[random.Next() % 3];
        const std::string what = Describe(shape, content);
        const TestPicture picture = MakePicture(shape, content, random.Next());
        int qpStride = 0;
        const std::vector<int8_t> qp = RandomQuantisers(shape, random.Next(), qpStride);
        const TestPicture blank(shape.width, shape.height, shape.lumaPadding, shape.chromaPadding,
                                shape.misaligned);
        const TestPicture tall(shape.width, 2 * shape.height, shape.lumaPadding, shape.chromaPadding,
                               shape.misaligned);
        auto compareWith = [&](const Kernels& kernels, const TestPicture& target, const std::string& filter,
                               auto operation) {
            TestPicture scalar(target), sse2(target), source(picture), other(picture);
            EXPECT_EQ(operation(ScalarKernels(), source, scalar), operation(kernels, other, sse2))
                << filter << what;
            EXPECT_EQ(scalar.Samples(), sse2.Samples()) << filter << " " << what;
        };
        auto compare = [&](const TestPicture& target, const std::string& filter, auto operation) {
            compareWith(Sse2Kernels(), target, filter, operation);
        };
        for (const NamedKernels& form : DeblockForms()) {
            compareWith(form.kernels, blank, form.name + " deblock",
                        [&](const Kernels& k, TestPicture& in, TestPicture& out) {
                            return Vidpolish::Deblock(k, in.frame(), out.frame(), qp.data(), qpStride, 15);
                        });
            compareWith(form.kernels, blank, form.name + " tessaly",
                        [&](const Kernels& k, TestPicture& in, TestPicture& out) {
                            return Vidpolish::DeblockTessaly(k, in.frame(), out.frame(), qp.data(), qpStride,
                                                             15);
                        });
        }
        compare(blank, "dering", [&](const Kernels& k, TestPicture& in, TestPicture& out) {
            const int result = Vidpolish::Dering(k, in.frame(), qp.data(), qpStride, 0x30);
            CopyPicture(in, out);
            return result;
        });
        compare(tall, "weave", [&](const Kernels& k, TestPicture& in, TestPicture& out) {
            return Vidpolish::Weave(k, in.frame(), in.frame(), out.frame(), 4);
        });
        compare(tall, "doubling", [&](const Kernels& k, TestPicture& in, TestPicture& out) {
            return Vidpolish::DoubleLines(k, in.frame(), out.frame());
        });
        compare(blank, "colour", [&](const Kernels& k, TestPicture& in, TestPicture& out) {
            PostprocessFrame& f = *in.frame();
            PostprocessFrame& o = *out.frame();
            for (int y = 0; y < f.height; ++y) {
                Vidpolish::AdjustLum(k, f.y + y * f.yStride, o.y + y * o.yStride, f.width, 150, -7);
            }
            Vidpolish::AdjustHueSat(k, f.u, f.v, o.u, o.v, f.uStride, f.width / 2, f.height / 2, -45, 90);
            return 0;
        });
        for (const int type : {1, 2, 4}) {
            const bool quarter = type != 2;
            const TestPicture turned(quarter ? shape.height : shape.width,
                                     quarter ? shape.width : shape.height, 0, 0, shape.misaligned);
            compare(turned, "rotate " + std::to_string(type),
                    [&](const Kernels& k, TestPicture& in, TestPicture& out) {
                        return Vidpolish::Rotate(k, in.frame(), out.frame(), type);
                    });
        }
    }
}

}  // namespace
