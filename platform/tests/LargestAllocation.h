#pragma once
// Tests of picture decoders: the largest single allocation the process makes while one of these
// watches and the live heap's peak, and the pictures whose headers claim a size far beyond the
// picture bound (the seeds of the picture fuzz drivers).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace PictureTesting {

// Watches every allocation of the process (malloc, calloc, realloc, the aligned ones and so operator
// new) and every free from its making to its end; not meant to be nested or made on two threads at
// once. Under a sanitizer, whose allocator owns malloc, the sanitizer's allocation hooks watch
// instead.
class LargestAllocation {
  public:
    LargestAllocation();
    ~LargestAllocation();
    LargestAllocation(const LargestAllocation&) = delete;
    LargestAllocation& operator=(const LargestAllocation&) = delete;

    // The largest size asked for in one allocation since the watch began.
    std::size_t Largest() const;
    // The most the live heap (the bytes allocated and not yet freed, by every thread) grew above
    // where it stood when the watch began.
    std::size_t PeakGrowth() const;
};

// A picture file of the given kind ("jpeg", "png" or "bmp") whose header claims 64,779 x 22,019
// pixels over a few bytes of data: the JPEG is the picture of the stream frame the stream fuzz driver
// stopped on, the others make the same claim.
std::vector<uint8_t> ClaimingPicture(const std::string& kind);
// The stream frame that claim came in: 8 x 8 in its frame header (the seed without its first byte).
std::vector<uint8_t> ClaimingStreamFrame();

inline constexpr uint32_t kClaimedWidth = 64779;
inline constexpr uint32_t kClaimedHeight = 22019;

}  // namespace PictureTesting
