// The SSE2 form of the kernels: the same arithmetic as the reference, several samples per
// instruction; widths that are not a multiple of the vector width finish in the reference form.
#include <immintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "codecs/vidpolish/Kernels.h"
#include "codecs/vidpolish/SimdDeblock.h"
#include "codecs/vidpolish/SimdDering.h"
#include "codecs/vidpolish/SimdRotation.h"
#include "codecs/vidpolish/Sse2Lanes.h"

namespace Vidpolish {
namespace {

using namespace Sse2Lanes;

// Interleaving a register with zero turns unsigned bytes into 16-bit words of the same value, so
// 200 stays 200 and does not become negative. The 8-pixel steps also pack it in as the unused
// upper half. The 256-bit functions need a wider register and make their own.
const __m128i kZero = _mm_setzero_si128();

// Streams read well ahead of use: the hardware alone leaves the loads waiting.
constexpr size_t kPrefetchDistance = 1024;
// Only the low eight bytes of the loaded register take part in the interleave, so the result does
// not depend on what the upper half holds.
__m128i Widen8(const uint8_t* p) {
    return _mm_unpacklo_epi8(Load8(p), kZero);
}

// Guards every call into the functions marked for avx2: those contain instructions that fault on a
// processor without them, and they do not check for themselves. The answer is worked out on the
// first call and kept, so asking once per row costs little.
bool HasWideVectors() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

// Computes ((x * gain + 64) >> 7) + offset in each word, so a gain of 128 leaves a sample as it
// is. With x = 100, gain = 160 and offset = -10: 16000 + 64 = 16064, shifted to 125, then 115.
__attribute__((target("avx2"))) __m256i ScaleLumaWide(__m256i words, __m256i gain, __m256i offset) {
    // The multiply keeps the low 16 bits and the shift is the logical one, so the product counts
    // as unsigned. For gains of 0 to 256 nothing wraps: 255 * 256 + 64 = 65344 still fits. An
    // arithmetic shift would turn products from 32768 up into negative values.
    words = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(words, gain), _mm256_set1_epi16(64)), 7);
    return _mm256_add_epi16(words, offset);
}

// 64 samples a step with 256-bit vectors; answers how many it did.
__attribute__((target("avx2"))) size_t AdjustLumWide(const uint8_t* src, uint8_t* dst, size_t count, int gain,
                                                     int offset) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i g = _mm256_set1_epi16(static_cast<int16_t>(gain));
    const __m256i o = _mm256_set1_epi16(static_cast<int16_t>(offset));
    size_t i = 0;
    for (; i + 64 <= count; i += 64) {
        // One request per 64-byte step, which is one cache line; the inner loop then covers that
        // line in two loads.
        Prefetch(src + i + kPrefetchDistance);
        for (size_t k = i; k < i + 64; k += 32) {
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + k));
            // Within each 128-bit half, low gets bytes 0-7 and 16-23 and high gets bytes 8-15 and
            // 24-31. The pack below joins them half by half, which restores the order 0-31.
            const __m256i low = ScaleLumaWide(_mm256_unpacklo_epi8(x, zero), g, o);
            const __m256i high = ScaleLumaWide(_mm256_unpackhi_epi8(x, zero), g, o);
            // The pack reads the words as signed and clamps them to 0..255, so a negative offset
            // that takes a dark sample to -4 stores 0, and a sum of 300 stores 255.
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + k), _mm256_packus_epi16(low, high));
        }
    }
    return i;
}

// Falls through ever narrower steps: 64 samples with 256-bit vectors where possible, then 64 and
// 16 with 128-bit ones, then the reference form for the last 0 to 15. All of them must round and
// clamp alike, or a row would show a seam where the step width changes.
void AdjustLum(const uint8_t* src, uint8_t* dst, size_t count, int gain, int offset) {
    if (HasWideVectors()) {
        const size_t done = AdjustLumWide(src, dst, count, gain, offset);
        // The pointers and the count move past the finished part, so the loops below start again
        // from i = 0. Fewer than 64 samples are left then, so the 64-sample loop below does its
        // work only where the wide form did not run.
        src += done;
        dst += done;
        count -= done;
    }
    const __m128i g = _mm_set1_epi16(static_cast<int16_t>(gain));
    const __m128i o = _mm_set1_epi16(static_cast<int16_t>(offset));
    const __m128i round = _mm_set1_epi16(64);
    auto scale = [&](__m128i words) {
        words = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(words, g), round), 7);
        return _mm_add_epi16(words, o);
    };
    size_t i = 0;
    for (; i + 64 <= count; i += 64) {
        Prefetch(src + i + kPrefetchDistance);
        for (size_t k = i; k < i + 64; k += 16) {
            const __m128i x = Load16(src + k);
            Store16(dst + k,
                    _mm_packus_epi16(scale(_mm_unpacklo_epi8(x, kZero)), scale(_mm_unpackhi_epi8(x, kZero))));
        }
    }
    for (; i + 16 <= count; i += 16) {
        const __m128i x = Load16(src + i);
        Store16(dst + i,
                _mm_packus_epi16(scale(_mm_unpacklo_epi8(x, kZero)), scale(_mm_unpackhi_epi8(x, kZero))));
    }
    ScalarKernels().adjustLum(src + i, dst + i, count - i, gain, offset);
}

// The same steps on 32 pixels at a time, where the processor has the 256-bit integer vectors.
struct WideHueSteps {
    // c and s hold the cosine and sine already multiplied by 32, and Turn gives the wrong scale
    // without that factor. sat is in 64ths, so 64 keeps the saturation, and centre is 128, the
    // value of a colourless chroma sample.
    __m256i c, s, sat, centre;

    // Rotates the pair (u, v) about the centre. With u = 138, v = 108 and cosine = sine = 64, the
    // offsets 10 and -20 give products 5 and -10 after the shift by 7; newU is built from 5 - 10 =
    // -5 and newV from -10 - 5 = -15.
    __attribute__((target("avx2"))) void Turn(__m256i u, __m256i v, __m256i& newU, __m256i& newV) const {
        u = _mm256_slli_epi16(_mm256_sub_epi16(u, centre), 4);
        v = _mm256_slli_epi16(_mm256_sub_epi16(v, centre), 4);
        // Each product is rounded down on its own before the two are added. Adding first and
        // shifting once would give other bytes in some cases.
        newU = Scale(_mm256_add_epi16(_mm256_mulhi_epi16(u, c), _mm256_mulhi_epi16(v, s)));
        newV = Scale(_mm256_sub_epi16(_mm256_mulhi_epi16(v, c), _mm256_mulhi_epi16(u, s)));
    }
    __attribute__((target("avx2"))) __m256i Scale(__m256i turned) const {
        // The arithmetic shift rounds towards minus infinity: -5 with a saturation of 96 gives
        // -480 >> 6 = -8, hence 120. The product has to fit a signed word; turned values reach at
        // most 256 in size, so saturations up to 127 do fit (256 * 127 = 32512).
        return _mm256_add_epi16(_mm256_srai_epi16(_mm256_mullo_epi16(turned, sat), 6), centre);
    }
};

// Answers how many pixels it did (a multiple of 32).
__attribute__((target("avx2"))) int HueSatRowWide(const uint8_t* srcU, const uint8_t* srcV, uint8_t* dstU,
                                                  uint8_t* dstV, int width, int cosine, int sine,
                                                  int saturation) {
    const __m256i zero = _mm256_setzero_si256();
    const WideHueSteps steps{_mm256_set1_epi16(static_cast<int16_t>(cosine * 32)),
                             _mm256_set1_epi16(static_cast<int16_t>(sine * 32)),
                             _mm256_set1_epi16(static_cast<int16_t>(saturation)), _mm256_set1_epi16(128)};
    int i = 0;
    for (; i + 32 <= width; i += 32) {
        if (i % 64 == 0) {
            Prefetch(srcU + i + kPrefetchDistance);
            Prefetch(srcV + i + kPrefetchDistance);
        }
        const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(srcU + i));
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(srcV + i));
        __m256i lowU, lowV, highU, highV;
        // Unpacking and packing both work within each 128-bit half, so the order comes back.
        steps.Turn(_mm256_unpacklo_epi8(u, zero), _mm256_unpacklo_epi8(v, zero), lowU, lowV);
        steps.Turn(_mm256_unpackhi_epi8(u, zero), _mm256_unpackhi_epi8(v, zero), highU, highV);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dstU + i), _mm256_packus_epi16(lowU, highU));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dstV + i), _mm256_packus_epi16(lowV, highV));
    }
    return i;
}

// Both outputs depend on both inputs, so each vector step loads its U and V samples and computes
// both results before it stores either. Keep that order if the source and destination rows may be
// the same memory.
void HueSatRow(const uint8_t* srcU, const uint8_t* srcV, uint8_t* dstU, uint8_t* dstV, int width, int cosine,
               int sine, int saturation) {
    if (HasWideVectors()) {
        const int done = HueSatRowWide(srcU, srcV, dstU, dstV, width, cosine, sine, saturation);
        srcU += done;
        srcV += done;
        dstU += done;
        dstV += done;
        width -= done;
    }
    // (u * C) >> 7 as the high half of (16 u) * (32 C): exact, since |u * C| <= 128 * 128 never wraps
    // in 16 bits and both scaled factors still fit (the table entries lie within -128..128).
    const __m128i c = _mm_set1_epi16(static_cast<int16_t>(cosine * 32));
    const __m128i s = _mm_set1_epi16(static_cast<int16_t>(sine * 32));
    const __m128i sat = _mm_set1_epi16(static_cast<int16_t>(saturation));
    const __m128i centre = _mm_set1_epi16(128);
    auto scale = [&](__m128i turned) {
        return _mm_add_epi16(_mm_srai_epi16(_mm_mullo_epi16(turned, sat), 6), centre);
    };
    // Eight pixels as 16-bit lanes: the new Cb and Cr, each still in 16 bits.
    auto turn = [&](__m128i u, __m128i v, __m128i& newU, __m128i& newV) {
        u = _mm_slli_epi16(_mm_sub_epi16(u, centre), 4);
        v = _mm_slli_epi16(_mm_sub_epi16(v, centre), 4);
        const __m128i uc = _mm_mulhi_epi16(u, c);
        const __m128i vs = _mm_mulhi_epi16(v, s);
        const __m128i vc = _mm_mulhi_epi16(v, c);
        const __m128i us = _mm_mulhi_epi16(u, s);
        newU = scale(_mm_add_epi16(uc, vs));
        newV = scale(_mm_sub_epi16(vc, us));
    };
    int i = 0;
    for (; i + 16 <= width; i += 16) {
        if (i % 64 == 0) {
            Prefetch(srcU + i + kPrefetchDistance);
            Prefetch(srcV + i + kPrefetchDistance);
        }
        const __m128i u = Load16(srcU + i);
        const __m128i v = Load16(srcV + i);
        __m128i lowU, lowV, highU, highV;
        turn(_mm_unpacklo_epi8(u, kZero), _mm_unpacklo_epi8(v, kZero), lowU, lowV);
        turn(_mm_unpackhi_epi8(u, kZero), _mm_unpackhi_epi8(v, kZero), highU, highV);
        Store16(dstU + i, _mm_packus_epi16(lowU, highU));
        Store16(dstV + i, _mm_packus_epi16(lowV, highV));
    }
    for (; i + 8 <= width; i += 8) {
        __m128i newU, newV;
        // Eight pixels fill just one register of words, so a single turn is enough here; the zero
        // half of the pack is not wanted in the output.
        turn(Widen8(srcU + i), Widen8(srcV + i), newU, newV);
        Store8(dstU + i, _mm_packus_epi16(newU, kZero));
        Store8(dstV + i, _mm_packus_epi16(newV, kZero));
    }
    ScalarKernels().hueSatRow(srcU + i, srcV + i, dstU + i, dstV + i, width - i, cosine, sine, saturation);
}

// ---- Deinterlacing ----

__m128i LineFilterWords(__m128i r, __m128i a2, __m128i a1, __m128i b1, __m128i b2) {
    const __m128i outer = _mm_sub_epi16(_mm_sub_epi16(_mm_slli_epi16(r, 1), a2), b2);
    const __m128i five = _mm_add_epi16(_mm_slli_epi16(outer, 2), outer);
    // Sums lie between -2550 and 6630, well inside a signed word. The shift must be arithmetic,
    // since the outer lines can make the sum negative; results from -160 to 414 are left for the
    // caller's pack to clamp.
    return _mm_srai_epi16(_mm_add_epi16(five, _mm_slli_epi16(_mm_add_epi16(a1, b1), 3)), 4);
}

__attribute__((target("avx2"))) __m256i LineFilterWordsWide(__m256i r, __m256i a2, __m256i a1, __m256i b1,
                                                             __m256i b2) {
    const __m256i outer = _mm256_sub_epi16(_mm256_sub_epi16(_mm256_slli_epi16(r, 1), a2), b2);
    const __m256i five = _mm256_add_epi16(_mm256_slli_epi16(outer, 2), outer);
    return _mm256_srai_epi16(_mm256_add_epi16(five, _mm256_slli_epi16(_mm256_add_epi16(a1, b1), 3)), 4);
}

__attribute__((target("avx2"))) __m256i LoadWide(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// 32 samples a step with 256-bit vectors; answers how many it did.
__attribute__((target("avx2"))) int LineFilterRowWide(uint8_t* out, const uint8_t* row, const uint8_t* above2,
                                                      const uint8_t* above1, const uint8_t* below1,
                                                      const uint8_t* below2, int width) {
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 32 <= width; i += 32) {
        if (i % 64 == 0) {
            Prefetch(below2 + i + kPrefetchDistance);
        }
        const __m256i r = LoadWide(row + i), a2 = LoadWide(above2 + i), a1 = LoadWide(above1 + i);
        const __m256i b1 = LoadWide(below1 + i), b2 = LoadWide(below2 + i);
        const __m256i lo = LineFilterWordsWide(_mm256_unpacklo_epi8(r, zero), _mm256_unpacklo_epi8(a2, zero),
                                               _mm256_unpacklo_epi8(a1, zero), _mm256_unpacklo_epi8(b1, zero),
                                               _mm256_unpacklo_epi8(b2, zero));
        const __m256i hi = LineFilterWordsWide(_mm256_unpackhi_epi8(r, zero), _mm256_unpackhi_epi8(a2, zero),
                                               _mm256_unpackhi_epi8(a1, zero), _mm256_unpackhi_epi8(b1, zero),
                                               _mm256_unpackhi_epi8(b2, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
    }
    return i;
}

// Unlike AdjustLum, the pointers stay put and i carries on from where the wide form stopped, so
// every later loop and the reference call must add i to all six of them. At most 7 samples reach
// the reference form.
void LineFilterRow(uint8_t* out, const uint8_t* row, const uint8_t* above2, const uint8_t* above1,
                   const uint8_t* below1, const uint8_t* below2, int width) {
    int i = 0;
    if (HasWideVectors()) {
        i = LineFilterRowWide(out, row, above2, above1, below1, below2, width);
    }
    for (; i + 16 <= width; i += 16) {
        if (i % 64 == 0) {
            Prefetch(below2 + i + kPrefetchDistance);
        }
        const __m128i r = Load16(row + i), a2 = Load16(above2 + i), a1 = Load16(above1 + i);
        const __m128i b1 = Load16(below1 + i), b2 = Load16(below2 + i);
        const __m128i lo = LineFilterWords(_mm_unpacklo_epi8(r, kZero), _mm_unpacklo_epi8(a2, kZero),
                                           _mm_unpacklo_epi8(a1, kZero), _mm_unpacklo_epi8(b1, kZero),
                                           _mm_unpacklo_epi8(b2, kZero));
        const __m128i hi = LineFilterWords(_mm_unpackhi_epi8(r, kZero), _mm_unpackhi_epi8(a2, kZero),
                                           _mm_unpackhi_epi8(a1, kZero), _mm_unpackhi_epi8(b1, kZero),
                                           _mm_unpackhi_epi8(b2, kZero));
        Store16(out + i, _mm_packus_epi16(lo, hi));
    }
    for (; i + 8 <= width; i += 8) {
        const __m128i words = LineFilterWords(Widen8(row + i), Widen8(above2 + i), Widen8(above1 + i),
                                              Widen8(below1 + i), Widen8(below2 + i));
        Store8(out + i, _mm_packus_epi16(words, kZero));
    }
    ScalarKernels().lineFilterRow(out + i, row + i, above2 + i, above1 + i, below1 + i, below2 + i, width - i);
}

void AverageRow(const uint8_t* a, const uint8_t* b, uint8_t* out, int width) {
    int i = 0;
    for (; i + 16 <= width; i += 16) {
        if (i % 64 == 0) {
            Prefetch(b + i + kPrefetchDistance);
        }
        // The average rounds halves up, (a + b + 1) >> 1: 10 and 13 give 12. It works on bytes
        // directly, with no widening and no overflow.
        Store16(out + i, _mm_avg_epu8(Load16(a + i), Load16(b + i)));
    }
    ScalarKernels().averageRow(a + i, b + i, out + i, width - i);
}

}  // namespace

// The table is built once, on the first call, and the same object is returned from then on.
const Kernels& Sse2Kernels() {
    static const Kernels kernels = [] {
        // Entries are matched to the members of Kernels by position, so reordering those members
        // means reordering this list. The three nullptr entries are still empty when k goes to
        // UseSimdDeblock, which therefore has to run before the table is returned.
        Kernels k{AdjustLum,   HueSatRow,       SimdRotatePlane, nullptr,    nullptr,
                  nullptr,     DeringBlockSse2, LineFilterRow,   AverageRow, DeringPlaneSimd};
        UseSimdDeblock(k, WidestDeblockSimd());
        return k;
    }();
    return kernels;
}

}  // namespace Vidpolish
