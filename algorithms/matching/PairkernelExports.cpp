// The exports of the point-matching library. No error crosses the boundary.
#include "algorithms/matching/PairSelection.h"

#define PAIRKERNEL_EXPORT extern "C" __attribute__((visibility("default")))

PAIRKERNEL_EXPORT std::int32_t Pairkernel_Scale(const std::uint8_t* source, std::uint8_t* destination,
                                                std::int32_t width, std::int32_t height, std::int32_t step) {
    return Pairkernel::ScaleImage(source, destination, width, height, step);
}

PAIRKERNEL_EXPORT std::int32_t Pairkernel_Process(MatchParam param, MatchResult** result, std::int32_t viewIndex) {
    try {
        return Pairkernel::ProcessMatch(param, result, viewIndex);
    } catch (...) {
        return -2;  // out of memory inside the matching
    }
}

PAIRKERNEL_EXPORT void Pairkernel_Free(MatchResult** result) {
    try {
        Pairkernel::FreeMatchResult(result);
    } catch (...) {
    }
}
