#pragma once
// The pixel kernels of the library, in two forms with byte-identical output: the portable scalar
// form, which is the reference, and the SSE2 form that the exports run. The filters take the set
// they run on, so tests can drive a whole filter through either and compare every byte.
#include <cstddef>
#include <cstdint>

#include "codecs/vidpolish/Plane.h"

namespace Vidpolish {

struct Kernels {
    // dst[i] from src[i], i < count: gain in 1/128 and offset, both in 16-bit arithmetic.
    void (*adjustLum)(const uint8_t* src, uint8_t* dst, size_t count, int gain, int offset);
    // One row of Cb and Cr turned by the angle whose table entries are cosine and sine, then scaled.
    void (*hueSatRow)(const uint8_t* srcU, const uint8_t* srcV, uint8_t* dstU, uint8_t* dstV, int width,
                      int cosine, int sine, int saturation);
    // The whole plane rotated by type 1, 2 or 4; the output is already checked to fit.
    void (*rotatePlane)(const ConstPlane& in, const Plane& out, int type);
    // The vertical block edges of a band of four rows from `band`: columns 8, 16, ... while the
    // column + 4 is inside `width`; qps[x / 8 - 1] is the quantiser of the edge at column x.
    void (*verticalEdges)(uint8_t* band, ptrdiff_t stride, int width, const int* qps);
    // The horizontal block edge above row p for the eight columns from p: flatness, mode and filter.
    void (*horizontalEdge)(uint8_t* p, ptrdiff_t stride, int qp);
    // `count` cells of the six-sample smoother, 8 columns apart, the first with its top-left sample at
    // `from`, copied to `to` (which may be `from`) and smoothed there: for i = 0..7, row i across the
    // edge after column 3, then column i across the edge after row 3. qps holds one quantiser per cell.
    void (*smoothCells)(const uint8_t* from, ptrdiff_t fromStride, uint8_t* to, ptrdiff_t toStride, int count,
                        const int* qps);
    // The ringing filter of the 8 x 8 block whose 10 x 10 window starts at p; clamp range c.
    void (*deringBlock)(uint8_t* window, ptrdiff_t stride, int clampRange);
    // One row of the five-tap line filter: out = f(r-2, r-1, r, r+1, r+2), `width` samples; `out`
    // may be `row` itself.
    void (*lineFilterRow)(uint8_t* out, const uint8_t* row, const uint8_t* above2, const uint8_t* above1,
                          const uint8_t* below1, const uint8_t* below2, int width);
    // out[i] = (a[i] + b[i] + 1) >> 1.
    void (*averageRow)(const uint8_t* a, const uint8_t* b, uint8_t* out, int width);
    // The ringing filter over every block of a plane, where a form has a whole-plane kernel (else the
    // blocks go one by one through deringBlock); quantiser shift 4 for luma, 3 for chroma.
    void (*deringPlane)(const Plane& plane, const int8_t* qp, int qpStride, int shift) = nullptr;
    // Optional whole-plane walks of the two deblocking filters (null: the filters walk the plane with
    // the kernels above, as the reference form does). The quantiser of sample (x, y) is
    // qp[(y >> shift) * qpStride + (x >> shift)].
    void (*deblockPlane)(const ConstPlane& in, const Plane& out, const int8_t* qp, int qpStride, int shift,
                         bool vertical, bool horizontal) = nullptr;
    void (*smoothCellsPlane)(const ConstPlane& in, const Plane& out, const int8_t* qp, int qpStride,
                             int shift) = nullptr;
};

const Kernels& ScalarKernels();
const Kernels& Sse2Kernels();

}  // namespace Vidpolish
