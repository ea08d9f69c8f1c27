// The SSE2 form of the kernels: the same arithmetic as the reference, several samples per
// instruction; widths that are not a multiple of the vector width finish in the reference form.
#include <immintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "codecs/vidpolish/EdgeModes.h"
#include "codecs/vidpolish/Kernels.h"
#include "codecs/vidpolish/SimdDering.h"
#include "codecs/vidpolish/SimdRotation.h"

namespace Vidpolish {
namespace {

const __m128i kZero = _mm_setzero_si128();

__m128i Load8(const uint8_t* p) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}
__m128i Load16(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
void Store8(uint8_t* p, __m128i v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
}
void Store16(uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
// Streams read well ahead of use: the hardware alone leaves the loads waiting. A prefetch past the
// end of a buffer is harmless (it never faults).
constexpr size_t kPrefetchDistance = 1024;
void Prefetch(const uint8_t* p) {
    _mm_prefetch(reinterpret_cast<const char*>(p), _MM_HINT_T0);
}
__m128i Widen8(const uint8_t* p) {
    return _mm_unpacklo_epi8(Load8(p), kZero);
}
__m128i AbsDiff16(__m128i a, __m128i b) {
    return _mm_sub_epi16(_mm_max_epi16(a, b), _mm_min_epi16(a, b));
}
__m128i AbsDiffBytes(__m128i a, __m128i b) {
    return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
}
// 1 in each byte lane whose two samples differ by at most 1, else 0.
__m128i NearlyEqualLanes(__m128i a, __m128i b) {
    const __m128i close = _mm_cmpeq_epi8(_mm_subs_epu8(AbsDiffBytes(a, b), _mm_set1_epi8(1)), kZero);
    return _mm_and_si128(close, _mm_set1_epi8(1));
}
// The sum of the low eight byte lanes.
int SumLowBytes(__m128i counts) {
    return _mm_cvtsi128_si32(_mm_sad_epu8(counts, kZero));
}
__m128i Select(__m128i mask, __m128i ifSet, __m128i ifClear) {
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

bool HasWideVectors() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

__attribute__((target("avx2"))) __m256i ScaleLumaWide(__m256i words, __m256i gain, __m256i offset) {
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
        Prefetch(src + i + kPrefetchDistance);
        for (size_t k = i; k < i + 64; k += 32) {
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + k));
            const __m256i low = ScaleLumaWide(_mm256_unpacklo_epi8(x, zero), g, o);
            const __m256i high = ScaleLumaWide(_mm256_unpackhi_epi8(x, zero), g, o);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + k), _mm256_packus_epi16(low, high));
        }
    }
    return i;
}

void AdjustLum(const uint8_t* src, uint8_t* dst, size_t count, int gain, int offset) {
    if (HasWideVectors()) {
        const size_t done = AdjustLumWide(src, dst, count, gain, offset);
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
    __m256i c, s, sat, centre;

    __attribute__((target("avx2"))) void Turn(__m256i u, __m256i v, __m256i& newU, __m256i& newV) const {
        u = _mm256_slli_epi16(_mm256_sub_epi16(u, centre), 4);
        v = _mm256_slli_epi16(_mm256_sub_epi16(v, centre), 4);
        newU = Scale(_mm256_add_epi16(_mm256_mulhi_epi16(u, c), _mm256_mulhi_epi16(v, s)));
        newV = Scale(_mm256_sub_epi16(_mm256_mulhi_epi16(v, c), _mm256_mulhi_epi16(u, s)));
    }
    __attribute__((target("avx2"))) __m256i Scale(__m256i turned) const {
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
        turn(Widen8(srcU + i), Widen8(srcV + i), newU, newV);
        Store8(dstU + i, _mm_packus_epi16(newU, kZero));
        Store8(dstV + i, _mm_packus_epi16(newV, kZero));
    }
    ScalarKernels().hueSatRow(srcU + i, srcV + i, dstU + i, dstV + i, width - i, cosine, sine, saturation);
}

// ---- Deblocking ----

void HorizontalDcOffset(uint8_t* p, ptrdiff_t stride, const __m128i (&v)[10], int qp) {
    const __m128i q = _mm_set1_epi16(static_cast<int16_t>(qp));
    const __m128i dropS0 = _mm_cmpgt_epi16(AbsDiff16(v[0], v[1]), q);
    const __m128i dropS9 = _mm_cmpgt_epi16(AbsDiff16(v[8], v[9]), q);
    __m128i padded[17];  // padded[i] = p(i - 4)
    const __m128i p0 = Select(dropS0, v[1], v[0]);
    const __m128i p9 = Select(dropS9, v[8], v[9]);
    for (int k = -4; k <= 12; ++k) {
        padded[k + 4] = k <= 0 ? p0 : (k >= 9 ? p9 : v[k]);
    }
    const __m128i round = _mm_set1_epi16(8);
    for (int n = 1; n <= 8; ++n) {
        const __m128i* w = padded + n + 4;
        __m128i sum = _mm_add_epi16(_mm_add_epi16(w[-4], w[-3]), _mm_add_epi16(w[3], w[4]));
        const __m128i pairs = _mm_add_epi16(_mm_add_epi16(w[-2], w[-1]), _mm_add_epi16(w[1], w[2]));
        sum = _mm_add_epi16(sum, _mm_slli_epi16(pairs, 1));
        sum = _mm_add_epi16(sum, _mm_add_epi16(_mm_slli_epi16(w[0], 2), round));
        Store8(p + (n - 5) * stride, _mm_packus_epi16(_mm_srli_epi16(sum, 4), kZero));
    }
}

__m128i ThirdDifference(__m128i a, __m128i b, __m128i c, __m128i d) {
    // 2a - 5b + 5c - 2d
    const __m128i twice = _mm_slli_epi16(_mm_sub_epi16(a, d), 1);
    const __m128i cb = _mm_sub_epi16(c, b);
    return _mm_add_epi16(twice, _mm_add_epi16(_mm_slli_epi16(cb, 2), cb));
}

__m128i Abs16(__m128i x) {
    return _mm_max_epi16(x, _mm_sub_epi16(kZero, x));
}

// The default mode in every lane of `allowed`, one quantiser per lane; s4 and s5 come back changed.
inline __attribute__((always_inline)) void DefaultModeLanes(const __m128i (&v)[10], __m128i qp,
                                                            __m128i allowed, __m128i& s4, __m128i& s5) {
    const __m128i a0 = ThirdDifference(v[3], v[4], v[5], v[6]);
    const __m128i a1 = ThirdDifference(v[1], v[2], v[3], v[4]);
    const __m128i a2 = ThirdDifference(v[5], v[6], v[7], v[8]);
    const __m128i active = _mm_and_si128(allowed, _mm_cmplt_epi16(Abs16(a0), _mm_slli_epi16(qp, 3)));
    s4 = v[4];
    s5 = v[5];
    if (_mm_movemask_epi8(active) == 0) {
        return;
    }
    const __m128i m = _mm_max_epi16(_mm_sub_epi16(Abs16(a0), _mm_min_epi16(Abs16(a1), Abs16(a2))), kZero);
    __m128i d = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(m, 2), m), _mm_set1_epi16(32)), 6);
    const __m128i nonNegative = _mm_cmpgt_epi16(a0, _mm_set1_epi16(-1));
    d = Select(nonNegative, _mm_sub_epi16(kZero, d), d);
    const __m128i diff = _mm_sub_epi16(v[4], v[5]);
    const __m128i h = _mm_srai_epi16(_mm_add_epi16(diff, _mm_srli_epi16(diff, 15)), 1);  // truncated halving
    d = _mm_min_epi16(_mm_max_epi16(d, _mm_min_epi16(h, kZero)), _mm_max_epi16(h, kZero));
    d = _mm_and_si128(d, active);
    s4 = _mm_sub_epi16(v[4], d);
    s5 = _mm_add_epi16(v[5], d);
}

void HorizontalDefault(uint8_t* p, ptrdiff_t stride, const __m128i (&v)[10], int qp) {
    __m128i s4, s5;
    DefaultModeLanes(v, _mm_set1_epi16(static_cast<int16_t>(qp)), _mm_set1_epi8(-1), s4, s5);
    Store8(p - stride, _mm_packus_epi16(s4, kZero));
    Store8(p, _mm_packus_epi16(s5, kZero));
}

void HorizontalEdge(uint8_t* p, ptrdiff_t stride, int qp) {
    __m128i bytes[10];
    __m128i v[10];
    for (int k = 0; k < 10; ++k) {
        bytes[k] = Load8(p + (k - 5) * stride);
        v[k] = _mm_unpacklo_epi8(bytes[k], kZero);
    }
    __m128i counts = kZero;
    for (int k = 1; k < 8; ++k) {
        counts = _mm_add_epi8(counts, NearlyEqualLanes(bytes[k], bytes[k + 1]));
    }
    const int flat = SumLowBytes(counts);
    if (flat <= 40) {
        HorizontalDefault(p, stride, v, qp);
        return;
    }
    const __m128i tooSteep =
        _mm_cmpgt_epi16(AbsDiff16(v[1], v[8]), _mm_set1_epi16(static_cast<int16_t>(2 * qp)));
    if (_mm_movemask_epi8(tooSteep) != 0) {
        return;
    }
    HorizontalDcOffset(p, stride, v, qp);
}

// ---- Six-sample smoother: eight cells side by side, one per 16-bit lane ----

// Three rounds of interleaving turn 64 bytes (eight chunks of eight) into eight bytes per chunk
// position; three more rounds turn them back.
inline __attribute__((always_inline)) void InterleaveChunks(__m128i (&v)[4]) {
    for (int round = 0; round < 3; ++round) {
        const __m128i n0 = _mm_unpacklo_epi8(v[0], v[2]);
        const __m128i n1 = _mm_unpackhi_epi8(v[0], v[2]);
        const __m128i n2 = _mm_unpacklo_epi8(v[1], v[3]);
        const __m128i n3 = _mm_unpackhi_epi8(v[1], v[3]);
        v[0] = n0;
        v[1] = n1;
        v[2] = n2;
        v[3] = n3;
    }
}

// cells[c]: column c of eight consecutive cells, lane j for cell j.
inline __attribute__((always_inline)) void LoadCellRow(const uint8_t* p, __m128i (&cells)[8]) {
    __m128i v[4] = {Load16(p), Load16(p + 16), Load16(p + 32), Load16(p + 48)};
    InterleaveChunks(v);
    for (int k = 0; k < 4; ++k) {
        cells[2 * k] = _mm_unpacklo_epi8(v[k], kZero);
        cells[2 * k + 1] = _mm_unpackhi_epi8(v[k], kZero);
    }
}

inline __attribute__((always_inline)) void StoreCellRow(uint8_t* p, const __m128i (&cells)[8]) {
    __m128i v[4];
    for (int k = 0; k < 4; ++k) {
        v[k] = _mm_packus_epi16(cells[2 * k], cells[2 * k + 1]);
    }
    InterleaveChunks(v);
    for (int k = 0; k < 4; ++k) {
        Store16(p + 16 * k, v[k]);
    }
}

inline __attribute__((always_inline)) void SmoothSixLanes(__m128i& b0, __m128i& b1, __m128i& b2, __m128i& b3,
                                                          __m128i& b4, __m128i& b5, __m128i twiceQp) {
    const __m128i e = AbsDiff16(b3, b2);
    __m128i apply = _mm_cmpgt_epi16(twiceQp, e);
    apply = _mm_and_si128(apply, _mm_cmpgt_epi16(e, AbsDiff16(b1, b2)));
    apply = _mm_and_si128(apply, _mm_cmpgt_epi16(e, AbsDiff16(b3, b4)));
    // No early way out when no lane applies: on real pictures that branch is a coin toss, dearer
    // than the few instructions it would save.
    const __m128i m = _mm_srli_epi16(_mm_add_epi16(b2, b3), 1);
    const __m128i n1 = _mm_srli_epi16(_mm_add_epi16(b1, m), 1);
    const __m128i n4 = _mm_srli_epi16(_mm_add_epi16(m, b4), 1);
    const __m128i n0 = _mm_srli_epi16(_mm_add_epi16(b0, n1), 1);
    const __m128i n5 = _mm_srli_epi16(_mm_add_epi16(n4, b5), 1);
    b0 = Select(apply, n0, b0);
    b1 = Select(apply, n1, b1);
    b2 = Select(apply, m, b2);
    b3 = Select(apply, m, b3);
    b4 = Select(apply, n4, b4);
    b5 = Select(apply, n5, b5);
}

// Eight cells side by side; qps holds their eight quantisers.
void SmoothCellGroup(const uint8_t* from, ptrdiff_t fromStride, uint8_t* group, ptrdiff_t stride,
                     const int* qps) {
    __m128i s[8][8];  // [row][column] of the eight cells
    for (int r = 0; r < 8; ++r) {
        LoadCellRow(from + r * fromStride, s[r]);
    }
    const __m128i twiceQp =
        _mm_slli_epi16(_mm_setr_epi16(static_cast<int16_t>(qps[0]), static_cast<int16_t>(qps[1]),
                                      static_cast<int16_t>(qps[2]), static_cast<int16_t>(qps[3]),
                                      static_cast<int16_t>(qps[4]), static_cast<int16_t>(qps[5]),
                                      static_cast<int16_t>(qps[6]), static_cast<int16_t>(qps[7])),
                       1);
    for (int i = 0; i < 8; ++i) {
        SmoothSixLanes(s[i][1], s[i][2], s[i][3], s[i][4], s[i][5], s[i][6], twiceQp);
        SmoothSixLanes(s[1][i], s[2][i], s[3][i], s[4][i], s[5][i], s[6][i], twiceQp);
    }
    for (int r = 0; r < 8; ++r) {
        StoreCellRow(group + r * stride, s[r]);
    }
}

// ---- The same smoother on 32 cells side by side, where the processor has 512-bit vectors: four
// groups of eight, one per 128-bit quarter, laid out in each quarter as the group above ----

#define VIDPOLISH_WIDEST __attribute__((target("avx512f,avx512bw"), always_inline)) inline

bool HasWidestVectors() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    }();
    return has;
}

// The all-lanes masked form of the quarter shuffle, whose plain form starts from an undefined value
// that this compiler warns about.
#define VIDPOLISH_SHUFFLE_QUARTERS(a, b, imm) _mm512_mask_shuffle_i64x2((a), __mmask8(0xFF), (a), (b), (imm))

// Quarter k of rows[q] becomes quarter q of rows[k] (its own inverse).
VIDPOLISH_WIDEST void TransposeQuarters(__m512i (&rows)[4]) {
    const __m512i t0 = VIDPOLISH_SHUFFLE_QUARTERS(rows[0], rows[1], 0x44);
    const __m512i t1 = VIDPOLISH_SHUFFLE_QUARTERS(rows[0], rows[1], 0xEE);
    const __m512i t2 = VIDPOLISH_SHUFFLE_QUARTERS(rows[2], rows[3], 0x44);
    const __m512i t3 = VIDPOLISH_SHUFFLE_QUARTERS(rows[2], rows[3], 0xEE);
    rows[0] = VIDPOLISH_SHUFFLE_QUARTERS(t0, t2, 0x88);
    rows[1] = VIDPOLISH_SHUFFLE_QUARTERS(t0, t2, 0xDD);
    rows[2] = VIDPOLISH_SHUFFLE_QUARTERS(t1, t3, 0x88);
    rows[3] = VIDPOLISH_SHUFFLE_QUARTERS(t1, t3, 0xDD);
}

VIDPOLISH_WIDEST void InterleaveChunksWidest(__m512i (&v)[4]) {
    for (int round = 0; round < 3; ++round) {
        const __m512i n0 = _mm512_unpacklo_epi8(v[0], v[2]);
        const __m512i n1 = _mm512_unpackhi_epi8(v[0], v[2]);
        const __m512i n2 = _mm512_unpacklo_epi8(v[1], v[3]);
        const __m512i n3 = _mm512_unpackhi_epi8(v[1], v[3]);
        v[0] = n0;
        v[1] = n1;
        v[2] = n2;
        v[3] = n3;
    }
}

VIDPOLISH_WIDEST void LoadCellRowWidest(const uint8_t* p, __m512i (&cells)[8]) {
    __m512i v[4] = {_mm512_loadu_si512(p), _mm512_loadu_si512(p + 64), _mm512_loadu_si512(p + 128),
                    _mm512_loadu_si512(p + 192)};
    TransposeQuarters(v);
    InterleaveChunksWidest(v);
    const __m512i zero = _mm512_setzero_si512();
    for (int k = 0; k < 4; ++k) {
        cells[2 * k] = _mm512_unpacklo_epi8(v[k], zero);
        cells[2 * k + 1] = _mm512_unpackhi_epi8(v[k], zero);
    }
}

VIDPOLISH_WIDEST void StoreCellRowWidest(uint8_t* p, const __m512i (&cells)[8]) {
    __m512i v[4];
    for (int k = 0; k < 4; ++k) {
        v[k] = _mm512_packus_epi16(cells[2 * k], cells[2 * k + 1]);
    }
    InterleaveChunksWidest(v);
    TransposeQuarters(v);
    for (int k = 0; k < 4; ++k) {
        _mm512_storeu_si512(p + 64 * k, v[k]);
    }
}

VIDPOLISH_WIDEST void SmoothSixLanesWidest(__m512i& b0, __m512i& b1, __m512i& b2, __m512i& b3, __m512i& b4,
                                           __m512i& b5, __m512i twiceQp) {
    const __m512i e = _mm512_abs_epi16(_mm512_sub_epi16(b3, b2));
    const __mmask32 apply = _mm512_cmpgt_epi16_mask(twiceQp, e) &
                            _mm512_cmpgt_epi16_mask(e, _mm512_abs_epi16(_mm512_sub_epi16(b1, b2))) &
                            _mm512_cmpgt_epi16_mask(e, _mm512_abs_epi16(_mm512_sub_epi16(b3, b4)));
    const __m512i m = _mm512_srli_epi16(_mm512_add_epi16(b2, b3), 1);
    const __m512i n1 = _mm512_srli_epi16(_mm512_add_epi16(b1, m), 1);
    const __m512i n4 = _mm512_srli_epi16(_mm512_add_epi16(m, b4), 1);
    b0 = _mm512_mask_blend_epi16(apply, b0, _mm512_srli_epi16(_mm512_add_epi16(b0, n1), 1));
    b5 = _mm512_mask_blend_epi16(apply, b5, _mm512_srli_epi16(_mm512_add_epi16(n4, b5), 1));
    b1 = _mm512_mask_blend_epi16(apply, b1, n1);
    b2 = _mm512_mask_blend_epi16(apply, b2, m);
    b3 = _mm512_mask_blend_epi16(apply, b3, m);
    b4 = _mm512_mask_blend_epi16(apply, b4, n4);
}

// 32 cells side by side; qps holds their 32 quantisers.
__attribute__((target("avx512f,avx512bw"))) void SmoothCellGroupWidest(const uint8_t* from,
                                                                        ptrdiff_t fromStride, uint8_t* group,
                                                                        ptrdiff_t stride, const int* qps) {
    __m512i s[8][8];
    for (int r = 0; r < 8; ++r) {
        LoadCellRowWidest(from + r * fromStride, s[r]);
    }
    alignas(64) int16_t twice[32];
    for (int k = 0; k < 32; ++k) {
        twice[k] = static_cast<int16_t>(2 * qps[k]);
    }
    const __m512i twiceQp = _mm512_load_si512(twice);
    for (int i = 0; i < 8; ++i) {
        SmoothSixLanesWidest(s[i][1], s[i][2], s[i][3], s[i][4], s[i][5], s[i][6], twiceQp);
        SmoothSixLanesWidest(s[1][i], s[2][i], s[3][i], s[4][i], s[5][i], s[6][i], twiceQp);
    }
    for (int r = 0; r < 8; ++r) {
        StoreCellRowWidest(group + r * stride, s[r]);
    }
}

constexpr int kCellPrefetch = 64;  // cells ahead

void SmoothCells(const uint8_t* from, ptrdiff_t fromStride, uint8_t* origin, ptrdiff_t stride, int count,
                 const int* qps) {
    int j = 0;
    if (HasWidestVectors()) {
        for (; j + 32 <= count; j += 32) {
            // Eight rows read side by side: more streams than the hardware follows well.
            for (int r = 0; r < 8; ++r) {
                const uint8_t* ahead = from + 8 * (j + kCellPrefetch) + r * fromStride;
                for (int line = 0; line < 256; line += 64) {
                    Prefetch(ahead + line);
                }
            }
            SmoothCellGroupWidest(from + 8 * j, fromStride, origin + 8 * j, stride, qps + j);
        }
    }
    for (; j + 8 <= count; j += 8) {
        SmoothCellGroup(from + 8 * j, fromStride, origin + 8 * j, stride, qps + j);
    }
    const int rest = count - j;
    if (rest == 0) {
        return;
    }
    // The last few cells go through a group of their own in a scratch block; quantiser 0 keeps the
    // unused lanes as they are.
    alignas(16) uint8_t scratch[8][64] = {};
    int restQps[8] = {};
    for (int k = 0; k < rest; ++k) {
        restQps[k] = qps[j + k];
    }
    for (int r = 0; r < 8; ++r) {
        std::memcpy(scratch[r], from + 8 * j + r * fromStride, static_cast<size_t>(8 * rest));
    }
    SmoothCellGroup(scratch[0], 64, scratch[0], 64, restQps);
    for (int r = 0; r < 8; ++r) {
        std::memcpy(origin + 8 * j + r * stride, scratch[r], static_cast<size_t>(8 * rest));
    }
}

// ---- Vertical block edges: eight edges of a row side by side, one per 16-bit lane ----

// Eight edges at columns 0, 8, ... 56 from `edges` over four rows: flatness and the default mode in
// vectors; the DC offset mode, which chains from edge to edge through s0, edge by edge afterwards.
void VerticalEdgeGroup(uint8_t* edges, ptrdiff_t stride, const int* qps) {
    const __m128i qp = _mm_setr_epi16(static_cast<int16_t>(qps[0]), static_cast<int16_t>(qps[1]),
                                      static_cast<int16_t>(qps[2]), static_cast<int16_t>(qps[3]),
                                      static_cast<int16_t>(qps[4]), static_cast<int16_t>(qps[5]),
                                      static_cast<int16_t>(qps[6]), static_cast<int16_t>(qps[7]));
    __m128i before[4][8];  // chunk positions of the 64 bytes from column -8, lane e for chunk e
    __m128i lines[4][10];  // s0..s9 of each edge
    __m128i flatness = kZero;
    const __m128i one = _mm_set1_epi16(1);
    for (int r = 0; r < 4; ++r) {
        __m128i after[8];
        LoadCellRow(edges - 8 + r * stride, before[r]);
        LoadCellRow(edges + r * stride, after);
        for (int k = 0; k < 10; ++k) {
            lines[r][k] = k <= 4 ? before[r][3 + k] : after[k - 5];
        }
        for (int k = 1; k < 8; ++k) {
            const __m128i close = _mm_cmpgt_epi16(_mm_set1_epi16(2), AbsDiff16(lines[r][k], lines[r][k + 1]));
            flatness = _mm_add_epi16(flatness, _mm_and_si128(close, one));
        }
    }
    const __m128i busy = _mm_cmplt_epi16(flatness, _mm_set1_epi16(20));
    const __m128i close = _mm_cmplt_epi16(AbsDiff16(lines[0][1], lines[0][8]), _mm_slli_epi16(qp, 1));
    const int dcEdges = _mm_movemask_epi8(_mm_andnot_si128(busy, close));
    if (_mm_movemask_epi8(busy) != 0) {
        for (int r = 0; r < 4; ++r) {
            __m128i s4, s5;
            DefaultModeLanes(lines[r], qp, busy, s4, s5);
            // s4 of edge e is column 7 of chunk e, s5 column 0 of chunk e + 1.
            before[r][7] = s4;
            before[r][0] =
                Select(_mm_setr_epi16(0, -1, -1, -1, -1, -1, -1, -1), _mm_slli_si128(s5, 2), before[r][0]);
            uint8_t* row = edges + r * stride;
            StoreCellRow(row - 8, before[r]);
            row[56] = static_cast<uint8_t>(_mm_extract_epi16(s5, 7));
        }
    }
    for (int e = 0; e < 8; ++e) {
        if ((dcEdges >> (2 * e)) & 1) {
            VerticalDcOffsetLines(edges + 8 * e, stride, qps[e]);
        }
    }
}

void VerticalEdges(uint8_t* band, ptrdiff_t stride, int width, const int* qps) {
    int x = 8;
    for (; x + 63 < width; x += 64) {
        VerticalEdgeGroup(band + x, stride, qps + x / 8 - 1);
    }
    if (x + 4 >= width) {
        return;
    }
    // The last few edges go through a group of their own in a scratch band; quantiser 0 leaves the
    // lanes past the plane's edge as they are.
    constexpr int kScratchWidth = 72;
    alignas(16) uint8_t scratch[4][kScratchWidth] = {};
    int restQps[8] = {};
    for (int e = 0; x + 8 * e + 4 < width; ++e) {
        restQps[e] = qps[x / 8 - 1 + e];
    }
    const size_t bytes = static_cast<size_t>(width - (x - 8));
    for (int r = 0; r < 4; ++r) {
        std::memcpy(scratch[r], band + r * stride + x - 8, bytes);
    }
    VerticalEdgeGroup(scratch[0] + 8, kScratchWidth, restQps);
    for (int r = 0; r < 4; ++r) {
        std::memcpy(band + r * stride + x - 8, scratch[r], bytes);
    }
}

// ---- Deinterlacing ----

__m128i LineFilterWords(__m128i r, __m128i a2, __m128i a1, __m128i b1, __m128i b2) {
    const __m128i outer = _mm_sub_epi16(_mm_sub_epi16(_mm_slli_epi16(r, 1), a2), b2);
    const __m128i five = _mm_add_epi16(_mm_slli_epi16(outer, 2), outer);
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
        Store16(out + i, _mm_avg_epu8(Load16(a + i), Load16(b + i)));
    }
    ScalarKernels().averageRow(a + i, b + i, out + i, width - i);
}

}  // namespace

const Kernels& Sse2Kernels() {
    static const Kernels kernels{AdjustLum,   HueSatRow,       SimdRotatePlane, VerticalEdges, HorizontalEdge,
                                 SmoothCells, DeringBlockSse2, LineFilterRow,   AverageRow,    DeringPlaneSimd};
    return kernels;
}

}  // namespace Vidpolish
