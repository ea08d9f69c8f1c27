// The vector forms of the plane rotation. A quarter turn is a transpose with one axis reversed: the
// output is made in blocks of 16 rows by 64 columns, each from 16 bytes of 64 source rows turned in
// registers, so every block writes 16 whole 64-byte output lines. Bands of 64 source rows are walked
// one at a time, so each source line is read from memory once and used by four blocks in a row while
// it is still in the first-level cache. Large outputs are streamed past the caches: without that,
// every output line is read from memory before it is written, which doubles the traffic.
#include "codecs/vidpolish/SimdRotation.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "codecs/vidpolish/Sse2Lanes.h"

namespace Vidpolish {
namespace {

using namespace Sse2Lanes;

bool IsLineAligned(const void* p) {
    return (reinterpret_cast<uintptr_t>(p) & 63) == 0;
}

// One plane turned a quarter (type 1 clockwise, type 4 counter-clockwise): where output pixels come from.
struct QuarterTurn {
    const ConstPlane& in;
    const Plane& out;
    int type;

    // The source row that output column x is made of.
    const uint8_t* SourceRow(int x) const { return type == 1 ? in.Row(in.height - 1 - x) : in.Row(x); }
    // The first of the 16 source columns that output rows [y, y + 16) are made of.
    int SourceColumn(int y) const { return type == 1 ? y : in.width - 16 - y; }
    // Which of the output rows [y, y + 16) row j of a transposed block belongs to.
    int StripRow(int j) const { return type == 1 ? j : 15 - j; }
};

// Where the 16 output rows of one strip go: the output itself, or a buffer copied out afterwards.
struct StripTarget {
    uint8_t* base;  // output row y of the strip, column 0
    ptrdiff_t stride;
    bool stream;  // whole aligned lines bypass the caches

    uint8_t* Row(int r) const { return base + r * stride; }
};

// Output pixels of the strip's columns [x0, x1), one by one.
void TurnPixels(const QuarterTurn& turn, int x0, int x1, int y, int rows, const StripTarget& to) {
    for (int r = 0; r < rows; ++r) {
        uint8_t* row = to.Row(r);
        for (int x = x0; x < x1; ++x) {
            row[x] = turn.type == 1 ? turn.in.Row(turn.in.height - 1 - x)[y + r]
                                    : turn.in.Row(x)[turn.in.width - 1 - y - r];
        }
    }
}

// A block's 16 or 64 source rows: row i starts at first + i * step, the block's first column there.
// Its 16 output rows: transposed row j goes to first + j * step.
struct BlockRows {
    const uint8_t* sourceFirst;
    ptrdiff_t sourceStep;
    uint8_t* outputFirst;
    ptrdiff_t outputStep;
};

BlockRows RowsOf(const QuarterTurn& turn, int x, int y, const StripTarget& to) {
    const ptrdiff_t sourceStep = turn.type == 1 ? -turn.in.stride : turn.in.stride;
    const ptrdiff_t outputStep = turn.type == 1 ? to.stride : -to.stride;
    return {turn.SourceRow(x) + turn.SourceColumn(y), sourceStep, to.Row(turn.StripRow(0)) + x, outputStep};
}

// ---- SSE2: 16 x 16 byte blocks ----

// Four rounds of interleaving row i with row i + 8 transpose a 16 x 16 byte block.
inline __attribute__((always_inline)) void InterleaveRound(const __m128i (&from)[16], __m128i (&to)[16]) {
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
        to[2 * i] = _mm_unpacklo_epi8(from[i], from[i + 8]);
        to[2 * i + 1] = _mm_unpackhi_epi8(from[i], from[i + 8]);
    }
}

inline __attribute__((always_inline)) void LoadTransposed16(const uint8_t* first, ptrdiff_t step,
                                                            __m128i (&rows)[16]) {
    __m128i other[16];
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i) {
        other[i] = Load16(first + i * step);
    }
    InterleaveRound(other, rows);
    InterleaveRound(rows, other);
    InterleaveRound(other, rows);
    InterleaveRound(rows, other);
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i) {
        rows[i] = other[i];
    }
}

// The 16 x 16 output block at column x of the strip at row y.
void TurnBlock16(const QuarterTurn& turn, int x, int y, const StripTarget& to) {
    const BlockRows b = RowsOf(turn, x, y, to);
    __m128i rows[16];
    LoadTransposed16(b.sourceFirst, b.sourceStep, rows);
#pragma GCC unroll 16
    for (int j = 0; j < 16; ++j) {
        Store16(b.outputFirst + j * b.outputStep, rows[j]);
    }
}

// The 16 x 64 output block at column x of the strip at row y: four 16 x 16 blocks side by side,
// gathered first so each output line is then written whole.
void TurnBlock64Sse2(const QuarterTurn& turn, int x, int y, const StripTarget& to) {
    const BlockRows b = RowsOf(turn, x, y, to);
    alignas(64) __m128i lines[16][4];
    for (int q = 0; q < 4; ++q) {
        __m128i rows[16];
        LoadTransposed16(b.sourceFirst + 16 * q * b.sourceStep, b.sourceStep, rows);
#pragma GCC unroll 16
        for (int j = 0; j < 16; ++j) {
            lines[j][q] = rows[j];
        }
    }
    for (int j = 0; j < 16; ++j) {
        uint8_t* line = b.outputFirst + j * b.outputStep;
        if (to.stream && IsLineAligned(line)) {
            for (int q = 0; q < 4; ++q) {
                _mm_stream_si128(reinterpret_cast<__m128i*>(line) + q, lines[j][q]);
            }
        } else {
            for (int q = 0; q < 4; ++q) {
                Store16(line + 16 * q, lines[j][q]);
            }
        }
    }
}

// ---- AVX-512: four 16 x 16 blocks in the four lanes of 16 registers ----

#define VIDPOLISH_AVX512 __attribute__((target("avx512f,avx512bw")))

VIDPOLISH_AVX512 inline __attribute__((always_inline)) void InterleaveRound512(const __m512i (&from)[16],
                                                                               __m512i (&to)[16]) {
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
        to[2 * i] = _mm512_unpacklo_epi8(from[i], from[i + 8]);
        to[2 * i + 1] = _mm512_unpackhi_epi8(from[i], from[i + 8]);
    }
}

VIDPOLISH_AVX512 void TurnBlock64Avx512(const QuarterTurn& turn, int x, int y, const StripTarget& to) {
    const BlockRows b = RowsOf(turn, x, y, to);
    const ptrdiff_t quarter = 16 * b.sourceStep;
    __m512i rows[16], other[16];
    // Lane q of register i: source row 16 q + i. The masked broadcasts blend on either vector port,
    // which leaves the shuffle port to the transpose.
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i) {
        const uint8_t* p = b.sourceFirst + i * b.sourceStep;
        __m512i r = _mm512_castsi128_si512(Load16(p));
        r = _mm512_mask_broadcast_i32x4(r, 0x00F0, Load16(p + quarter));
        r = _mm512_mask_broadcast_i32x4(r, 0x0F00, Load16(p + 2 * quarter));
        rows[i] = _mm512_mask_broadcast_i32x4(r, 0xF000, Load16(p + 3 * quarter));
    }
    InterleaveRound512(rows, other);
    InterleaveRound512(other, rows);
    InterleaveRound512(rows, other);
    InterleaveRound512(other, rows);
#pragma GCC unroll 16
    for (int j = 0; j < 16; ++j) {
        uint8_t* line = b.outputFirst + j * b.outputStep;
        if (to.stream && IsLineAligned(line)) {
            _mm512_stream_si512(reinterpret_cast<__m512i*>(line), rows[j]);
        } else {
            _mm512_storeu_si512(line, rows[j]);
        }
    }
}

using Block64Function = void (*)(const QuarterTurn& turn, int x, int y, const StripTarget& to);

// The columns of a strip that whole 64-column blocks leave: 16 x 16 blocks, then pixel by pixel.
void TurnStripTail(const QuarterTurn& turn, int from, int y, const StripTarget& to) {
    const int cols16 = turn.out.width - turn.out.width % 16;
    for (int x = from; x < cols16; x += 16) {
        TurnBlock16(turn, x, y, to);
    }
    TurnPixels(turn, cols16, turn.out.width, y, 16, to);
}

// `count` bytes copied out, the whole aligned lines among them streamed past the caches.
void StreamBytes(const uint8_t* from, uint8_t* to, size_t count) {
    const size_t head = std::min(count, (64 - (reinterpret_cast<uintptr_t>(to) & 63)) & 63);
    std::memcpy(to, from, head);
    size_t i = head;
    for (; i + 64 <= count; i += 64) {
        const __m128i* line = reinterpret_cast<const __m128i*>(from + i);
        const __m128i a = _mm_loadu_si128(line), b = _mm_loadu_si128(line + 1);
        const __m128i c = _mm_loadu_si128(line + 2), d = _mm_loadu_si128(line + 3);
        __m128i* target = reinterpret_cast<__m128i*>(to + i);
        _mm_stream_si128(target, a);
        _mm_stream_si128(target + 1, b);
        _mm_stream_si128(target + 2, c);
        _mm_stream_si128(target + 3, d);
    }
    std::memcpy(to + i, from + i, count - i);
}

// Output planes of at least this size are streamed: the reader of so large a plane finds most of it
// gone from the caches anyway, and a streamed line is written without being read first. Smaller
// planes are stored, so a reader finds them cached. (The chroma planes of a full-HD frame, 510 KB
// each, are streamed.)
constexpr size_t kStreamingBytes = 256 * 1024;
// The widest output that a strip buffer (16 rows) holds.
constexpr int kStripBufferWidth = 1024;

// Bands of 64 output columns (64 source rows) walked from top to bottom: the band's source lines
// are read whole across four blocks, and each block writes 16 whole output lines. Where streamed
// output rows do not start on a line boundary (the 544-byte rows of a turned full-HD chroma plane:
// every other one starts half-way into a line), each strip of 16 rows is made in a buffer and
// streamed out in address order instead, so no line is written in two halves far apart in time.
void QuarterTurnPlane(const ConstPlane& in, const Plane& out, int type, Block64Function block64) {
    const QuarterTurn turn{in, out, type};
    const int cols64 = out.width - out.width % 64;
    const int rows16 = out.height - out.height % 16;
    const bool stream = static_cast<size_t>(out.stride) * static_cast<size_t>(out.height) >= kStreamingBytes;
    const bool linesFollowRows = IsLineAligned(out.data) && out.stride % 64 == 0;
    if (stream && !linesFollowRows && out.width <= kStripBufferWidth) {
        alignas(64) uint8_t buffer[16 * kStripBufferWidth];
        const StripTarget strip{buffer, out.width, false};
        for (int y = 0; y < rows16; y += 16) {
            for (int x = 0; x < cols64; x += 64) {
                block64(turn, x, y, strip);
            }
            TurnStripTail(turn, cols64, y, strip);
            if (out.stride == out.width) {
                StreamBytes(buffer, out.Row(y), size_t{16} * static_cast<size_t>(out.width));
            } else {
                for (int r = 0; r < 16; ++r) {
                    StreamBytes(strip.Row(r), out.Row(y + r), static_cast<size_t>(out.width));
                }
            }
        }
    } else {
        for (int x = 0; x < cols64; x += 64) {
            for (int y = 0; y < rows16; y += 16) {
                block64(turn, x, y, StripTarget{out.Row(y), out.stride, stream});
            }
        }
        for (int y = 0; y < rows16; y += 16) {
            TurnStripTail(turn, cols64, y, StripTarget{out.Row(y), out.stride, false});
        }
    }
    if (stream) {
        _mm_sfence();  // streamed lines are seen before anything the caller writes next
    }
    TurnPixels(turn, 0, out.width, rows16, out.height - rows16,
               StripTarget{out.Row(rows16), out.stride, false});
}

// ---- Half turn: each row reversed ----

__m128i Reverse16(__m128i x) {
    x = _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
    x = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0x1B), 0x1B);
    return _mm_shuffle_epi32(x, 0x4E);
}

void HalfTurnPlane(const ConstPlane& in, const Plane& out) {
    const int cols16 = out.width - out.width % 16;
    for (int y = 0; y < out.height; ++y) {
        const uint8_t* from = in.Row(in.height - 1 - y) + in.width;
        uint8_t* to = out.Row(y);
        int x = 0;
        for (; x < cols16; x += 16) {
            Store16(to + x, Reverse16(Load16(from - 16 - x)));
        }
        for (; x < out.width; ++x) {
            to[x] = from[-1 - x];
        }
    }
}

void RotatePlaneSse2(const ConstPlane& in, const Plane& out, int type) {
    if (type == 2) {
        HalfTurnPlane(in, out);
    } else {
        QuarterTurnPlane(in, out, type, TurnBlock64Sse2);
    }
}

void RotatePlaneAvx512(const ConstPlane& in, const Plane& out, int type) {
    if (type == 2) {
        HalfTurnPlane(in, out);
    } else {
        QuarterTurnPlane(in, out, type, TurnBlock64Avx512);
    }
}

bool HasAvx512() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    }();
    return has;
}

}  // namespace

std::vector<RotatePlaneForm> RotatePlaneForms() {
    return {{"sse2", RotatePlaneSse2, true}, {"avx512", RotatePlaneAvx512, HasAvx512()}};
}

void SimdRotatePlane(const ConstPlane& in, const Plane& out, int type) {
    static const RotatePlaneFunction best = HasAvx512() ? RotatePlaneAvx512 : RotatePlaneSse2;
    best(in, out, type);
}

}  // namespace Vidpolish
