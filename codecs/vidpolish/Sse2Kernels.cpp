// The SSE2 form of the kernels: the same arithmetic as the reference, several samples per
// instruction; widths that are not a multiple of the vector width finish in the reference form.
#include <immintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "codecs/vidpolish/Kernels.h"
#include "codecs/vidpolish/SimdDeblock.h"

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

// ---- Rotation: 16 x 16 blocks transposed in registers, the borders pixel by pixel ----

// Four rounds of interleaving row i with row i + 8 transpose a 16 x 16 byte block.
inline __attribute__((always_inline)) void InterleaveRound(const __m128i (&from)[16], __m128i (&to)[16]) {
    for (int i = 0; i < 8; ++i) {
        to[2 * i] = _mm_unpacklo_epi8(from[i], from[i + 8]);
        to[2 * i + 1] = _mm_unpackhi_epi8(from[i], from[i + 8]);
    }
}

void Transpose16(__m128i (&rows)[16]) {
    __m128i other[16];
    InterleaveRound(rows, other);
    InterleaveRound(other, rows);
    InterleaveRound(rows, other);
    InterleaveRound(other, rows);
}

__m128i Reverse16(__m128i x) {
    x = _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
    x = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0x1B), 0x1B);
    return _mm_shuffle_epi32(x, 0x4E);
}

// Output pixels of rows [y0, y1) and columns [x0, x1) fetched one by one from their source.
void RotateRegion(const ConstPlane& in, const Plane& out, int type, int x0, int x1, int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
        uint8_t* row = out.Row(y);
        for (int x = x0; x < x1; ++x) {
            switch (type) {
                case 1:
                    row[x] = in.Row(in.height - 1 - x)[y];
                    break;
                case 4:
                    row[x] = in.Row(x)[in.width - 1 - y];
                    break;
                default:
                    row[x] = in.Row(in.height - 1 - y)[in.width - 1 - x];
                    break;
            }
        }
    }
}

void RotateQuarterBlock(const ConstPlane& in, const Plane& out, int type, int x0, int y0) {
    __m128i rows[16];
    for (int i = 0; i < 16; ++i) {
        rows[i] = type == 1 ? Load16(in.Row(in.height - 1 - x0 - i) + y0)
                            : Load16(in.Row(x0 + i) + in.width - 16 - y0);
    }
    Transpose16(rows);
    for (int j = 0; j < 16; ++j) {
        Store16(out.Row(y0 + (type == 1 ? j : 15 - j)) + x0, rows[j]);
    }
}

constexpr int kRotationStripRows = 64;
constexpr int kRotationPrefetchSteps = 2;

// The source lines that output columns [x0, x0 + 16) of strip rows [y0, y1) will read: sixteen rows
// far apart, which the hardware does not fetch ahead by itself.
void PrefetchRotationSource(const ConstPlane& in, int type, int x0, int y0, int y1) {
    if (x0 + 16 > in.height) {
        return;
    }
    for (int i = 0; i < 16; ++i) {
        const uint8_t* row = type == 1 ? in.Row(in.height - 1 - x0 - i) + y0 : in.Row(x0 + i) + in.width - y1;
        Prefetch(row);
        Prefetch(row + (y1 - y0) - 1);
    }
}

void RotatePlane(const ConstPlane& in, const Plane& out, int type) {
    const int blockCols = out.width - out.width % 16;
    const int blockRows = type == 2 ? out.height : out.height - out.height % 16;
    if (type == 2) {
        for (int y = 0; y < blockRows; ++y) {
            for (int x0 = 0; x0 < blockCols; x0 += 16) {
                Store16(out.Row(y) + x0, Reverse16(Load16(in.Row(in.height - 1 - y) + in.width - 16 - x0)));
            }
        }
    } else {
        // Strips of output rows (source columns) a cache line wide: each step reads whole source
        // lines of sixteen rows, and the strip's output rows fill up line by line, few enough of them
        // to stay in the first-level cache meanwhile.
        for (int strip = 0; strip < blockRows; strip += kRotationStripRows) {
            const int stripEnd = std::min(blockRows, strip + kRotationStripRows);
            for (int x0 = 0; x0 < blockCols; x0 += 16) {
                PrefetchRotationSource(in, type, x0 + kRotationPrefetchSteps * 16, strip, stripEnd);
                if (x0 % 64 == 0 && x0 + 64 < out.width) {
                    for (int y = strip; y < stripEnd; ++y) {
                        __builtin_prefetch(out.Row(y) + x0 + 64, 1);
                    }
                }
                for (int y0 = strip; y0 < stripEnd; y0 += 16) {
                    RotateQuarterBlock(in, out, type, x0, y0);
                }
            }
        }
    }
    RotateRegion(in, out, type, blockCols, out.width, 0, blockRows);
    RotateRegion(in, out, type, 0, out.width, blockRows, out.height);
}


// ---- Deringing: extremes, classes and each row's smoothing in vectors; samples right of one just
// changed are redone one by one ----

int HorizontalMax(__m128i x) {
    x = _mm_max_epu8(x, _mm_srli_si128(x, 4));
    x = _mm_max_epu8(x, _mm_srli_si128(x, 2));
    x = _mm_max_epu8(x, _mm_srli_si128(x, 1));
    return _mm_cvtsi128_si32(x) & 0xFF;
}
int HorizontalMin(__m128i x) {
    x = _mm_min_epu8(x, _mm_srli_si128(x, 4));
    x = _mm_min_epu8(x, _mm_srli_si128(x, 2));
    x = _mm_min_epu8(x, _mm_srli_si128(x, 1));
    return _mm_cvtsi128_si32(x) & 0xFF;
}

// Samples 0..7, 1..8 and 2..9 of a window row, in the low eight bytes. The interior eight are read
// as one word and the two ring samples on their own: block rows are written eight bytes at a time,
// and a read that straddles such a write would wait for it to reach the cache.
struct DeringRow {
    __m128i left;
    __m128i centre;
    __m128i right;
};

DeringRow LoadDeringRow(const uint8_t* row) {
    uint64_t centre;
    std::memcpy(&centre, row + 1, 8);
    const uint64_t left = (centre << 8) | row[0];
    const uint64_t right = (centre >> 8) | (uint64_t{row[9]} << 56);
    return {_mm_cvtsi64_si128(static_cast<long long>(left)), _mm_cvtsi64_si128(static_cast<long long>(centre)),
            _mm_cvtsi64_si128(static_cast<long long>(right))};
}

// Per byte lane c: window samples c, c + 1 and c + 2 of the row all above the threshold (`ones`)
// or none of them (`zeros`).
void ClassifyDeringRow(const DeringRow& row, __m128i threshold, __m128i& ones, __m128i& zeros) {
    const __m128i bias = _mm_set1_epi8(-128);
    const __m128i l = _mm_cmpgt_epi8(_mm_xor_si128(row.left, bias), threshold);
    const __m128i c = _mm_cmpgt_epi8(_mm_xor_si128(row.centre, bias), threshold);
    const __m128i r = _mm_cmpgt_epi8(_mm_xor_si128(row.right, bias), threshold);
    ones = _mm_and_si128(_mm_and_si128(l, c), r);
    zeros = _mm_andnot_si128(_mm_or_si128(_mm_or_si128(l, c), r), _mm_set1_epi8(-1));
}

void DeringBlock(uint8_t* window, ptrdiff_t stride, int clampRange) {
    DeringRow rows[10];
    for (int r = 0; r < 10; ++r) {
        rows[r] = LoadDeringRow(window + r * stride);
    }
    __m128i high = kZero;
    __m128i low = _mm_set1_epi8(-1);
    const __m128i upperHalf = _mm_slli_si128(_mm_set1_epi8(-1), 8);
    for (int r = 1; r <= 8; ++r) {
        high = _mm_max_epu8(high, rows[r].centre);
        low = _mm_min_epu8(low, _mm_or_si128(rows[r].centre, upperHalf));
    }
    const int max = HorizontalMax(high);
    const int min = HorizontalMin(low);
    if (max - min < 20) {
        return;
    }
    const int threshold = (max + min + 1) >> 1;
    const __m128i t = _mm_set1_epi8(static_cast<char>(threshold ^ 0x80));
    __m128i ones[10], zeros[10];
    for (int r = 0; r < 10; ++r) {
        ClassifyDeringRow(rows[r], t, ones[r], zeros[r]);
    }
    const __m128i range = _mm_set1_epi16(static_cast<int16_t>(clampRange));
    const __m128i firstLane = _mm_cvtsi32_si128(0xFFFF);
    const __m128i firstByte = _mm_cvtsi32_si128(0xFF);
    const __m128i lastByte = _mm_slli_epi64(firstByte, 56);
    DeringRow up = rows[0];  // the row above as it stands now
    for (int r = 1; r <= 8; ++r) {
        const __m128i uniformBytes =
            _mm_or_si128(_mm_and_si128(_mm_and_si128(ones[r - 1], ones[r]), ones[r + 1]),
                         _mm_and_si128(_mm_and_si128(zeros[r - 1], zeros[r]), zeros[r + 1]));
        const int uniformBits = _mm_movemask_epi8(uniformBytes) & 0xFF;
        if (uniformBits == 0) {
            up = rows[r];
            continue;
        }
        // Lanes 0..7 are samples 1..8 of row r. The row above is final; the row below and this row
        // are as loaded, except each sample's left neighbour, which this row may just have smoothed.
        const DeringRow& row = rows[r];
        const DeringRow& down = rows[r + 1];
        const __m128i uniform = _mm_unpacklo_epi8(uniformBytes, uniformBytes);
        const __m128i centre = _mm_unpacklo_epi8(row.centre, kZero);
        const __m128i oldLeft = _mm_unpacklo_epi8(row.left, kZero);
        const __m128i corners =
            _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(up.left, kZero), _mm_unpacklo_epi8(up.right, kZero)),
                          _mm_add_epi16(_mm_unpacklo_epi8(down.left, kZero), _mm_unpacklo_epi8(down.right, kZero)));
        const __m128i edges = _mm_add_epi16(
            _mm_add_epi16(_mm_unpacklo_epi8(up.centre, kZero), _mm_unpacklo_epi8(down.centre, kZero)),
            _mm_unpacklo_epi8(row.right, kZero));
        const __m128i base = _mm_add_epi16(_mm_add_epi16(corners, _mm_slli_epi16(edges, 1)),
                                           _mm_add_epi16(_mm_slli_epi16(centre, 2), _mm_set1_epi16(8)));
        const __m128i lowest = _mm_sub_epi16(centre, range);
        const __m128i highest = _mm_add_epi16(centre, range);
        auto smooth = [&](__m128i left) {
            const __m128i value = _mm_srai_epi16(_mm_add_epi16(base, _mm_slli_epi16(left, 1)), 4);
            return Select(uniform, _mm_min_epi16(_mm_max_epi16(value, lowest), highest), centre);
        };
        __m128i result = smooth(oldLeft);
        if ((uniformBits & (uniformBits << 1)) != 0) {
            // Some smoothed sample has a smoothed left neighbour. Each pass takes the neighbours'
            // new values; lane k is right after k passes, and a pass that changes nothing has
            // reached the in-order result.
            for (int pass = 1; pass < 8; ++pass) {
                const __m128i left = _mm_or_si128(_mm_slli_si128(result, 2), _mm_and_si128(oldLeft, firstLane));
                const __m128i next = smooth(left);
                if (_mm_movemask_epi8(_mm_cmpeq_epi16(next, result)) == 0xFFFF) {
                    break;
                }
                result = next;
            }
        }
        const __m128i bytes = _mm_packus_epi16(result, kZero);
        Store8(window + r * stride + 1, bytes);
        up = {_mm_or_si128(_mm_slli_epi64(bytes, 8), _mm_and_si128(row.left, firstByte)), bytes,
              _mm_or_si128(_mm_srli_epi64(bytes, 8), _mm_and_si128(row.right, lastByte))};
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
    static const Kernels kernels = [] {
        Kernels k{AdjustLum, HueSatRow, RotatePlane, nullptr, nullptr, nullptr, DeringBlock, LineFilterRow, AverageRow};
        UseSimdDeblock(k, WidestDeblockSimd());
        return k;
    }();
    return kernels;
}

}  // namespace Vidpolish
