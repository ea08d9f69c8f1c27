#pragma once
// What the point-matching library makes of the verified matches: the candidate pairs at working
// resolution, without points used twice, turned into at most 50 full-resolution pairs.
#include <cstdint>
#include <vector>

#include "algorithms/matching/FeatureTypes.h"
#include "algorithms/matching/MatchSet.h"
#include "algorithms/matching/PairkernelApi.h"

namespace Pairkernel {

constexpr int kMinimumVerified = 5;

struct PairCandidate {
    float xA, yA, xB, yB;
};

// The points of each verified entry (nonzero mask byte), in entry order.
std::vector<PairCandidate> VerifiedCandidates(const Matching::FeatureImage& a, const Matching::FeatureImage& b,
                                              const Matching::MatchSet& set);

// Drops both candidates of every two that share their point in A, and both of every two that share
// their point in B.
std::vector<PairCandidate> WithoutSharedPoints(const std::vector<PairCandidate>& candidates);

// True when the parameters allow the scale and offset divisions (no zero divisor).
bool UsableParameters(const MatchParam& param);

// Steps after matching: duplicates, allocation, the panorama offset and the output order.
// 1, -1 when 3 or fewer candidates remain, -2 when the arrays cannot be allocated.
std::int32_t FillMatchResult(const MatchParam& param, const std::vector<PairCandidate>& candidates,
                             MatchResult& result, std::int32_t viewIndex);

// The whole call: matching of both pictures, then FillMatchResult.
std::int32_t ProcessMatch(const MatchParam& param, MatchResult** result, std::int32_t viewIndex);

// Halves (or divides by step) a picture by sampling; -1 for step <= 0.
std::int32_t ScaleImage(const std::uint8_t* source, std::uint8_t* destination, std::int32_t width, std::int32_t height,
                        std::int32_t step);

void FreeMatchResult(MatchResult** result);

}  // namespace Pairkernel
