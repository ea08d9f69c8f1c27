#pragma once
// The two deblocking modes on one line of ten samples s0..s9 across a block edge (between s4 and
// s5), shared by both kernel forms and by the vertical edges, which run in plain integer code.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace Vidpolish {

// The default mode: a correction of s4 and s5 from the edge's third-order differences.
inline void DefaultModeLine(int (&v)[10], int qp) {
    const int a0 = 2 * v[3] - 5 * v[4] + 5 * v[5] - 2 * v[6];
    if (std::abs(a0) >= 8 * qp) {
        return;
    }
    const int a1 = 2 * v[1] - 5 * v[2] + 5 * v[3] - 2 * v[4];
    const int a2 = 2 * v[5] - 5 * v[6] + 5 * v[7] - 2 * v[8];
    const int m = std::max(std::abs(a0) - std::min(std::abs(a1), std::abs(a2)), 0);
    int d = (5 * m + 32) >> 6;
    if (a0 >= 0) {
        d = -d;
    }
    const int h = (v[4] - v[5]) / 2;
    d = std::clamp(d, std::min(0, h), std::max(0, h));
    v[4] -= d;
    v[5] += d;
}

// The DC offset mode: s1..s8 low-pass filtered with the outer samples (or s1 / s8 in their place,
// when the outer-sample rule refused them) repeated beyond the line.
inline void DcOffsetModeLine(int (&v)[10], bool keepS0, bool keepS9) {
    int p[17];  // p[i] is the padded sample p(i - 4), i - 4 from -4 to 12
    const int p0 = keepS0 ? v[0] : v[1];
    const int p9 = keepS9 ? v[9] : v[8];
    for (int k = -4; k <= 12; ++k) {
        p[k + 4] = k <= 0 ? p0 : (k >= 9 ? p9 : v[k]);
    }
    int out[9];
    for (int n = 1; n <= 8; ++n) {
        const int* q = p + n + 4;
        out[n] =
            (q[-4] + q[-3] + 2 * q[-2] + 2 * q[-1] + 4 * q[0] + 2 * q[1] + 2 * q[2] + q[3] + q[4] + 8) >> 4;
    }
    for (int n = 1; n <= 8; ++n) {
        v[n] = out[n];
    }
}

// Loads and stores a line of ten samples 'step' bytes apart, starting five before the edge.
inline void LoadLine(const uint8_t* edge, ptrdiff_t step, int (&v)[10]) {
    for (int k = 0; k < 10; ++k) {
        v[k] = edge[(k - 5) * step];
    }
}
inline void StoreLine(uint8_t* edge, ptrdiff_t step, const int (&v)[10], int first, int last) {
    for (int k = first; k <= last; ++k) {
        edge[(k - 5) * step] = static_cast<uint8_t>(v[k]);
    }
}

// Horizontally adjacent pairs among columns -4..3 of the four rows from p that differ by at most 1.
inline int VerticalEdgeFlatness(const uint8_t* p, ptrdiff_t stride) {
    int flat = 0;
    for (int row = 0; row < 4; ++row) {
        const uint8_t* s = p + row * stride;
        for (int c = -4; c < 3; ++c) {
            flat += std::abs(s[c] - s[c + 1]) <= 1 ? 1 : 0;
        }
    }
    return flat;
}

// The DC offset mode on the four lines across the vertical edge at `edge`, outer samples kept when
// they are closer than QP.
inline void VerticalDcOffsetLines(uint8_t* edge, ptrdiff_t stride, int qp) {
    int line[10];
    for (int r = 0; r < 4; ++r) {
        uint8_t* at = edge + r * stride;
        LoadLine(at, 1, line);
        DcOffsetModeLine(line, std::abs(line[0] - line[1]) < qp, std::abs(line[8] - line[9]) < qp);
        StoreLine(at, 1, line, 1, 8);
    }
}

// The same across the vertical edge at column x of four rows being copied from `from` into `to`:
// s0..s8 as already written to `to`, s9 as it still is in `from`.
inline void VerticalDcOffsetLinesCopied(const uint8_t* const (&from)[4], uint8_t* const (&to)[4], int x,
                                        int qp) {
    int line[10];
    for (int r = 0; r < 4; ++r) {
        LoadLine(to[r] + x, 1, line);
        line[9] = from[r][x + 4];
        DcOffsetModeLine(line, std::abs(line[0] - line[1]) < qp, std::abs(line[8] - line[9]) < qp);
        StoreLine(to[r] + x, 1, line, 1, 8);
    }
}

// The vertical edge at `edge` over four rows: default mode on a busy edge, DC offset mode on a flat
// one whose two sides are close in the first row, else nothing.
inline void FilterVerticalEdge(uint8_t* edge, ptrdiff_t stride, int qp, int flatness) {
    int line[10];
    if (flatness < 20) {
        for (int r = 0; r < 4; ++r) {
            uint8_t* at = edge + r * stride;
            LoadLine(at, 1, line);
            DefaultModeLine(line, qp);
            StoreLine(at, 1, line, 4, 5);
        }
        return;
    }
    LoadLine(edge, 1, line);
    if (std::abs(line[1] - line[8]) < 2 * qp) {
        VerticalDcOffsetLines(edge, stride, qp);
    }
}

}  // namespace Vidpolish
