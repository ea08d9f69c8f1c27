// The SIMD forms of the deblocking kernels. The SSE2 form works an edge row or a cell row at a time,
// eight edges or cells side by side. The 512-bit form walks whole planes: the two-mode filter copies
// and filters each band of four rows in one pass into a ring of rows of its own, and both filters write
// their output once, in whole lines that go past the caches.
#include "codecs/vidpolish/SimdDeblock.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codecs/vidpolish/EdgeModes.h"
#include "codecs/vidpolish/FrameShape.h"
#include "codecs/vidpolish/Sse2Lanes.h"

namespace Vidpolish {
namespace {

using namespace Sse2Lanes;

const __m128i kZero = _mm_setzero_si128();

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

// ---- Parts of the six-sample smoother on 32 cells side by side (lane j for cell j), for the
// processors with 512-bit vectors ----

#define VIDPOLISH_WIDEST __attribute__((target("avx512f,avx512bw"), always_inline)) inline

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

VIDPOLISH_WIDEST void SmoothSixLanesWidest(__m512i& b0, __m512i& b1, __m512i& b2, __m512i& b3, __m512i& b4,
                                           __m512i& b5, __m512i twiceQp) {
    const __m512i e = _mm512_abs_epi16(_mm512_sub_epi16(b3, b2));
    __mmask32 apply = _mm512_cmpgt_epi16_mask(twiceQp, e);
    apply = _mm512_mask_cmpgt_epi16_mask(apply, e, _mm512_abs_epi16(_mm512_sub_epi16(b1, b2)));
    apply = _mm512_mask_cmpgt_epi16_mask(apply, e, _mm512_abs_epi16(_mm512_sub_epi16(b3, b4)));
    // Each new value only where the rule applies; elsewhere the samples stay, so the later steps may
    // take them as they are.
    const __m512i m = _mm512_srli_epi16(_mm512_add_epi16(b2, b3), 1);
    b1 = _mm512_mask_srli_epi16(b1, apply, _mm512_add_epi16(b1, m), 1);
    b4 = _mm512_mask_srli_epi16(b4, apply, _mm512_add_epi16(m, b4), 1);
    b0 = _mm512_mask_srli_epi16(b0, apply, _mm512_add_epi16(b0, b1), 1);
    b5 = _mm512_mask_srli_epi16(b5, apply, _mm512_add_epi16(b4, b5), 1);
    b2 = _mm512_mask_mov_epi16(b2, apply, m);
    b3 = _mm512_mask_mov_epi16(b3, apply, m);
}

// Groups of eight cells; the last few cells in a scratch block.
void SmoothCellsSse2(const uint8_t* from, ptrdiff_t fromStride, uint8_t* origin, ptrdiff_t stride, int count,
                     const int* qps) {
    int j = 0;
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

// ---- The two-mode filter over whole planes with 512-bit vectors (AVX-512 BW, DQ and VBMI) ----
//
// Vertical edges: one step takes 64 bytes of each of the band's four rows from column 8 k + 4, that
// is s1..s8 of eight edges, and turns them into 16-bit lanes of pairs: quarter r holds row r, lane e
// of a quarter edge e, and each lane the two samples (s1, s2), (s3, s4), (s5, s6) or (s7, s8), so the
// third-order differences are two byte multiplies each. The step reads the input and writes the output
// once, which is the band's copy. Horizontal edges: 64 columns, rows E - 5 .. E + 4 as they are, 16-bit
// lanes of column pairs taken by unpacking.

#define VIDPOLISH_VBMI __attribute__((target("avx512f,avx512bw,avx512dq,avx512vbmi")))
#define VIDPOLISH_VBMI_INLINE \
    __attribute__((target("avx512f,avx512bw,avx512dq,avx512vbmi"), always_inline)) inline

struct alignas(64) ByteTable {
    uint8_t bytes[64];
};
struct alignas(64) WordTable {
    int16_t words[32];
};

// Pairs starting at sample offsets `first` and `first + 2` of each edge, from rows a (quarters 0
// and 2) and b (quarters 1 and 3) of a two-source byte permute.
constexpr ByteTable PairIndex(int first) {
    ByteTable t{};
    for (int j = 0; j < 64; ++j) {
        const int quarter = j / 16, edge = (j % 16) / 2, which = j % 2;
        const int row = quarter & 1, offset = first + 2 * (quarter >> 1);
        t.bytes[j] = static_cast<uint8_t>(64 * row + 8 * edge + offset + which);
    }
    return t;
}
// For row r: new s4 (byte 3 of each edge) and s5 (byte 4) from quarter r of the packed results.
constexpr ByteTable StoreIndex(int row) {
    ByteTable t{};
    for (int j = 0; j < 64; ++j) {
        const int edge = j / 8, position = j % 8;
        t.bytes[j] =
            static_cast<uint8_t>(position == 3 ? 16 * row + edge : (position == 4 ? 16 * row + 8 + edge : 0));
    }
    return t;
}
// Word j of the low (odd = 0) or high (odd = 1) unpacked half of 64 columns: its column group.
constexpr WordTable GroupOfWord(int odd) {
    WordTable t{};
    for (int j = 0; j < 32; ++j) {
        t.words[j] = static_cast<int16_t>(2 * (j / 8) + odd);
    }
    return t;
}

constexpr ByteTable kPairs1234 = PairIndex(0);
constexpr ByteTable kPairs5678 = PairIndex(4);
constexpr ByteTable kStoreRows[4] = {StoreIndex(0), StoreIndex(1), StoreIndex(2), StoreIndex(3)};
constexpr WordTable kGroupWords[2] = {GroupOfWord(0), GroupOfWord(1)};
constexpr uint64_t kS4AndS5Bytes = 0x1818181818181818ull;

VIDPOLISH_VBMI_INLINE __m512i LoadTable(const ByteTable& t) {
    return _mm512_load_si512(t.bytes);
}
VIDPOLISH_VBMI_INLINE __m512i LoadTable(const WordTable& t) {
    return _mm512_load_si512(t.words);
}
inline __mmask64 FirstBytes(int count) {
    return count >= 64 ? ~__mmask64{0} : (__mmask64{1} << count) - 1;
}
// Pairs of bytes times two signed byte factors, the low byte's first.
VIDPOLISH_VBMI_INLINE __m512i Weigh(__m512i pairs, int low, int high) {
    const int packed = (low & 0xFF) | ((high & 0xFF) << 8);
    return _mm512_maddubs_epi16(pairs, _mm512_set1_epi16(static_cast<int16_t>(packed)));
}

// The default mode in 16-bit lanes from the pairs (s1, s2) .. (s7, s8), s4 and s5 on their own and
// one quantiser per lane; lanes outside `allowed` keep their samples.
VIDPOLISH_VBMI_INLINE void DefaultModeWidest(__m512i p12, __m512i p34, __m512i p56, __m512i p78, __m512i s4,
                                             __m512i s5, __m512i qp, __mmask32 allowed, __m512i& newS4,
                                             __m512i& newS5) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i a0 = _mm512_add_epi16(Weigh(p34, 2, -5), Weigh(p56, 5, -2));
    const __m512i a1 = _mm512_add_epi16(Weigh(p12, 2, -5), Weigh(p34, 5, -2));
    const __m512i a2 = _mm512_add_epi16(Weigh(p56, 2, -5), Weigh(p78, 5, -2));
    const __m512i size0 = _mm512_abs_epi16(a0);
    const __mmask32 active = _mm512_mask_cmplt_epi16_mask(allowed, size0, _mm512_slli_epi16(qp, 3));
    const __m512i m = _mm512_subs_epu16(size0, _mm512_min_epu16(_mm512_abs_epi16(a1), _mm512_abs_epi16(a2)));
    const __m512i d = _mm512_srli_epi16(
        _mm512_add_epi16(_mm512_add_epi16(m, _mm512_slli_epi16(m, 2)), _mm512_set1_epi16(32)), 6);
    // The correction goes against a0's sign and is limited to half the step s4 - s5, on its side: so
    // it is min(d, |h|) toward the other sample when a0 and the step have opposite signs, else 0.
    const __m512i step = _mm512_sub_epi16(s4, s5);
    const __m512i halfStep = _mm512_srli_epi16(_mm512_abs_epi16(step), 1);
    const __mmask32 stepDown = _mm512_cmpgt_epi16_mask(step, zero);
    const __mmask32 a0Negative = _mm512_movepi16_mask(a0);
    const __mmask32 apply = active & static_cast<__mmask32>(~(a0Negative ^ stepDown));
    const __m512i size = _mm512_maskz_min_epu16(apply, d, halfStep);
    const __m512i delta = _mm512_mask_sub_epi16(size, static_cast<__mmask32>(~stepDown), zero, size);
    newS4 = _mm512_sub_epi16(s4, delta);
    newS5 = _mm512_add_epi16(s5, delta);
}

// A finished row is copied out in whole aligned lines that go past the caches; the partial lines at
// its two ends are written with byte masks. These copy the head (the columns before the first line
// boundary, answering where that is), one whole line, and the rest from a line boundary on.
VIDPOLISH_VBMI_INLINE void CopyPart(const uint8_t* from, uint8_t* to, int count) {
    if (count > 0) {
        const __mmask64 part = FirstBytes(count);
        _mm512_mask_storeu_epi8(to, part, _mm512_maskz_loadu_epi8(part, from));
    }
}
VIDPOLISH_VBMI_INLINE int StreamHead(const uint8_t* from, uint8_t* to, int width) {
    const int head = std::min(width, static_cast<int>((64 - reinterpret_cast<uintptr_t>(to) % 64) % 64));
    CopyPart(from, to, head);
    return head;
}
VIDPOLISH_VBMI_INLINE void StreamLine(const uint8_t* from, uint8_t* to) {
    _mm512_stream_si512(reinterpret_cast<__m512i*>(to), _mm512_loadu_si512(from));
}
VIDPOLISH_VBMI_INLINE void StreamRest(const uint8_t* from, uint8_t* to, int width, int column) {
    for (; column + 64 <= width; column += 64) {
        StreamLine(from + column, to + column);
    }
    CopyPart(from + column, to + column, width - column);
}
VIDPOLISH_VBMI_INLINE void StreamRow(const uint8_t* from, uint8_t* to, int width) {
    StreamRest(from, to, width, StreamHead(from, to, width));
}

// Finished rows to copy out while a band is filtered, a line of each between the band's steps.
struct FinishedRows {
    const uint8_t* from[4];
    uint8_t* to[4];
    int count = 0;
};

// One step of a band: s1..s8 of the eight edges from column `start` of the four rows from `src`
// (srcStride apart) filtered into those from `dst`. `inside` holds the bytes of the step inside the
// plane, `nextInside` those from start + 1.
VIDPOLISH_VBMI_INLINE void VerticalStep(const uint8_t* src, ptrdiff_t srcStride, uint8_t* dst,
                                        ptrdiff_t dstStride, int start, __mmask64 inside,
                                        __mmask64 nextInside, const int16_t* qps) {
    const int firstEdge = 1 + (start - 4) / 8;
    const __m512i lowBytes = _mm512_set1_epi16(0xFF);
    const __m512i oneByte = _mm512_set1_epi8(1);
    const __mmask64 notS8AndS9 = 0x7F7F7F7F7F7F7F7Full;
    __m512i rows[4];
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        rows[k] = _mm512_maskz_loadu_epi8(inside, src + k * srcStride + start);
        // The next band's lines, well before their turn.
        Prefetch(src + (4 + k) * srcStride + start);
    }
    const __m512i pairs1234 = LoadTable(kPairs1234);
    const __m512i pairs5678 = LoadTable(kPairs5678);
    const __m512i t = _mm512_permutex2var_epi8(rows[0], pairs1234, rows[1]);
    const __m512i u = _mm512_permutex2var_epi8(rows[2], pairs1234, rows[3]);
    const __m512i t2 = _mm512_permutex2var_epi8(rows[0], pairs5678, rows[1]);
    const __m512i u2 = _mm512_permutex2var_epi8(rows[2], pairs5678, rows[3]);
    const __m512i p12 = VIDPOLISH_SHUFFLE_QUARTERS(t, u, 0x44);
    const __m512i p34 = VIDPOLISH_SHUFFLE_QUARTERS(t, u, 0xEE);
    const __m512i p56 = VIDPOLISH_SHUFFLE_QUARTERS(t2, u2, 0x44);
    const __m512i p78 = VIDPOLISH_SHUFFLE_QUARTERS(t2, u2, 0xEE);
    const __m512i qp = _mm512_mask_broadcast_i32x4(
        _mm512_setzero_si512(), 0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(qps + firstEdge)));

    const __m512i s4 = _mm512_srli_epi16(p34, 8), s5 = _mm512_and_si512(p56, lowBytes);
    // Flatness on the rows as they are: each byte against the next, the pair (s8, s9) left out; the
    // counts of an edge's four rows summed in its 64-bit lane.
    __m512i near = _mm512_setzero_si512();
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        const __m512i next = _mm512_maskz_loadu_epi8(nextInside, src + k * srcStride + start + 1);
        const __m512i difference =
            _mm512_or_si512(_mm512_subs_epu8(rows[k], next), _mm512_subs_epu8(next, rows[k]));
        const __mmask64 close = _mm512_testn_epi8_mask(difference, _mm512_set1_epi8(static_cast<char>(0xFE)));
        near = _mm512_mask_add_epi8(near, close & notS8AndS9, near, oneByte);
    }
    const __mmask8 busyEdges =
        _mm512_cmplt_epu64_mask(_mm512_sad_epu8(near, _mm512_setzero_si512()), _mm512_set1_epi64(20));
    const __mmask32 busy = static_cast<__mmask32>(_cvtmask8_u32(busyEdges) * 0x01010101u);

    __m512i newS4, newS5;
    DefaultModeWidest(p12, p34, p56, p78, s4, s5, qp, busy, newS4, newS5);
    const __m512i packed = _mm512_packus_epi16(newS4, newS5);
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        const __m512i row =
            _mm512_mask_permutexvar_epi8(rows[k], kS4AndS5Bytes, LoadTable(kStoreRows[k]), packed);
        _mm512_mask_storeu_epi8(dst + k * dstStride + start, inside, row);
    }
    if (busy == 0xFFFFFFFFu) {
        return;
    }
    // Flat edges whose sides are close in the first row take the DC offset mode, edge by edge.
    const __m512i s1 = _mm512_and_si512(p12, lowBytes), s8 = _mm512_srli_epi16(p78, 8);
    const __mmask32 close =
        _mm512_cmplt_epi16_mask(_mm512_abs_epi16(_mm512_sub_epi16(s1, s8)), _mm512_slli_epi16(qp, 1));
    const uint8_t* const from[4] = {src, src + srcStride, src + 2 * srcStride, src + 3 * srcStride};
    uint8_t* const to[4] = {dst, dst + dstStride, dst + 2 * dstStride, dst + 3 * dstStride};
    for (unsigned dc = close & ~busy & 0xFFu; dc != 0; dc &= dc - 1) {
        const int e = __builtin_ctz(dc);
        VerticalDcOffsetLinesCopied(from, to, start + 4 + 8 * e, qps[firstEdge + e]);
    }
}

// The next whole line of each finished row, where it has one left.
VIDPOLISH_VBMI_INLINE void StreamNextLines(const FinishedRows& finished, int (&next)[4], int width) {
    for (int k = 0; k < finished.count; ++k) {
        if (next[k] + 64 <= width) {
            StreamLine(finished.from[k] + next[k], finished.to[k] + next[k]);
            next[k] += 64;
        }
    }
}

// The four band rows from `src` (srcStride apart) copied to those from `dst` and filtered across
// their vertical edges on the way; the finished rows go out a line at a time between the steps.
// qps[i] is the quantiser of the edge at column 8 i (0 where the edge would reach past the plane).
VIDPOLISH_VBMI void VerticalBandWidest(const uint8_t* src, ptrdiff_t srcStride, uint8_t* dst,
                                       ptrdiff_t dstStride, int width, const int16_t* qps,
                                       const FinishedRows& finished) {
    int next[4];  // the next whole line of each finished row
    for (int k = 0; k < finished.count; ++k) {
        next[k] = StreamHead(finished.from[k], finished.to[k], width);
    }
    for (int k = 0; k < 4; ++k) {
        for (int c = 0; c < std::min(width, 4); ++c) {
            dst[k * dstStride + c] = src[k * srcStride + c];
        }
    }
    int start = 4;
    for (; start + 65 <= width; start += 64) {
        StreamNextLines(finished, next, width);
        VerticalStep(src, srcStride, dst, dstStride, start, ~__mmask64{0}, ~__mmask64{0}, qps);
    }
    for (; start < width; start += 64) {
        StreamNextLines(finished, next, width);
        VerticalStep(src, srcStride, dst, dstStride, start, FirstBytes(width - start),
                     FirstBytes(width - start - 1), qps);
    }
    for (int k = 0; k < finished.count; ++k) {
        StreamRest(finished.from[k], finished.to[k], width, next[k]);
    }
}

// The DC offset mode on the flat groups `groups` of 64 columns from x whose sides are close: words
// v[k] (the low or high unpacked half) of rows E - 5 + k, their quantisers qp.
VIDPOLISH_VBMI_INLINE void DcOffsetWordsWidest(const __m512i (&v)[10], __m512i qp, __m512i (&result)[9]) {
    const __mmask32 keepS0 = _mm512_cmple_epi16_mask(_mm512_abs_epi16(_mm512_sub_epi16(v[0], v[1])), qp);
    const __mmask32 keepS9 = _mm512_cmple_epi16_mask(_mm512_abs_epi16(_mm512_sub_epi16(v[8], v[9])), qp);
    __m512i p[17];  // p[i] = p(i - 4)
    const __m512i p0 = _mm512_mask_blend_epi16(keepS0, v[1], v[0]);
    const __m512i p9 = _mm512_mask_blend_epi16(keepS9, v[8], v[9]);
    for (int k = -4; k <= 12; ++k) {
        p[k + 4] = k <= 0 ? p0 : (k >= 9 ? p9 : v[k]);
    }
    for (int n = 1; n <= 8; ++n) {
        const __m512i* w = p + n + 4;
        const __m512i ends = _mm512_add_epi16(_mm512_add_epi16(w[-4], w[-3]), _mm512_add_epi16(w[3], w[4]));
        const __m512i pairs = _mm512_add_epi16(_mm512_add_epi16(w[-2], w[-1]), _mm512_add_epi16(w[1], w[2]));
        const __m512i sum =
            _mm512_add_epi16(_mm512_add_epi16(ends, _mm512_slli_epi16(pairs, 1)),
                             _mm512_add_epi16(_mm512_slli_epi16(w[0], 2), _mm512_set1_epi16(8)));
        result[n] = _mm512_srli_epi16(sum, 4);
    }
}

// The low (half 0) or high (half 1) byte pairs of a and b in each 128-bit quarter.
VIDPOLISH_VBMI_INLINE __m512i Unpack(int half, __m512i a, __m512i b) {
    return half == 0 ? _mm512_unpacklo_epi8(a, b) : _mm512_unpackhi_epi8(a, b);
}

// The ten rows around a horizontal edge: one pointer and a stride where they lie in order, else a
// pointer each.
struct RowsInOrder {
    uint8_t* first;
    ptrdiff_t stride;
    uint8_t* Row(int k) const { return first + k * stride; }
};
struct ListedRows {
    uint8_t* const (&rows)[10];
    uint8_t* Row(int k) const { return rows[k]; }
};

// One step of a horizontal edge: columns x .. x + 63 (those of `inside`) of rows E - 5 .. E + 4.
// qps[i] is the quantiser of the group at column 8 i.
template <typename Rows>
VIDPOLISH_VBMI_INLINE void HorizontalStep(const Rows& rows, int x, __mmask64 inside, const int16_t* qps) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i oneByte = _mm512_set1_epi8(1);
    __m512i v[10];
#pragma GCC unroll 10
    for (int k = 0; k < 10; ++k) {
        v[k] = _mm512_maskz_loadu_epi8(inside, rows.Row(k) + x);
    }
    __m512i counts = zero;
#pragma GCC unroll 7
    for (int k = 1; k < 8; ++k) {
        const __m512i difference =
            _mm512_or_si512(_mm512_subs_epu8(v[k], v[k + 1]), _mm512_subs_epu8(v[k + 1], v[k]));
        counts = _mm512_mask_add_epi8(counts, _mm512_cmple_epu8_mask(difference, oneByte), counts, oneByte);
    }
    const __mmask8 flatGroups = _mm512_cmpgt_epu64_mask(_mm512_sad_epu8(counts, zero), _mm512_set1_epi64(40));
    const __mmask64 flatBytes = _mm512_movepi8_mask(_mm512_movm_epi64(flatGroups));
    const __m512i groupQps =
        _mm512_zextsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(qps + x / 8)));
    const __m512i qp[2] = {_mm512_permutexvar_epi16(LoadTable(kGroupWords[0]), groupQps),
                           _mm512_permutexvar_epi16(LoadTable(kGroupWords[1]), groupQps)};
    __m512i newS4[2], newS5[2];
#pragma GCC unroll 2
    for (int h = 0; h < 2; ++h) {
        DefaultModeWidest(Unpack(h, v[1], v[2]), Unpack(h, v[3], v[4]), Unpack(h, v[5], v[6]),
                          Unpack(h, v[7], v[8]), Unpack(h, v[4], zero), Unpack(h, v[5], zero), qp[h],
                          ~__mmask32{0}, newS4[h], newS5[h]);
    }
    const __mmask64 busyBytes = inside & ~flatBytes;
    _mm512_mask_storeu_epi8(rows.Row(4) + x, busyBytes, _mm512_packus_epi16(newS4[0], newS4[1]));
    _mm512_mask_storeu_epi8(rows.Row(5) + x, busyBytes, _mm512_packus_epi16(newS5[0], newS5[1]));
    if (flatGroups == 0) {
        return;
    }
    // Flat groups take the DC offset mode when all eight columns have close sides, else stay.
    __m512i words[2][10];
    __mmask32 close[2];
    for (int h = 0; h < 2; ++h) {
        for (int k = 0; k < 10; ++k) {
            words[h][k] = Unpack(h, v[k], zero);
        }
        close[h] = _mm512_cmple_epi16_mask(_mm512_abs_epi16(_mm512_sub_epi16(words[h][1], words[h][8])),
                                           _mm512_slli_epi16(qp[h], 1));
    }
    uint64_t dcBytes = 0;
    for (int g = 0; g < 8; ++g) {
        const bool wholeGroupClose = ((close[g % 2] >> (8 * (g / 2))) & 0xFFu) == 0xFFu;
        if (((flatGroups >> g) & 1) != 0 && wholeGroupClose) {
            dcBytes |= uint64_t{0xFF} << (8 * g);
        }
    }
    if (dcBytes == 0) {
        return;
    }
    __m512i smoothed[2][9];
    for (int h = 0; h < 2; ++h) {
        DcOffsetWordsWidest(words[h], qp[h], smoothed[h]);
    }
    for (int n = 1; n <= 8; ++n) {
        _mm512_mask_storeu_epi8(rows.Row(n) + x, inside & dcBytes,
                                _mm512_packus_epi16(smoothed[0][n], smoothed[1][n]));
    }
}

// The horizontal edge at row E over the whole width: every group of eight columns x = 0, 8, ...
// that lies inside the plane; whole steps without masks, then the last one.
template <typename Rows>
VIDPOLISH_VBMI_INLINE void HorizontalEdgeRow(const Rows& rows, int width, const int16_t* qps) {
    const int groupsWidth = width - width % 8;
    int x = 0;
    for (; x + 64 <= groupsWidth; x += 64) {
        HorizontalStep(rows, x, ~__mmask64{0}, qps);
    }
    if (x < groupsWidth) {
        HorizontalStep(rows, x, FirstBytes(groupsWidth - x), qps);
    }
}

// The same with rows[k] row E - 5 + k.
VIDPOLISH_VBMI void HorizontalEdgesWidest(uint8_t* const (&rows)[10], int width, const int16_t* qps) {
    const ptrdiff_t stride = rows[1] - rows[0];
    bool inOrder = true;
    for (int k = 1; k < 10; ++k) {
        inOrder = inOrder && rows[k] - rows[k - 1] == stride;
    }
    if (inOrder) {
        HorizontalEdgeRow(RowsInOrder{rows[0], stride}, width, qps);
    } else {
        HorizontalEdgeRow(ListedRows{rows}, width, qps);
    }
}

// The quantisers of one macroblock row by 8-column index i; the entries where an edge at column 8 i
// would reach past the plane stay 0 (as made), and the padding keeps every vector load inside.
void FillQuantiserRow(std::vector<int16_t>& qps, const int8_t* qpRow, int shift, int width) {
    for (int i = 0; 8 * i + 4 < width; ++i) {
        qps[static_cast<size_t>(i)] = qpRow[(8 * i) >> shift];
    }
}

// The rows being filtered: a ring of 16 rows of our own, which stays in the caches.
class RowRing {
  public:
    explicit RowRing(int width)
        : stride_((static_cast<size_t>(width) + 63) / 64 * 64), bytes_(kRows * stride_ + 64) {}
    uint8_t* Row(int row) {
        const uintptr_t base = (reinterpret_cast<uintptr_t>(bytes_.data()) + 63) / 64 * 64;
        return reinterpret_cast<uint8_t*>(base) + static_cast<size_t>(row % kRows) * stride_;
    }

  private:
    static constexpr int kRows = 16;
    size_t stride_;
    std::vector<uint8_t> bytes_;
};

// The band walk of the reference (copy four rows, their vertical edges, then the horizontal edge four
// rows up), in a ring of rows: the copy is folded into the vertical pass, each edge row is one call,
// and each row goes to `out` once, when no later edge can change it.
VIDPOLISH_VBMI void DeblockPlaneWidest(const ConstPlane& in, const Plane& out, const int8_t* qp, int qpStride,
                                       int shift, bool vertical, bool horizontal) {
    const int width = in.width;
    std::vector<int16_t> qps(static_cast<size_t>(width / 8 + 24));
    RowRing ring(width);
    int filledRow = -1;
    int written = 0;   // rows [0, written) are in `out`
    int finished = 0;  // no later edge changes rows [0, finished)
    for (int r = 0; r < in.height; r += 4) {
        const int rows = std::min(4, in.height - r);
        // The horizontal edge at r - 4 lies in the same macroblock row as the band at r. Only rows
        // the reference reads are read.
        const bool verticalBand = vertical && rows == 4;
        const bool edgeRow = horizontal && r % 8 == 4 && r >= 12;
        if ((verticalBand || edgeRow) && (r >> shift) != filledRow) {
            filledRow = r >> shift;
            FillQuantiserRow(qps, qp + filledRow * qpStride, shift, width);
        }
        // Rows whose ring places this band takes must be out first; up to four more finished rows go
        // out during the band.
        for (; written < std::min(finished, r - 12); ++written) {
            StreamRow(ring.Row(written), out.Row(written), width);
        }
        FinishedRows going;
        for (; going.count < 4 && written < finished; ++going.count, ++written) {
            going.from[going.count] = ring.Row(written);
            going.to[going.count] = out.Row(written);
        }
        if (verticalBand) {
            // The band's four rows are next to each other in the ring.
            VerticalBandWidest(in.Row(r), in.stride, ring.Row(r), ring.Row(r + 1) - ring.Row(r), width,
                               qps.data(), going);
        } else {
            for (int k = 0; k < going.count; ++k) {
                StreamRow(going.from[k], going.to[k], width);
            }
            for (int k = r; k < r + rows; ++k) {
                std::memcpy(ring.Row(k), in.Row(k), static_cast<size_t>(width));
            }
        }
        if (edgeRow) {
            uint8_t* edgeRows[10];
            for (int k = 0; k < 10; ++k) {
                edgeRows[k] = ring.Row(r - 9 + k);
            }
            HorizontalEdgesWidest(edgeRows, width, qps.data());
        }
        // The next horizontal edge (at the band r' - 4) changes rows from r' - 8 on.
        finished = r + rows;
        const int nextEdgeBand = std::max(r % 8 == 0 ? r + 4 : r + 8, 12);
        if (horizontal && nextEdgeBand < in.height) {
            finished = std::min(finished, nextEdgeBand - 8);
        }
    }
    for (; written < in.height; ++written) {
        StreamRow(ring.Row(written), out.Row(written), width);
    }
    _mm_sfence();  // the streamed lines are in memory before anything else reads the plane
}

// ---- The six-sample smoother over whole planes with 512-bit vectors: each cell row in groups of
// 32 cells, the last group masked to the cells there are, the rest of each row copied on the way ----

// The four 64-byte parts of a group of `cells` cells that lie inside it.
inline void GroupMasks(int cells, __mmask64 (&masks)[4]) {
    for (int k = 0; k < 4; ++k) {
        masks[k] = FirstBytes(std::max(0, 8 * cells - 64 * k));
    }
}

// Byte 8 w + c of a part: byte 8 c + w of the same 64 bytes (an 8 x 8 transpose).
constexpr ByteTable TransposeIndex() {
    ByteTable t{};
    for (int j = 0; j < 64; ++j) {
        t.bytes[j] = static_cast<uint8_t>(8 * (j % 8) + j / 8);
    }
    return t;
}
constexpr ByteTable kTranspose8x8 = TransposeIndex();

// cells[c]: column c of the up to 32 cells from p as 16-bit lanes, lane j for cell j. Each part's
// 8 x 8 bytes transposed, then quarter k of part m (columns 2 k and 2 k + 1 of its cells) moved to
// quarter m of vector k, whose two halves widen into the two columns.
VIDPOLISH_VBMI_INLINE void LoadCellRowMasked(const uint8_t* p, const __mmask64 (&masks)[4],
                                             __m512i (&cells)[8]) {
    const __m512i transpose = LoadTable(kTranspose8x8);
    __m512i v[4];
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        v[k] = _mm512_maskz_permutexvar_epi8(~__mmask64{0}, transpose,
                                             _mm512_maskz_loadu_epi8(masks[k], p + 64 * k));
    }
    TransposeQuarters(v);
    const __m512i zero = _mm512_setzero_si512();
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        cells[2 * k] = _mm512_unpacklo_epi8(v[k], zero);
        cells[2 * k + 1] = _mm512_unpackhi_epi8(v[k], zero);
    }
}

// One output row written as whole aligned 64-byte lines that go past the caches (each output sample
// is written once and not read again here), from consecutive 64-byte chunks of the row; the partial
// lines at the row's two ends are written with byte masks. Chunk k holds columns [4 + 64 (k - 1),
// 4 + 64 k): the first one ends with columns 0..3, the next ones are those of the cell groups.
// Each chunk comes column-major (its eight 8-column parts transposed as 8 x 8 bytes: column j of
// the chunk is its byte kTranspose8x8[j]); the line's index undoes that as it joins two chunks.
struct StreamingRow {
    uint8_t* row;
    int width;
    int misalignment;  // of column 4 from a line boundary
    int column;        // of the next chunk
    __m512i carry;     // the chunk before it
    __m512i index;     // joins the carry's last bytes to the next chunk's first into one line
};

VIDPOLISH_VBMI_INLINE void StartRow(StreamingRow& w, uint8_t* row, int width) {
    w.row = row;
    w.width = width;
    w.misalignment = static_cast<int>((reinterpret_cast<uintptr_t>(row) + 4) % 64);
    w.column = 4 - 64;
    w.carry = _mm512_setzero_si512();
    const __m512i iota =
        _mm512_set_epi8(63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43,
                        42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22,
                        21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    // Line byte j: column j - m of the chunk (m the misalignment) if j >= m, else column 64 + j - m
    // of the carry; both at byte T((j - m) mod 64) of their chunk, T the transpose.
    const __m512i at = _mm512_and_si512(
        _mm512_sub_epi8(iota, _mm512_set1_epi8(static_cast<char>(w.misalignment))), _mm512_set1_epi8(63));
    const __m512i inChunk = _mm512_maskz_permutexvar_epi8(~__mmask64{0}, at, LoadTable(kTranspose8x8));
    w.index = _mm512_mask_add_epi8(inChunk, ~FirstBytes(w.misalignment), inChunk, _mm512_set1_epi8(64));
}

// A chunk of consecutive columns in the column-major order that Put takes (and back: the
// transpose is its own inverse).
VIDPOLISH_VBMI_INLINE __m512i ColumnMajor(__m512i chunk) {
    return _mm512_maskz_permutexvar_epi8(~__mmask64{0}, LoadTable(kTranspose8x8), chunk);
}

// The line of the row from column `start` (on a line boundary), only its part inside the row.
VIDPOLISH_VBMI_INLINE void WriteLine(const StreamingRow& w, int start, __m512i line) {
    if (start >= 0 && start + 64 <= w.width) {
        _mm512_stream_si512(reinterpret_cast<__m512i*>(w.row + start), line);
    } else if (start + 64 > 0 && start < w.width) {
        const __mmask64 inside = FirstBytes(std::min(64, w.width - start)) & ~FirstBytes(std::max(0, -start));
        _mm512_mask_storeu_epi8(w.row + start, inside, line);
    }
}

VIDPOLISH_VBMI_INLINE void Put(StreamingRow& w, __m512i chunk) {
    WriteLine(w, w.column - w.misalignment, _mm512_permutex2var_epi8(w.carry, w.index, chunk));
    w.carry = chunk;
    w.column += 64;
}

// The row's remaining columns from `from`, then the last partial line.
VIDPOLISH_VBMI_INLINE void FinishRow(StreamingRow& w, const uint8_t* from) {
    while (w.column < w.width) {
        Put(w, ColumnMajor(_mm512_maskz_loadu_epi8(FirstBytes(w.width - w.column), from + w.column)));
    }
    if (w.misalignment > 0) {
        WriteLine(w, w.column - w.misalignment,
                  _mm512_permutex2var_epi8(w.carry, w.index, _mm512_setzero_si512()));
    }
}

// Up to 32 cells side by side from column `column` of the eight rows `from`, into the eight
// streaming rows; twiceQp holds twice their quantisers (0 in the lanes past the last cell, which
// keeps them as they are). Past the last cell the chunks take the input's samples as they are.
VIDPOLISH_VBMI void SmoothCellGroupStreamed(const uint8_t* const (&from)[8], int column, int cells,
                                            __m512i twiceQp, StreamingRow (&rows)[8]) {
    __mmask64 masks[4];
    GroupMasks(cells, masks);
    __m512i s[8][8];
#pragma GCC unroll 8
    for (int r = 0; r < 8; ++r) {
        LoadCellRowMasked(from[r] + column, masks, s[r]);
    }
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
        SmoothSixLanesWidest(s[i][1], s[i][2], s[i][3], s[i][4], s[i][5], s[i][6], twiceQp);
        SmoothSixLanesWidest(s[1][i], s[2][i], s[3][i], s[4][i], s[5][i], s[6][i], twiceQp);
    }
    const int width = rows[0].width;
#pragma GCC unroll 8
    for (int r = 0; r < 8; ++r) {
        // Quarter q of v[k]: columns 2 k and 2 k + 1 of cells 8 q .. 8 q + 7; after the quarter
        // transpose v[q] holds those cells' eight columns, column-major, as Put takes them.
        __m512i v[4];
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            v[k] = _mm512_packus_epi16(s[r][2 * k], s[r][2 * k + 1]);
        }
        TransposeQuarters(v);
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            if (cells < 32) {
                const int at = column + 64 * k;
                const __mmask64 rest = ~masks[k] & FirstBytes(std::max(0, width - at));
                v[k] = ColumnMajor(_mm512_mask_loadu_epi8(ColumnMajor(v[k]), rest, from[r] + at));
            }
            Put(rows[r], v[k]);
        }
    }
}

// The cell filter's walk of the reference (cell rows y = 4, 12, ... while y < H - 8, cells x = 4,
// 12, ... while x < W - 8), reading the cells from `in` and writing each output row of a cell row
// once, in aligned lines streamed past the caches.
VIDPOLISH_VBMI void SmoothCellsPlaneWidest(const ConstPlane& in, const Plane& out, const int8_t* qp,
                                           int qpStride, int shift) {
    const int width = in.width;
    const int count = width > 12 ? (width - 12 + 7) / 8 : 0;
    std::vector<int16_t> twice(static_cast<size_t>((count + 31) / 32 * 32), 0);
    int copied = 0;
    for (int y = 4; y < in.height - 8 && count > 0; y += 8) {
        CopyRows(in, out, copied, y - copied, width);
        const int8_t* qpRow = qp + (y >> shift) * qpStride;
        for (int j = 0; j < count; ++j) {
            twice[static_cast<size_t>(j)] = static_cast<int16_t>(2 * qpRow[(4 + 8 * j) >> shift]);
        }
        const uint8_t* from[8];
        StreamingRow rows[8];
        for (int r = 0; r < 8; ++r) {
            from[r] = in.Row(y + r);
            StartRow(rows[r], out.Row(y + r), width);
            // Columns 0..3 end the first chunk.
            Put(rows[r], ColumnMajor(_mm512_maskz_alignr_epi32(0xFFFF, _mm512_maskz_loadu_epi8(0xF, from[r]),
                                                               _mm512_setzero_si512(), 1)));
        }
        for (int j = 0; j < count; j += 32) {
            // The same columns of the next cell row, read well before their turn.
            for (int r = 8; r < 16 && y + r < in.height; ++r) {
                const uint8_t* ahead = in.Row(y + r) + 4 + 8 * j;
                for (int line = 0; line < 256; line += 64) {
                    Prefetch(ahead + line);
                }
            }
            SmoothCellGroupStreamed(from, 4 + 8 * j, std::min(32, count - j),
                                    _mm512_loadu_si512(twice.data() + j), rows);
        }
        for (int r = 0; r < 8; ++r) {
            FinishRow(rows[r], from[r]);
        }
        copied = y + 8;
    }
    _mm_sfence();  // the streamed lines are in memory before anything else reads the plane
    CopyRows(in, out, copied, in.height - copied, width);
}

}  // namespace

bool IsAvailable(DeblockSimd form) {
    if (form == DeblockSimd::Sse2) {
        return true;
    }
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vbmi");
    }();
    return has;
}

DeblockSimd WidestDeblockSimd() {
    return IsAvailable(DeblockSimd::Avx512) ? DeblockSimd::Avx512 : DeblockSimd::Sse2;
}

void UseSimdDeblock(Kernels& kernels, DeblockSimd form) {
    const bool widest = form == DeblockSimd::Avx512 && IsAvailable(form);
    kernels.verticalEdges = VerticalEdges;
    kernels.horizontalEdge = HorizontalEdge;
    kernels.smoothCells = SmoothCellsSse2;  // the 512-bit form walks whole planes instead
    kernels.deblockPlane = widest ? DeblockPlaneWidest : nullptr;
    kernels.smoothCellsPlane = widest ? SmoothCellsPlaneWidest : nullptr;
}

}  // namespace Vidpolish
