// The portable reference form of every kernel, written as the rules read, sample by sample.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "codecs/vidpolish/EdgeModes.h"
#include "codecs/vidpolish/Kernels.h"
#include "codecs/vidpolish/RotationMap.h"

namespace Vidpolish {
namespace {

// 16-bit arithmetic as the rules state it: products and sums keep their low 16 bits.
int16_t Wrap16(unsigned value) {
    // The step through uint16_t drops the high bits before the sign is read: 40000 becomes -25536.
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}
int Add16(int a, int b) {
    return Wrap16(static_cast<unsigned>(a) + static_cast<unsigned>(b));
}
int Mul16(int a, int b) {
    return Wrap16(static_cast<unsigned>(a) * static_cast<unsigned>(b));
}
uint8_t ClampByte(int value) {
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

void AdjustLum(const uint8_t* src, uint8_t* dst, size_t count, int gain, int offset) {
    for (size_t i = 0; i < count; ++i) {
        // The product wraps before rounding and is shifted as unsigned: gain 128 keeps a sample of
        // 200, while gain 384 makes it 76800, which wraps to 11264 and gives 88.
        const unsigned scaled = (static_cast<unsigned>(gain) * src[i]) & 0xFFFFu;
        const unsigned rounded = ((scaled + 64u) & 0xFFFFu) >> 7;
        dst[i] = ClampByte(Add16(static_cast<int>(rounded), offset));
    }
}

// Both samples are read before either output is written, so the rows may be filtered in place.
// Cosine 128, sine 0 and saturation 64 leave a pair unchanged.
void HueSatRow(const uint8_t* srcU, const uint8_t* srcV, uint8_t* dstU, uint8_t* dstV, int width, int cosine,
               int sine, int saturation) {
    for (int i = 0; i < width; ++i) {
        const int u = srcU[i] - 128;
        const int v = srcV[i] - 128;
        const int uc = Mul16(u, cosine) >> 7;
        const int vs = Mul16(v, sine) >> 7;
        const int vc = Mul16(v, cosine) >> 7;
        const int us = Mul16(u, sine) >> 7;
        const int newU = Mul16(Add16(uc, vs), saturation) >> 6;
        // us is negated after its shift, which rounds down: a product of 64 gives 0 here, while
        // shifting -64 would give -1.
        const int newV = Mul16(Add16(vc, -us), saturation) >> 6;
        dstU[i] = ClampByte(Add16(newU, 128));
        dstV[i] = ClampByte(Add16(newV, 128));
    }
}

// Tiles of 4 x 4 source pixels; where a side is not a multiple of 4 the first tile is the short one.
void RotatePlane(const ConstPlane& in, const Plane& out, int type) {
    // A height of 10 gives tiles of 2, 4 and 4 rows. Each pixel is placed on its own, so the
    // tiling sets only the order of the writes.
    const int firstRows = in.height % 4 != 0 ? in.height % 4 : 4;
    const int firstCols = in.width % 4 != 0 ? in.width % 4 : 4;
    for (int ty = 0; ty < in.height; ty += (ty == 0 ? firstRows : 4)) {
        const int tileRows = ty == 0 ? firstRows : 4;
        for (int tx = 0; tx < in.width; tx += (tx == 0 ? firstCols : 4)) {
            const int tileCols = tx == 0 ? firstCols : 4;
            for (int y = ty; y < ty + tileRows; ++y) {
                for (int x = tx; x < tx + tileCols; ++x) {
                    const OutputPoint at = MapSourcePixel(type, in.width, in.height, x, y);
                    out.Row(at.y)[at.x] = in.Row(y)[x];
                }
            }
        }
    }
}

void VerticalEdges(uint8_t* band, ptrdiff_t stride, int width, const int* qps) {
    // Edges go left to right because filtering one can change samples that the next one reads.
    // Width 20 has only the edge at column 8, width 21 also the one at 16.
    for (int x = 8; x + 4 < width; x += 8) {
        FilterVerticalEdge(band + x, stride, qps[x / 8 - 1], VerticalEdgeFlatness(band + x, stride));
    }
}

void HorizontalEdge(uint8_t* p, ptrdiff_t stride, int qp) {
    // Counts vertical neighbours at most 1 apart: 7 pairs in each of 8 columns, so 56 at most, and
    // more than 40 selects the flat mode.
    int flat = 0;
    for (int c = 0; c < 8; ++c) {
        for (int r = -4; r < 3; ++r) {
            flat += std::abs(p[r * stride + c] - p[(r + 1) * stride + c]) <= 1 ? 1 : 0;
        }
    }
    int lines[8][10];
    for (int c = 0; c < 8; ++c) {
        LoadLine(p + c, stride, lines[c]);
    }
    if (flat > 40) {
        // One column that is too steep leaves all eight alone, so this loop must finish before the
        // first store. With qp 5 a difference of 10 passes and 11 does not.
        for (const auto& v : lines) {
            if (std::abs(v[1] - v[8]) > 2 * qp) {
                return;
            }
        }
        for (int c = 0; c < 8; ++c) {
            int(&v)[10] = lines[c];
            DcOffsetModeLine(v, std::abs(v[0] - v[1]) <= qp, std::abs(v[8] - v[9]) <= qp);
            StoreLine(p + c, stride, v, 1, 8);
        }
        return;
    }
    for (int c = 0; c < 8; ++c) {
        DefaultModeLine(lines[c], qp);
        StoreLine(p + c, stride, lines[c], 4, 5);
    }
}

// The six samples b0..b5 `step` bytes apart, with the edge between b2 and b3.
void SmoothSixSamples(uint8_t* b, ptrdiff_t step, int qp) {
    int v[6];
    for (int k = 0; k < 6; ++k) {
        v[k] = b[k * step];
    }
    // With e = 0 or qp = 0 the test below returns, so a line without a step or with a zero
    // quantiser stays as it is.
    const int e = std::abs(v[3] - v[2]);
    if (e >= 2 * qp || std::abs(v[1] - v[2]) >= e || std::abs(v[3] - v[4]) >= e) {
        return;
    }
    const int m = (v[2] + v[3]) >> 1;
    v[2] = v[3] = m;
    // The outer samples are averaged with the new inner ones, so the order matters: 10 10 10 20 20
    // 20 with qp 6 becomes 11 12 15 15 17 18.
    v[1] = (v[1] + m) >> 1;
    v[4] = (m + v[4]) >> 1;
    v[0] = (v[0] + v[1]) >> 1;
    v[5] = (v[4] + v[5]) >> 1;
    for (int k = 0; k < 6; ++k) {
        b[k * step] = static_cast<uint8_t>(v[k]);
    }
}

void SmoothCells(const uint8_t* from, ptrdiff_t fromStride, uint8_t* origin, ptrdiff_t stride, int count,
                 const int* qps) {
    // Each cell changes only its own samples, so copying them all first changes nothing.
    for (int r = 0; r < 8; ++r) {
        std::memmove(origin + r * stride, from + r * fromStride, static_cast<size_t>(8 * count));
    }
    for (int j = 0; j < count; ++j) {
        uint8_t* cell = origin + 8 * j;
        // Row i and column i alternate, and a column can read samples that earlier rows have
        // smoothed; running all the rows first could give other bytes.
        for (int i = 0; i < 8; ++i) {
            SmoothSixSamples(cell + i * stride + 1, 1, qps[j]);
            SmoothSixSamples(cell + stride + i, stride, qps[j]);
        }
    }
}

void DeringBlock(uint8_t* window, ptrdiff_t stride, int clampRange) {
    int high = 0;
    int low = 255;
    for (int r = 1; r <= 8; ++r) {
        for (int c = 1; c <= 8; ++c) {
            high = std::max<int>(high, window[r * stride + c]);
            low = std::min<int>(low, window[r * stride + c]);
        }
    }
    if (high - low < 20) {
        return;
    }
    const int threshold = (high + low + 1) >> 1;
    // The map covers the whole window before any sample changes, so the smoothing below cannot
    // alter which samples qualify.
    bool above[10][10];
    for (int r = 0; r < 10; ++r) {
        for (int c = 0; c < 10; ++c) {
            above[r][c] = window[r * stride + c] > threshold;
        }
    }
    for (int r = 1; r <= 8; ++r) {
        for (int c = 1; c <= 8; ++c) {
            int ones = 0;
            for (int dr = -1; dr <= 1; ++dr) {
                for (int dc = -1; dc <= 1; ++dc) {
                    ones += above[r + dr][c + dc] ? 1 : 0;
                }
            }
            // Only a sample whose 3 x 3 neighbourhood lies wholly on one side of the threshold is
            // smoothed, which leaves the edges themselves alone.
            if (ones != 0 && ones != 9) {
                continue;
            }
            uint8_t* s = window + r * stride + c;
            // The neighbours above and to the left may already be smoothed, so the scan order is
            // part of the result.
            const int corners = s[-stride - 1] + s[-stride + 1] + s[stride - 1] + s[stride + 1];
            const int edges = s[-stride] + s[-1] + s[1] + s[stride];
            const int smooth = (corners + 2 * edges + 4 * s[0] + 8) >> 4;
            *s = static_cast<uint8_t>(std::clamp(smooth, s[0] - clampRange, s[0] + clampRange));
        }
    }
}

void LineFilterRow(uint8_t* out, const uint8_t* row, const uint8_t* above2, const uint8_t* above1,
                   const uint8_t* below1, const uint8_t* below2, int width) {
    for (int i = 0; i < width; ++i) {
        // The weights -5, 8, 10, 8, -5 add up to 16, so a flat 100 stays 100; the result can fall
        // below 0 or pass 255, hence the clamp.
        const int value = (5 * (2 * row[i] - above2[i] - below2[i]) + 8 * (above1[i] + below1[i])) >> 4;
        out[i] = ClampByte(value);
    }
}

void AverageRow(const uint8_t* a, const uint8_t* b, uint8_t* out, int width) {
    for (int i = 0; i < width; ++i) {
        out[i] = static_cast<uint8_t>((a[i] + b[i] + 1) >> 1);
    }
}

}  // namespace

const Kernels& ScalarKernels() {
    // The initialisers go by position and must follow the field order of Kernels. The three
    // whole-plane pointers keep their null default, so the filters walk planes with the kernels
    // above.
    static const Kernels kernels{AdjustLum,   HueSatRow,   RotatePlane,   VerticalEdges, HorizontalEdge,
                                 SmoothCells, DeringBlock, LineFilterRow, AverageRow};
    return kernels;
}

}  // namespace Vidpolish
