#pragma once
// The SSE2 loads, stores and lane helpers every vector kernel of the library shares.
#include <emmintrin.h>
#include <xmmintrin.h>

#include <cstdint>

namespace Vidpolish::Sse2Lanes {

#define VIDPOLISH_LANE_HELPER inline __attribute__((always_inline))

VIDPOLISH_LANE_HELPER __m128i Load8(const uint8_t* p) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}
VIDPOLISH_LANE_HELPER __m128i Load16(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
VIDPOLISH_LANE_HELPER void Store8(uint8_t* p, __m128i v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
}
VIDPOLISH_LANE_HELPER void Store16(uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
// A prefetch past the end of a buffer is harmless (it never faults). Always inlined: as a call of
// its own it has no visible effect, and the compiler drops it.
VIDPOLISH_LANE_HELPER void Prefetch(const uint8_t* p) {
    _mm_prefetch(reinterpret_cast<const char*>(p), _MM_HINT_T0);
}
// The lanes of `ifSet` where `mask` is set, the lanes of `ifClear` elsewhere.
VIDPOLISH_LANE_HELPER __m128i Select(__m128i mask, __m128i ifSet, __m128i ifClear) {
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

#undef VIDPOLISH_LANE_HELPER

}  // namespace Vidpolish::Sse2Lanes
