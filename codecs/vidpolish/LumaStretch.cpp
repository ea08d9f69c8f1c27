// The fixed luma stretch curve: darker shadows, brighter highlights, mid-grey kept.
#include <immintrin.h>

#include <cstring>
#include <mutex>

#include "codecs/vidpolish/Filters.h"

namespace Vidpolish {
namespace {

constexpr uint8_t kStretch[256] = {
    0,   0,   1,   1,   2,   2,   3,   4,   4,   5,   6,   6,   7,   8,   8,   9,    // 0-15
    10,  10,  11,  12,  12,  13,  14,  14,  15,  16,  17,  18,  19,  20,  21,  22,   // 16-31
    23,  24,  25,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,  37,  39,  40,   // 32-47
    41,  42,  43,  44,  45,  46,  47,  48,  49,  51,  52,  53,  54,  55,  56,  57,   // 48-63
    58,  59,  60,  61,  63,  64,  65,  66,  67,  68,  69,  70,  71,  72,  73,  75,   // 64-79
    76,  77,  78,  79,  80,  81,  82,  83,  84,  85,  87,  88,  89,  90,  91,  92,   // 80-95
    93,  94,  95,  96,  97,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109,  // 96-111
    111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 123, 124, 125, 126, 127,  // 112-127
    128, 129, 130, 131, 132, 133, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144,  // 128-143
    145, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 159, 160, 161, 162,  // 144-159
    163, 164, 165, 166, 167, 168, 169, 171, 172, 173, 174, 175, 176, 177, 178, 179,  // 160-175
    180, 181, 183, 184, 185, 186, 187, 188, 189, 190, 191, 192, 193, 195, 196, 197,  // 176-191
    198, 199, 200, 201, 202, 203, 204, 205, 207, 208, 209, 210, 211, 212, 213, 214,  // 192-207
    215, 216, 217, 219, 220, 221, 222, 223, 224, 225, 226, 227, 228, 229, 231, 232,  // 208-223
    233, 234, 235, 236, 237, 238, 239, 240, 241, 241, 242, 243, 243, 244, 245, 245,  // 224-239
    246, 247, 247, 248, 249, 249, 250, 251, 251, 252, 253, 253, 254, 254, 255, 255,  // 240-255
};

// The curve for two samples at once, indexed by the 16-bit word they make in memory: half the
// lookups of the byte table, from a 128 KB table that stays in the second-level cache.
const uint16_t* PairTable() {
    static uint16_t pairs[65536];
    static std::once_flag built;
    std::call_once(built, [] {
        for (int word = 0; word < 65536; ++word) {
            pairs[word] = static_cast<uint16_t>(kStretch[word & 0xFF] | (kStretch[word >> 8] << 8));
        }
    });
    return pairs;
}

void StretchRow(const uint8_t* src, uint8_t* dst, int width) {
    const uint16_t* pairs = PairTable();
    int i = 0;
    for (; i + 8 <= width; i += 8) {
        if (i % 64 == 0) {
            __builtin_prefetch(src + i + 1024);  // the hardware alone leaves the loads waiting
        }
        uint16_t in[4];
        std::memcpy(in, src + i, 8);
        const uint16_t out[4] = {pairs[in[0]], pairs[in[1]], pairs[in[2]], pairs[in[3]]};
        std::memcpy(dst + i, out, 8);
    }
    for (; i < width; ++i) {
        dst[i] = kStretch[src[i]];
    }
}

// The whole curve in four 64-byte registers: two two-register byte permutes look up the lower and
// the upper half of the table from the low seven bits, and the top bit picks between them. 64
// samples in a handful of instructions; only on processors with the byte-permute extension.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void StretchRowByteShuffle(const uint8_t* src,
                                                                                   uint8_t* dst, int width) {
    const __m512i lower0 = _mm512_loadu_si512(kStretch);
    const __m512i lower1 = _mm512_loadu_si512(kStretch + 64);
    const __m512i upper0 = _mm512_loadu_si512(kStretch + 128);
    const __m512i upper1 = _mm512_loadu_si512(kStretch + 192);
    int i = 0;
    for (; i + 64 <= width; i += 64) {
        const __m512i x = _mm512_loadu_si512(src + i);
        const __m512i lower = _mm512_permutex2var_epi8(lower0, x, lower1);
        const __m512i upper = _mm512_permutex2var_epi8(upper0, x, upper1);
        _mm512_storeu_si512(dst + i, _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), lower, upper));
    }
    for (; i < width; ++i) {
        dst[i] = kStretch[src[i]];
    }
}

bool HasByteShuffle() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi");
}

// The fastest form this processor runs, chosen once.
StretchRowFunction BestStretchRow() {
    static const StretchRowFunction best = HasByteShuffle() ? StretchRowByteShuffle : StretchRow;
    return best;
}

}  // namespace

std::vector<StretchRowForm> StretchRowForms() {
    return {{"pair table", StretchRow, true}, {"byte shuffle", StretchRowByteShuffle, HasByteShuffle()}};
}

const uint8_t* LumaStretchTable() {
    return kStretch;
}

int LumaStretch(const uint8_t* src, uint8_t* dst, int width, int height, int stride) {
    if (src == nullptr || width <= 0 || height <= 0 || stride < width) {
        return -1;
    }
    if (dst == nullptr) {
        dst = const_cast<uint8_t*>(src);  // in place, as the caller asked
    }
    const StretchRowFunction stretchRow = BestStretchRow();
    for (int r = 0; r < height; ++r) {
        const ptrdiff_t at = static_cast<ptrdiff_t>(r) * stride;
        stretchRow(src + at, dst + at, width);
    }
    return 0;
}

}  // namespace Vidpolish
