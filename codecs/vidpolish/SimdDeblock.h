#pragma once
// The SIMD forms of the deblocking kernels: plain SSE2, which every x86-64 processor runs, and a
// 512-bit form (AVX-512 BW, DQ and VBMI) for the processors that have it. Both give the reference's bytes.
#include "codecs/vidpolish/Kernels.h"

namespace Vidpolish {

enum class DeblockSimd { Sse2, Avx512 };

// Whether this processor runs the form.
bool IsAvailable(DeblockSimd form);
// The widest form this processor runs.
DeblockSimd WidestDeblockSimd();
// Sets the deblocking entries of `kernels` (vertical and horizontal edges, the six-sample cells and
// the whole-plane walks) to the given form.
void UseSimdDeblock(Kernels& kernels, DeblockSimd form);

}  // namespace Vidpolish
