/*
 * Turns two grey pictures into at most 50 full-resolution point pairs held in the caller's record.
 * ProcessMatch detects features in both pictures, matches them and passes the verified pairs to
 * FillMatchResult, which drops ambiguous points, allocates what the record lacks and scales the
 * coordinates. FreeMatchResult later releases those allocations, and both ends trace the record's
 * address so that calls can be paired. ScaleImage stands apart and works on raw pixels only.
 */
#include "algorithms/matching/PairSelection.h"

#include <cstdio>
#include <cstdlib>

#include "algorithms/matching/DescriptorMatching.h"
#include "algorithms/matching/FeatureExtraction.h"
#include "algorithms/matching/PairkernelTrace.h"

namespace Pairkernel {

namespace {

// The debugger output of the library: standard error.
void DebugOutput(const char* text) {
    std::fputs(text, stderr);
}

// Allocates the arrays and the count cell that are missing; false (every array freed) when one
// cannot be had.
bool AllocateResult(MatchResult& result) {
    // Pointers to the record's own fields, so allocating and freeing below write straight back
    // into the record.
    float** arrays[] = {&result.main_x, &result.main_y, &result.sub_x, &result.sub_y};
    for (float** array : arrays) {
        // An array already present is reused, so it must have room for kMatchResultCapacity
        // floats, and the record's pointers must be null or valid on entry.
        if (*array == nullptr) {
            *array = static_cast<float*>(std::malloc(sizeof(float) * kMatchResultCapacity));
        }
    }
    for (float** array : arrays) {
        if (*array == nullptr) {
            // One failure empties all four, including arrays kept from an earlier call, so the
            // record never holds a partial set.
            for (float** other : arrays) {
                std::free(*other);
                *other = nullptr;
            }
            return false;
        }
    }
    return true;
}

// The first 50 candidates in the order of the reseeded generator.
std::vector<PairCandidate> ShuffledFirstFifty(const std::vector<PairCandidate>& candidates) {
    // Needs at least 50 candidates; FillMatchResult calls this only with more. Candidates past the
    // fiftieth are never chosen.
    std::vector<PairCandidate> waiting(candidates.begin(), candidates.begin() + kMatchResultCapacity);
    std::vector<PairCandidate> chosen;
    chosen.reserve(kMatchResultCapacity);
    for (int t = 0; t < kMatchResultCapacity; ++t) {
        // The seeds run 500, 490, down to 10, so the order depends only on the C library's rand.
        // This also resets the generator for the whole process.
        std::srand(static_cast<unsigned>(500 - 10 * t));
        const int r = std::rand();
        // The divisor equals the number still waiting, 50 at first and 1 at the end, so the
        // position is in range and each candidate is taken exactly once.
        const std::size_t position = static_cast<std::size_t>(r % (kMatchResultCapacity - t));
        chosen.push_back(waiting[position]);
        waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(position));
    }
    return chosen;
}

}  // namespace

std::vector<PairCandidate> VerifiedCandidates(const Matching::FeatureImage& a, const Matching::FeatureImage& b,
                                              const Matching::MatchSet& set) {
    std::vector<PairCandidate> candidates;
    // An entry without a mask byte counts as unverified.
    for (std::size_t k = 0; k < set.matches.size() && k < set.mask.size(); ++k) {
        if (set.mask[k] == 0) {
            continue;
        }
        const Matching::Keypoint& pa = a.points[set.matches[k].first];
        const Matching::Keypoint& pb = b.points[set.matches[k].second];
        candidates.push_back({pa.x, pa.y, pb.x, pb.y});
    }
    return candidates;
}

std::vector<PairCandidate> WithoutSharedPoints(const std::vector<PairCandidate>& candidates) {
    // Marking first and removing later matters for groups: of three candidates with the same point
    // in A, all three go, whereas erasing the first two at once would let the third survive.
    std::vector<bool> dropped(candidates.size(), false);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        for (std::size_t j = i + 1; j < candidates.size(); ++j) {
            const PairCandidate& p = candidates[i];
            const PairCandidate& q = candidates[j];
            if ((p.xA == q.xA && p.yA == q.yA) || (p.xB == q.xB && p.yB == q.yB)) {
                dropped[i] = true;
                dropped[j] = true;
            }
        }
    }
    std::vector<PairCandidate> kept;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!dropped[i]) {
            kept.push_back(candidates[i]);
        }
    }
    return kept;
}

bool UsableParameters(const MatchParam& param) {
    // With viewNumber at least sensorNum, their integer quotient is 1 or more, and FillMatchResult
    // divides by that quotient.
    return param.sensorNum > 0 && param.viewNumber >= param.sensorNum && param.widthA > 0 && param.heightA > 0 &&
           param.widthB > 0 && param.heightB > 0;
}

std::int32_t FillMatchResult(const MatchParam& param, const std::vector<PairCandidate>& candidates,
                             MatchResult& result, std::int32_t viewIndex) {
    const std::vector<PairCandidate> remaining = WithoutSharedPoints(candidates);
    // Tested before any allocation, so this failure leaves the record untouched.
    if (remaining.size() <= 3) {
        std::printf("right point num are %d right_num<4\n", static_cast<int>(remaining.size()));
        return -1;
    }
    if (!AllocateResult(result)) {
        return -2;
    }
    char line[128];
    std::snprintf(line, sizeof(line), "%s %d\n", "ballIndex:", viewIndex);
    DebugOutput(line);
    if (result.feature_num == nullptr) {
        result.feature_num = static_cast<std::int32_t*>(std::malloc(sizeof(std::int32_t)));
        if (result.feature_num == nullptr) {
            return -2;
        }
    }
    // Integer division comes before the cast, so each factor is a whole number: 3840 / 1280 gives
    // 3.
    const float sxA = static_cast<float>(param.fullWidthA / param.widthA);
    const float syA = static_cast<float>(param.fullHeightA / param.heightA);
    const float sxB = static_cast<float>(param.fullWidthB / param.widthB);
    const float syB = static_cast<float>(param.fullHeightB / param.heightB);
    // With 8 views and 4 sensors, two views share a sensor, so view 5 belongs to sensor 2 and a
    // widthA of 1280 gives an offset of 2560.
    const float xOffset = static_cast<float>(param.widthA * (viewIndex / (param.viewNumber / param.sensorNum)));
    const std::vector<PairCandidate> chosen =
        remaining.size() <= static_cast<std::size_t>(kMatchResultCapacity)
            ? remaining
            : ShuffledFirstFifty(remaining);
    *result.feature_num = static_cast<std::int32_t>(chosen.size());
    for (std::size_t t = 0; t < chosen.size(); ++t) {
        // The offset is in working pixels, so it is added before scaling: (10 + 2560) * 3 = 7710.
        result.main_x[t] = (chosen[t].xA + xOffset) * sxA;
        result.main_y[t] = chosen[t].yA * syA;
        result.sub_x[t] = chosen[t].xB * sxB;
        result.sub_y[t] = chosen[t].yB * syB;
    }
    for (std::size_t t = 0; t < chosen.size(); ++t) {
        std::snprintf(line, sizeof(line), "%f %f %f %f %d:\n", result.main_x[t], result.main_y[t], result.sub_x[t],
                      result.sub_y[t], *result.feature_num);
        DebugOutput(line);
    }
    AppendTraceLines({std::string("handle_out_ address in Pairkernel_Process:") + AddressText(&result)});
    return 1;
}

std::int32_t ProcessMatch(const MatchParam& param, MatchResult** result, std::int32_t viewIndex) {
    // Every divisor below comes from the caller's request: refuse what would divide by zero.
    if (result == nullptr || *result == nullptr || !UsableParameters(param) || param.imageA == nullptr ||
        param.imageB == nullptr) {
        return -1;
    }
    Matching::FeatureImage a =
        Matching::DetectAndDescribe({param.imageA, param.widthA, param.heightA}, Matching::kPairkernelPreset, 0);
    if (a.size() == 0) {
        return -1;
    }
    Matching::FeatureImage b =
        Matching::DetectAndDescribe({param.imageB, param.widthB, param.heightB}, Matching::kPairkernelPreset, 1);
    if (b.size() == 0) {
        return -1;
    }
    const Matching::MatchSet set = Matching::MatchFeatureSets(a, b);
    const std::vector<PairCandidate> candidates = VerifiedCandidates(a, b, set);
    // Counts the pairs before shared points are dropped; FillMatchResult applies its own lower
    // limit afterwards.
    if (candidates.size() < static_cast<std::size_t>(kMinimumVerified)) {
        std::printf("Matchpts =%d < %d,return -1\n", static_cast<int>(candidates.size()), kMinimumVerified);
        return -1;
    }
    return FillMatchResult(param, candidates, **result, viewIndex);
}

std::int32_t ScaleImage(const std::uint8_t* source, std::uint8_t* destination, std::int32_t width, std::int32_t height,
                        std::int32_t step) {
    if (step <= 0) {
        return -1;
    }
    // Rounding down keeps every sample inside the picture: width 7 with step 2 gives 3 columns,
    // read from 0, 2 and 4.
    const std::int32_t w = width / step;
    const std::int32_t h = height / step;
    if (source == nullptr || destination == nullptr) {
        // Missing buffers are accepted when the output would be empty, since nothing would be
        // copied.
        return w > 0 && h > 0 ? -1 : 1;
    }
    for (std::int32_t i = 0; i < h; ++i) {
        for (std::int32_t j = 0; j < w; ++j) {
            destination[static_cast<std::size_t>(i) * w + j] =
                source[static_cast<std::size_t>(i) * step * width + static_cast<std::size_t>(j) * step];
        }
    }
    return 1;
}

void FreeMatchResult(MatchResult** result) {
    if (result == nullptr || *result == nullptr) {
        return;
    }
    MatchResult& record = **result;
    std::vector<std::string> lines;
    // Taking the pointer by reference lets the record's field be cleared, so a second call frees
    // nothing twice. Only what was really freed gets a line.
    auto release = [&lines](auto*& target, const char* line) {
        if (target != nullptr) {
            std::free(target);
            target = nullptr;
            lines.emplace_back(line);
        }
    };
    release(record.feature_num, "free feature_num");
    release(record.main_x, "free main_x");
    release(record.main_y, "free main_y");
    release(record.sub_x, "free sub_x");
    release(record.sub_y, "free sub_y");
    // The record itself stays with the caller; only its targets are freed.
    lines.push_back(std::string("handle_out_ address in Pairkernel_Free:") + AddressText(&record));
    AppendTraceLines(lines);
}

}  // namespace Pairkernel
