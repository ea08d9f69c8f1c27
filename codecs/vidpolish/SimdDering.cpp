// The vector forms of the ringing filter, each giving the reference's bytes.
//
// SSE2, block by block: a block's rows stay in registers; a row is smoothed in one step and then
// again while a smoothed sample's left neighbour changed it.
//
// AVX-512, plane by plane: a block depends on its left, upper-left, upper and upper-right neighbours,
// so all blocks with the same bx + 2 * by can run at once. The plane is held transposed, one 16-bit
// lane per block row (lane l takes block rows l, l + 32, ... in turn), so that one vector holds the
// same window sample of 32 blocks of a wavefront and every sample of a block is one step, taken in
// the reference's order. Lane l stores its rows shifted 16 * l columns to the right: the wavefront's
// blocks then sit at the same column in every lane.
#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "codecs/vidpolish/SimdDering.h"
#include "codecs/vidpolish/Sse2Lanes.h"

namespace Vidpolish {
namespace {

using namespace Sse2Lanes;

const __m128i kZero = _mm_setzero_si128();

int ClampRangeOf(int quantiser) {
    // Quantisers below -2 would give a negative range: they change nothing instead.
    return std::max(0, quantiser / 2 + 1);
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

void DeringBlockSse2Form(uint8_t* window, ptrdiff_t stride, int clampRange) {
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

// ---- AVX-512: the wavefront ----

#define VIDPOLISH_WAVE __attribute__((target("avx512f,avx512bw,avx512vbmi")))
#define VIDPOLISH_WAVE_INLINE __attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) inline
#define VIDPOLISH_WAVE_LAMBDA __attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline))

bool HasWavefrontVectors() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vbmi");
    }();
    return has;
}

constexpr int kLanes = 32;  // block rows side by side, one 16-bit lane each
constexpr int kPitch = 64;  // words from one cell (row, column) to the next: 33 lanes, padded to a line pair
constexpr int kRing = 128;  // columns held at once
constexpr int kChunk = 64;  // columns moved between the plane and the lanes at once
// Words from one row of the cells to the next: a line more than the ring, so that the eight rows of a
// column fall in different cache sets.
constexpr int kRowWords = kRing * kPitch + 32;

// Blocks along one side of a plane: windows at 8, 16, ... that end inside it, as the reference walks.
int BlockCount(int size) {
    return size >= 18 ? (size - 18) / 8 + 1 : 0;
}

// The pipeline: lane l (0..31) works through block rows l, l + 32, l + 64, ... one after another,
// one round of P = roundWidth columns each (the block row's columns and a gap of at least two
// blocks). Lane l holds row r of block row g = l + 32 m, plane row 8 (g + 1) + r, in row r: the
// sample of plane column x at column u = 16 l + m P + x. Wavefront k then holds, in every lane, the
// block whose window starts at u = 8 (k + 1): block k - 2 l - m P / 8 of round m, whose neighbours
// left, above and above-right (the lane before, 2 fronts ahead, or a round before) are done. When a
// lane finishes one block row it goes on with its next, so no lane idles between them. Lane 32 holds
// rows 0 and 1 of block row 32 (m + 1), the window rows 8 and 9 of lane 31, which lane 0 reads again
// from the plane a round later. Of the block rows from blockRows on only rows 0 and 1 of block row
// blockRows are held: the last block row's window rows 8 and 9. Column u lives in cell u mod kRing.
struct Pipeline {
    uint8_t* data;
    ptrdiff_t stride;
    int blockRows;
    int blockColumns;
    int roundWidth;
    uint16_t* cells;  // 8 rows of kRowWords

    uint16_t* Cell(int r, int u) const { return cells + r * kRowWords + (u & (kRing - 1)) * kPitch; }
    uint8_t* PlaneRow(int g, int r) const { return data + (8 * (g + 1) + r) * stride; }
    // Rows of block row g the pipeline holds.
    int RowsOf(int g) const { return g < blockRows ? 8 : g == blockRows ? 2 : 0; }
    // Plane columns the windows read, and those the blocks may change.
    int FirstColumn() const { return 8; }
    int LastColumn() const { return 8 * blockColumns + 9; }
    int FirstChanged() const { return 9; }
    int LastChanged() const { return 8 * blockColumns + 8; }
};

// A round takes at least this many columns: lane 0 needs lane 31's window row 8 of the round before
// (through the plane: moved out, then in again) two chunks before it moves the same samples in.
constexpr int kShortestRound = 768;

// Bit j set where from <= x0 + j <= to.
uint64_t ColumnMask(int x0, int from, int to) {
    const int first = std::max(0, from - x0);
    const int last = std::min(kChunk - 1, to - x0);
    if (first > last) {
        return 0;
    }
    return (~uint64_t{0} >> (kChunk - 1 - last)) & (~uint64_t{0} << first);
}

// The part of a lane's chunk in one block row: chunk column j is sample j of `start`'s rows.
struct Piece {
    uint8_t* start;     // row 0
    uint64_t columns;   // the chunk columns in plane columns from..to
    int rows;           // rows held: 0, 2 or 8
};

// Where each lane's chunk starts: the round of its first column and that column's plane column x0
// (x0 - roundWidth in the round after). Kept from chunk to chunk, not divided out each time.
struct ChunkCursor {
    int round[kLanes + 1];
    int x0[kLanes + 1];

    explicit ChunkCursor(int roundWidth) {
        for (int lane = 0; lane <= kLanes; ++lane) {
            round[lane] = lane == 0 ? 0 : -1;  // chunk 0 of lane l starts at u = 0, column -16 l
            x0[lane] = lane == 0 ? 0 : roundWidth - 16 * lane;
        }
    }
    void Advance(int roundWidth) {
        for (int lane = 0; lane <= kLanes; ++lane) {
            x0[lane] += kChunk;
            if (x0[lane] >= roundWidth) {
                x0[lane] -= roundWidth;
                ++round[lane];
            }
        }
    }
};

// A lane's chunk lies in at most two block rows: the end of one round and the start of the next.
// Plane columns from..to only.
struct LanePieces {
    Piece piece[2];

    __attribute__((always_inline))
    LanePieces(const Pipeline& p, const ChunkCursor& cursor, int lane, int from, int to) {
        const int round = cursor.round[lane];
        const int x0 = cursor.x0[lane];
        const int g = lane + kLanes * round;
        if (round >= 0 && lane < kLanes && g < p.blockRows && x0 >= from && x0 + kChunk - 1 <= to) {
            // Most chunks: the whole chunk in one block row's columns.
            piece[0] = Piece{p.PlaneRow(g, 0) + x0, ~uint64_t{0}, 8};
            piece[1] = Piece{p.data, 0, 0};
            return;
        }
        for (int i = 0; i < 2; ++i) {
            const int r = round + i;
            const int x = x0 - i * p.roundWidth;
            const int row = lane + kLanes * r;
            const uint64_t columns = r >= 0 ? ColumnMask(x, from, to) : 0;
            const int rows = columns != 0 ? std::min(p.RowsOf(row), lane < kLanes ? 8 : 2) : 0;
            piece[i] = rows > 0 ? Piece{p.PlaneRow(row, 0) + x, columns, rows} : Piece{p.data, 0, 0};
        }
    }
};

// A 16 x 16 byte transpose in each 128-bit quarter: afterwards x[b] holds byte b of every x[i].
VIDPOLISH_WAVE_INLINE void TransposeQuarters(__m512i (&x)[16]) {
    #pragma GCC unroll 16
    for (int stage = 0; stage < 4; ++stage) {
        __m512i y[16];
        #pragma GCC unroll 16
        for (int i = 0; i < 8; ++i) {
            y[2 * i] = _mm512_unpacklo_epi8(x[i], x[i + 8]);
            y[2 * i + 1] = _mm512_unpackhi_epi8(x[i], x[i + 8]);
        }
        #pragma GCC unroll 16
        for (int i = 0; i < 16; ++i) {
            x[i] = y[i];
        }
    }
}

// Quadword indices between the two transposed halves (lanes 0..15 and 16..31) and the byte vectors
// of two columns of all 32 lanes: in 8-lane quarters [0..7 | 8..15 | 16..23 | 24..31], the first
// column in each quarter's low half, the second in its high half. Quadword permutes and byte unpacks
// take one step each; byte permutes of two vectors take two.
VIDPOLISH_WAVE_INLINE __m512i HalvesIndex(int pair) {
    const int q = 4 * pair;
    return _mm512_set_epi64(11 + q, 9 + q, 10 + q, 8 + q, 3 + q, 1 + q, 2 + q, 0 + q);
}

// Whether any of lanes from .. from + 15 has columns to move.
bool AnyColumns(const uint64_t (&columns)[2][kLanes], int from) {
    uint64_t any = 0;
    for (int lane = from; lane < from + 16; ++lane) {
        any |= columns[0][lane] | columns[1][lane];
    }
    return any != 0;
}

// Columns 64 m .. 64 m + 63 of every lane into the pipeline.
// Kept out of the wavefront loop: inlined there it measured 3% slower.
__attribute__((noinline)) VIDPOLISH_WAVE void MoveIn(const Pipeline& p, const ChunkCursor& cursor, int chunk) {
    const __m512i halves[2] = {HalvesIndex(0), HalvesIndex(1)};
    const int u0 = kChunk * chunk;
    // Columns left of those the windows read may be read as well (they are in the plane and no window
    // uses them); on the right, where a row may be the plane's last, only the columns the windows read.
    // Per lane and piece: where row 0 starts, and the columns of rows 0 and 1 and of rows 2..7.
    uint8_t* starts[2][kLanes];
    uint64_t top[2][kLanes], rest[2][kLanes];
    #pragma GCC unroll 16
    for (int lane = 0; lane < kLanes; ++lane) {
        const LanePieces pieces(p, cursor, lane, p.FirstColumn(), p.LastColumn());
        for (int i = 0; i < 2; ++i) {
            starts[i][lane] = pieces.piece[i].start;
            top[i][lane] = pieces.piece[i].columns;
            rest[i][lane] = pieces.piece[i].rows == 8 ? pieces.piece[i].columns : 0;
        }
    }
    // A half of the lanes with nothing to read (at the start, and in a last round of few block rows)
    // stays zero without a transpose.
    const bool lowRead[2] = {AnyColumns(top, 0), AnyColumns(rest, 0)};
    const bool highRead[2] = {AnyColumns(top, 16), AnyColumns(rest, 16)};
    const ptrdiff_t stride = p.stride;
    uint16_t* const cells = p.cells;
    auto loadRow = [&](const uint64_t (&columns)[2][kLanes], int lane, int r) VIDPOLISH_WAVE_LAMBDA {
        // As the stores out: a masked load of no columns reads nothing (and does not fault).
        const uint64_t second = columns[1][lane];
        __m512i row = _mm512_maskz_loadu_epi8(columns[0][lane], starts[0][lane] + r * stride);
        if (second != 0) {
            row = _mm512_mask_loadu_epi8(row, second, starts[1][lane] + r * stride);
        }
        return row;
    };
    for (int r = 0; r < 8; ++r) {
        // One half of the lanes at a time, so that a transpose has the registers to itself.
        const uint64_t(&columns)[2][kLanes] = r < 2 ? top : rest;
        __m512i low[16], high[16];
        if (lowRead[r < 2 ? 0 : 1]) {
            #pragma GCC unroll 16
            for (int lane = 0; lane < 16; ++lane) {
                low[lane] = loadRow(columns, lane, r);
            }
            TransposeQuarters(low);
        } else {
            std::fill(std::begin(low), std::end(low), _mm512_setzero_si512());
        }
        if (highRead[r < 2 ? 0 : 1]) {
            #pragma GCC unroll 16
            for (int lane = 0; lane < 16; ++lane) {
                high[lane] = loadRow(columns, 16 + lane, r);
            }
            TransposeQuarters(high);
        } else {
            std::fill(std::begin(high), std::end(high), _mm512_setzero_si512());
        }
        // Quarter q of low[b] and high[b] is column 16 q + b; words by unpacking with zeros.
        const __m512i zero = _mm512_setzero_si512();
        #pragma GCC unroll 16
        for (int b = 0; b < 16; ++b) {
            #pragma GCC unroll 16
            for (int pair = 0; pair < 2; ++pair) {
                const __m512i columns = _mm512_permutex2var_epi64(low[b], halves[pair], high[b]);
                const int u = u0 + 32 * pair + b;
                _mm512_storeu_si512(cells + r * kRowWords + ((u & (kRing - 1)) * kPitch),
                                    _mm512_unpacklo_epi8(columns, zero));
                _mm512_storeu_si512(cells + r * kRowWords + (((u + 16) & (kRing - 1)) * kPitch),
                                    _mm512_unpackhi_epi8(columns, zero));
            }
        }
    }
    // Lane 32: rows 0 and 1 of the block row below lane 31's, a word in each cell.
    const LanePieces extra(p, cursor, kLanes, p.FirstColumn(), p.LastColumn());
    for (int r = 0; r < 2; ++r) {
        __m512i row = _mm512_setzero_si512();
        for (const Piece& part : extra.piece) {
            if (r < part.rows) {
                row = _mm512_mask_loadu_epi8(row, part.columns, part.start + r * stride);
            }
        }
        alignas(64) uint8_t samples[kChunk];
        _mm512_store_si512(samples, row);
        #pragma GCC unroll 16
        for (int j = 0; j < kChunk; ++j) {
            p.Cell(r, u0 + j)[kLanes] = samples[j];
        }
    }
}

VIDPOLISH_WAVE_INLINE __m512i LoadCell(const uint16_t* cells, int r, int u) {
    return _mm512_loadu_si512(cells + r * kRowWords + (u & (kRing - 1)) * kPitch);
}

// The pipeline's columns 64 m .. 64 m + 63 back into the plane: every sample a block may have changed.
VIDPOLISH_WAVE void MoveOut(const Pipeline& p, const ChunkCursor& cursor, int chunk) {
    const __m512i halves[2] = {HalvesIndex(0), HalvesIndex(1)};
    const int u0 = kChunk * chunk;
    // Row 0 of a lane is the window row 8 of the lane before, which changes it (lane 0's, that of lane
    // 32 a round before); rows 1..7 are its own block row's, when it has one.
    uint8_t* starts[2][kLanes];
    uint64_t top[2][kLanes], rest[2][kLanes];  // the columns row 0 and rows 1..7 write
    #pragma GCC unroll 16
    for (int lane = 0; lane < kLanes; ++lane) {
        const LanePieces pieces(p, cursor, lane, p.FirstChanged(), p.LastChanged());
        for (int i = 0; i < 2; ++i) {
            starts[i][lane] = pieces.piece[i].start;
            top[i][lane] = lane >= 1 ? pieces.piece[i].columns : 0;
            rest[i][lane] = pieces.piece[i].rows == 8 ? pieces.piece[i].columns : 0;
        }
    }
    const ptrdiff_t stride = p.stride;
    const uint16_t* const cells = p.cells;
    // Masked stores without tests: a store of no columns writes nothing (and does not fault). The
    // second piece, at a round's end only, is tested.
    auto storeRow = [&](const uint64_t (&written)[2][kLanes], int lane, int r,
                        __m512i row) VIDPOLISH_WAVE_LAMBDA {
        _mm512_mask_storeu_epi8(starts[0][lane] + r * stride, written[0][lane], row);
        if (written[1][lane] != 0) {
            _mm512_mask_storeu_epi8(starts[1][lane] + r * stride, written[1][lane], row);
        }
    };
    // A half of the lanes with nothing to write is left out.
    const bool lowWritten[2] = {AnyColumns(top, 0), AnyColumns(rest, 0)};
    const bool highWritten[2] = {AnyColumns(top, 16), AnyColumns(rest, 16)};
    for (int r = 0; r < 8; ++r) {
        const bool lowOut = lowWritten[r == 0 ? 0 : 1];
        const bool highOut = highWritten[r == 0 ? 0 : 1];
        if (!lowOut && !highOut) {
            continue;
        }
        __m512i low[16], high[16];
        #pragma GCC unroll 16
        for (int b = 0; b < 16; ++b) {
            // Samples are bytes, so packing saturates nothing.
            const __m512i one =
                _mm512_packus_epi16(LoadCell(cells, r, u0 + b), LoadCell(cells, r, u0 + 16 + b));
            const __m512i two =
                _mm512_packus_epi16(LoadCell(cells, r, u0 + 32 + b), LoadCell(cells, r, u0 + 48 + b));
            low[b] = _mm512_permutex2var_epi64(one, halves[0], two);
            high[b] = _mm512_permutex2var_epi64(one, halves[1], two);
        }
        const uint64_t(&written)[2][kLanes] = r == 0 ? top : rest;
        if (lowOut) {
            TransposeQuarters(low);
            #pragma GCC unroll 16
            for (int lane = 0; lane < 16; ++lane) {
                storeRow(written, lane, r, low[lane]);
            }
        }
        if (highOut) {
            TransposeQuarters(high);
            #pragma GCC unroll 16
            for (int lane = 0; lane < 16; ++lane) {
                storeRow(written, 16 + lane, r, high[lane]);
            }
        }
    }
    const LanePieces extra(p, cursor, kLanes, p.FirstChanged(), p.LastChanged());
    if (extra.piece[0].rows > 0 || extra.piece[1].rows > 0) {
        alignas(64) uint8_t samples[kChunk];
        #pragma GCC unroll 16
        for (int j = 0; j < kChunk; ++j) {
            samples[j] = static_cast<uint8_t>(p.Cell(0, u0 + j)[kLanes]);
        }
        const __m512i row = _mm512_load_si512(samples);
        for (const Piece& part : extra.piece) {
            if (part.rows > 0) {
                _mm512_mask_storeu_epi8(part.start, part.columns, row);
            }
        }
    }
}

// The cells of wavefront k's windows: window column c of every lane is column u = 8 (k + 1) + c;
// window rows 8 and 9 are rows 0 and 1 of the next lane.
struct WindowCells {
    uint16_t* own[10];
    uint16_t* below[10];

    WindowCells(uint16_t* cells, int k) {
        const int u = 8 * (k + 1);
        for (int c = 0; c < 10; ++c) {
            own[c] = cells + ((u + c) & (kRing - 1)) * kPitch;
            below[c] = cells + ((u + 16 + c) & (kRing - 1)) * kPitch + 1;
        }
    }
    uint16_t* Cell(int r, int c) const { return r < 8 ? own[c] + r * kRowWords : below[c] + (r - 8) * kRowWords; }
};

VIDPOLISH_WAVE_INLINE __m512i LoadWindow(const WindowCells& window, int r, int c) {
    return _mm512_loadu_si512(window.Cell(r, c));
}

// Wavefront k: in each lane the block whose window starts at column 8 (k + 1), every sample in the
// reference's order. Lanes without a block there (and flat blocks) have clamp range 0, which leaves
// every sample as it is.
VIDPOLISH_WAVE void FilterWavefront(uint16_t* cells, const uint16_t* ranges, int k) {
    const WindowCells window(cells, k);
    __m512i high = _mm512_setzero_si512();
    __m512i low = _mm512_set1_epi16(-1);
    #pragma GCC unroll 16
    for (int r = 1; r <= 8; ++r) {
        #pragma GCC unroll 16
        for (int c = 1; c <= 8; ++c) {
            const __m512i v = LoadWindow(window, r, c);
            high = _mm512_max_epu16(high, v);
            low = _mm512_min_epu16(low, v);
        }
    }
    const __m512i threshold = _mm512_avg_epu16(high, low);  // (max + min + 1) >> 1
    const __mmask32 flat = _mm512_cmplt_epu16_mask(_mm512_sub_epi16(high, low), _mm512_set1_epi16(20));
    const __m512i range = _mm512_maskz_loadu_epi16(static_cast<__mmask32>(~flat), ranges);

    // Per lane, one bit per window column: whether the three samples around it in a row are all above
    // the threshold (`ones`) or none of them (`zeros`); then the same over three rows.
    __m512i ones[3], zeros[3];  // rows r - 2, r - 1 and r, by r mod 3
    __m512i uniform[9];
    #pragma GCC unroll 16
    for (int r = 0; r < 10; ++r) {
        __m512i classes = _mm512_setzero_si512();
        #pragma GCC unroll 16
        for (int c = 0; c < 10; ++c) {
            const __mmask32 above = _mm512_cmpgt_epu16_mask(LoadWindow(window, r, c), threshold);
            classes = _mm512_mask_add_epi16(classes, above, classes, _mm512_set1_epi16(static_cast<int16_t>(1 << c)));
        }
        const __m512i left = _mm512_slli_epi16(classes, 1);
        const __m512i right = _mm512_srli_epi16(classes, 1);
        ones[r % 3] = _mm512_ternarylogic_epi32(classes, left, right, 0x80);
        zeros[r % 3] = _mm512_ternarylogic_epi32(classes, left, right, 0x01);
        if (r >= 2) {
            uniform[r - 1] = _mm512_or_si512(_mm512_ternarylogic_epi32(ones[0], ones[1], ones[2], 0x80),
                                             _mm512_ternarylogic_epi32(zeros[0], zeros[1], zeros[2], 0x80));
        }
    }

    // s = (corners + 2 edges + 4 centre + 8) >> 4 = (E(c-1) + 2 F(c) + F(c+1) + 8 + 2 left) >> 4, with
    // E = above + below and F = E + 2 centre; only `left` waits for the sample before.
    const __m512i eight = _mm512_set1_epi16(8);
    __m512i up[10];
    #pragma GCC unroll 16
    for (int c = 0; c < 10; ++c) {
        up[c] = LoadWindow(window, 0, c);
    }
    #pragma GCC unroll 16
    for (int r = 1; r <= 8; ++r) {
        if (r > 1) {
            up[0] = LoadWindow(window, r - 1, 0);
            up[9] = LoadWindow(window, r - 1, 9);
        }
        // Streamed along the row, so that only a few columns' sums are live at once.
        __m512i left = LoadWindow(window, r, 0);
        __m512i ePrevious = _mm512_add_epi16(up[0], LoadWindow(window, r + 1, 0));
        __m512i mid = LoadWindow(window, r, 1);
        __m512i e = _mm512_add_epi16(up[1], LoadWindow(window, r + 1, 1));
        __m512i f = _mm512_add_epi16(e, _mm512_add_epi16(mid, mid));
        #pragma GCC unroll 16
        for (int c = 1; c <= 8; ++c) {
            const __m512i midNext = LoadWindow(window, r, c + 1);
            const __m512i eNext = _mm512_add_epi16(up[c + 1], LoadWindow(window, r + 1, c + 1));
            const __m512i fNext = _mm512_add_epi16(eNext, _mm512_add_epi16(midNext, midNext));
            const __m512i rest =
                _mm512_add_epi16(_mm512_add_epi16(ePrevious, eight), _mm512_add_epi16(_mm512_add_epi16(f, f), fNext));
            const __m512i smooth = _mm512_srli_epi16(_mm512_add_epi16(rest, _mm512_add_epi16(left, left)), 4);
            const __mmask32 apply = _mm512_test_epi16_mask(uniform[r], _mm512_set1_epi16(static_cast<int16_t>(1 << c)));
            const __m512i value = _mm512_mask_min_epi16(
                mid, apply, _mm512_max_epi16(smooth, _mm512_sub_epi16(mid, range)), _mm512_add_epi16(mid, range));
            _mm512_storeu_si512(window.Cell(r, c), value);
            left = value;
            up[c] = value;
            ePrevious = e;
            e = eNext;
            f = fNext;
            mid = midNext;
        }
    }
}

// Fetches plane rows into the second-level cache, line by line in row order, as far as it is asked.
class LineFetcher {
  public:
    LineFetcher(const Plane& plane, int firstRow, int endRow, int width)
        : plane_(plane), row_(firstRow), endRow_(endRow), linesPerRow_((width + 63) / 64 + 1) {}
    int LinesPerRow() const { return linesPerRow_; }
    // Lines up to `line` (counted from the first row's first) fetched.
    void FetchTo(long line) {
        for (; fetched_ < line && row_ < endRow_; ++fetched_) {
            _mm_prefetch(reinterpret_cast<const char*>(plane_.Row(row_) + 64 * column_), _MM_HINT_T1);
            if (++column_ == linesPerRow_) {
                column_ = 0;
                ++row_;
            }
        }
    }

  private:
    Plane plane_;
    int row_;
    int endRow_;
    int linesPerRow_;  // a row's columns may start anywhere in a line
    int column_ = 0;
    long fetched_ = 0;
};

// A last round of at most this many block rows goes block by block.
constexpr int kFewestLanes = 5;

// Block rows first .. first + count - 1 of the plane, block by block in raster order, as the reference.
void DeringBlockRowsSse2(const Plane& plane, const int8_t* qp, int qpStride, int shift, int first, int count) {
    const int blockColumns = BlockCount(plane.width);
    for (int j = first; j < first + count; ++j) {
        const int y = 8 * (j + 1);
        for (int i = 0; i < blockColumns; ++i) {
            const int x = 8 * (i + 1);
            DeringBlockSse2Form(plane.Row(y) + x, plane.stride, ClampRangeOf(qp[(y >> shift) * qpStride + (x >> shift)]));
        }
    }
}

VIDPOLISH_WAVE void DeringPlaneWavefront(const Plane& plane, const int8_t* qp, int qpStride, int shift) {
    const int blockColumns = BlockCount(plane.width);
    // A last round of a few block rows costs about a round's wavefronts and columns, however few
    // blocks it has: those rows go block by block afterwards instead.
    const int allRows = BlockCount(plane.height);
    const int tail = allRows % kLanes <= kFewestLanes ? allRows % kLanes : 0;
    const int blockRows = allRows - tail;
    if (blockColumns == 0 || allRows == 0) {
        return;
    }
    if (blockRows == 0) {
        DeringBlockRowsSse2(plane, qp, qpStride, shift, 0, tail);
        return;
    }
    const int roundWidth = std::max(8 * blockColumns + 16, kShortestRound);
    const int roundFronts = roundWidth / 8;
    // Lane l's block i of round m is on wavefront 2 l + m roundFronts + i.
    auto frontOf = [&](int blockRow, int blockColumn) {
        return 2 * (blockRow % kLanes) + (blockRow / kLanes) * roundFronts + blockColumn;
    };
    int fronts = 0;
    for (int lane = 0; lane < std::min(kLanes, blockRows); ++lane) {
        const int lastRow = lane + (blockRows - 1 - lane) / kLanes * kLanes;
        fronts = std::max(fronts, frontOf(lastRow, blockColumns - 1) + 1);
    }
    std::vector<uint16_t> storage;
    std::vector<uint16_t> ranges;
    try {
        storage.resize(size_t{8} * kRowWords + 32);
        // ranges[k][l]: the clamp range of lane l's block on wavefront k; 0 where it has none.
        ranges.assign(size_t(fronts) * kLanes, 0);
    } catch (const std::bad_alloc&) {
        // Without room for the pipeline the blocks go one by one, to the same bytes; nothing is thrown
        // to the caller.
        DeringBlockRowsSse2(plane, qp, qpStride, shift, 0, allRows);
        return;
    }
    for (int g = 0; g < blockRows; ++g) {
        const int y = 8 * (g + 1);
        const int8_t* quantisers = qp + (y >> shift) * qpStride;
        uint16_t* lane = &ranges[size_t(frontOf(g, 0)) * kLanes + g % kLanes];
        for (int i = 0; i < blockColumns; ++i) {
            const int q = quantisers[(8 * (i + 1)) >> shift];
            lane[size_t(i) * kLanes] = static_cast<uint16_t>(ClampRangeOf(q));
        }
    }
    // Cells on whole cache lines, so that a vector of lanes 0..31 is one aligned access.
    uint16_t* const cells = reinterpret_cast<uint16_t*>((reinterpret_cast<uintptr_t>(storage.data()) + 63) & ~uintptr_t{63});
    const Pipeline pipeline{plane.data, plane.stride, blockRows, blockColumns, roundWidth, cells};
    // The lanes read 8 * 33 rows side by side, more than the hardware fetches ahead on its own: the
    // rows of a round are fetched into the cache while the round before runs (the first round's at
    // once), an even share per wavefront.
    LineFetcher fetcher(plane, 8, 8 * blockRows + 10, 8 * blockColumns + 10);
    // Lines fetched by wavefront k: 2 rows and a round more than the rounds begun by then.
    const long linesPerRound = long(8 * kLanes) * fetcher.LinesPerRow();
    long fetchTo = 2 * fetcher.LinesPerRow() + linesPerRound;
    const long linesPerFront = linesPerRound / roundFronts;
    const long spareLines = linesPerRound % roundFronts;
    long spare = 0;  // spareLines * k mod roundFronts
    // Wavefront k reads columns up to 8 k + 33 and leaves everything left of 8 k + 17 final.
    int movedIn = 0;
    int movedOut = 0;
    ChunkCursor in(roundWidth), out(roundWidth);
    auto moveOut = [&] {
        MoveOut(pipeline, out, movedOut++);
        out.Advance(roundWidth);
    };
    for (int k = 0; k < fronts; ++k) {
        fetcher.FetchTo(fetchTo);
        fetchTo += linesPerFront;
        spare += spareLines;
        if (spare >= roundFronts) {
            spare -= roundFronts;
            ++fetchTo;
        }
        while (movedOut < movedIn && kChunk * movedOut + kChunk - 1 <= 8 * k + 8) {
            moveOut();
        }
        while (kChunk * movedIn <= 8 * k + 33) {
            MoveIn(pipeline, in, movedIn++);
            in.Advance(roundWidth);
        }
        FilterWavefront(cells, &ranges[size_t(k) * kLanes], k);
    }
    while (movedOut < movedIn) {
        moveOut();
    }
    DeringBlockRowsSse2(plane, qp, qpStride, shift, blockRows, tail);
}

void DeringPlaneBlocksSse2(const Plane& plane, const int8_t* qp, int qpStride, int shift) {
    DeringPlaneByBlocks(DeringBlockSse2Form, plane, qp, qpStride, shift);
}

}  // namespace

void DeringBlockSse2(uint8_t* window, ptrdiff_t stride, int clampRange) {
    DeringBlockSse2Form(window, stride, clampRange);
}

void DeringPlaneSimd(const Plane& plane, const int8_t* qp, int qpStride, int shift) {
    if (HasWavefrontVectors()) {
        DeringPlaneWavefront(plane, qp, qpStride, shift);
    } else {
        DeringPlaneBlocksSse2(plane, qp, qpStride, shift);
    }
}

std::vector<DeringPlaneForm> DeringPlaneForms() {
    return {{"sse2 blocks", DeringPlaneBlocksSse2, true},
            {"avx512 wavefront", DeringPlaneWavefront, HasWavefrontVectors()}};
}

}  // namespace Vidpolish
