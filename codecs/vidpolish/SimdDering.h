#pragma once
// The vector forms of the ringing filter. The reference walks the blocks one by one (Dering.cpp); the
// forms here give the same bytes: the SSE2 one block by block as well, the AVX-512 one a whole plane
// at a time, many blocks side by side along a wavefront.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/vidpolish/Plane.h"

namespace Vidpolish {

// The filter of one block (its 10 x 10 window starts at `window`) in SSE2.
void DeringBlockSse2(uint8_t* window, ptrdiff_t stride, int clampRange);

using DeringBlockFunction = void (*)(uint8_t* window, ptrdiff_t stride, int clampRange);
// Every block of the plane in raster order through `block`: quantisers from `qp`, one per macroblock
// (luma shift 4, chroma 3).
void DeringPlaneByBlocks(DeringBlockFunction block, const Plane& plane, const int8_t* qp, int qpStride,
                         int shift);

// The fastest form this processor runs.
void DeringPlaneSimd(const Plane& plane, const int8_t* qp, int qpStride, int shift);

using DeringPlaneFunction = void (*)(const Plane& plane, const int8_t* qp, int qpStride, int shift);
struct DeringPlaneForm {
    const char* name;
    DeringPlaneFunction plane;
    bool available;  // whether this processor runs it
};
std::vector<DeringPlaneForm> DeringPlaneForms();

}  // namespace Vidpolish
