// Deringing: the flat parts of each 8 x 8 block, in place, raster order of the blocks.
#include <algorithm>

#include "codecs/vidpolish/Filters.h"
#include "codecs/vidpolish/FrameShape.h"
#include "codecs/vidpolish/SimdDering.h"

namespace Vidpolish {
namespace {

void DeringPlane(const Kernels& kernels, const Plane& plane, const int8_t* qp, int qpStride, int shift) {
    if (kernels.deringPlane != nullptr) {
        kernels.deringPlane(plane, qp, qpStride, shift);
    } else {
        DeringPlaneByBlocks(kernels.deringBlock, plane, qp, qpStride, shift);
    }
}

}  // namespace

// Blocks whose 10 x 10 window (the block and a ring of one sample) lies inside the plane, skipping
// the first block row and column.
void DeringPlaneByBlocks(DeringBlockFunction block, const Plane& plane, const int8_t* qp, int qpStride,
                         int shift) {
    for (int y = 8; y < plane.height - 8 && y + 10 <= plane.height; y += 8) {
        for (int x = 8; x < plane.width - 8 && x + 10 <= plane.width; x += 8) {
            const int q = qp[(y >> shift) * qpStride + (x >> shift)];
            // Quantisers below -2 would give a negative range: they change nothing instead.
            const int clampRange = std::max(0, q / 2 + 1);
            block(plane.Row(y) + x, plane.stride, clampRange);
        }
    }
}

int Dering(const Kernels& kernels, PostprocessFrame* frame, const int8_t* qp, int qpStride, int flags) {
    if (!IsUsableFrame(frame)) {
        return -1;
    }
    const bool luma = (flags & kDeringLuma) != 0;
    const bool chroma = (flags & kDeringChroma) != 0;
    if ((luma || chroma) && !IsUsableQuantiserMap(qp, qpStride, frame->width)) {
        return -1;
    }
    if (luma) {
        DeringPlane(kernels, LumaOf(*frame), qp, qpStride, 4);
    }
    if (chroma) {
        DeringPlane(kernels, CbOf(*frame), qp, qpStride, 3);
        DeringPlane(kernels, CrOf(*frame), qp, qpStride, 3);
    }
    return 0;
}

}  // namespace Vidpolish
