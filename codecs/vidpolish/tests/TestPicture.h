#pragma once
// A picture of the tests: three planes in buffers of exactly their size (so AddressSanitizer sees a
// step past the last row), strides optionally wider than the planes, and a PostprocessFrame over them.
#include <cstdint>
#include <vector>

#include "codecs/vidpolish/Vidpolish.h"

namespace VidpolishTest {

class TestPicture {
  public:
    // `misaligned` starts every plane one byte into its buffer, off every vector alignment.
    TestPicture(int width, int height, int lumaPadding = 0, int chromaPadding = 0, bool misaligned = false);
    TestPicture(const TestPicture& other);
    TestPicture& operator=(const TestPicture&) = delete;

    PostprocessFrame* frame() { return &frame_; }
    int width() const { return frame_.width; }
    int height() const { return frame_.height; }

    uint8_t& Y(int x, int y) { return y_[offset_ + y * frame_.yStride + x]; }
    uint8_t& U(int x, int y) { return u_[offset_ + y * frame_.uStride + x]; }
    uint8_t& V(int x, int y) { return v_[offset_ + y * frame_.vStride + x]; }

    void Fill(uint8_t luma, uint8_t cb, uint8_t cr);
    // Independent pseudo-random samples; `smoothing` 1 averages each over its 3 x 3 neighbourhood,
    // `blocky` adds a level per 8 x 8 block, so the filters meet flat, busy and blocky areas.
    void FillRandom(uint32_t seed, bool smoothing, bool blocky);

    // Every sample of the picture (row padding left out), for comparisons.
    std::vector<uint8_t> Samples() const;

  private:
    void Bind();

    std::vector<uint8_t> y_;
    std::vector<uint8_t> u_;
    std::vector<uint8_t> v_;
    size_t offset_ = 0;
    PostprocessFrame frame_{};
};

// xorshift32: small, deterministic, the same on every machine.
class XorShift32 {
  public:
    explicit XorShift32(uint32_t seed) : state_(seed) {}
    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

  private:
    uint32_t state_;
};

// One quantiser per macroblock of a width x height picture, all `value`, qpStride = columns.
struct QuantiserMap {
    QuantiserMap(int width, int height, int value);
    std::vector<int8_t> qp;
    int stride;
};

}  // namespace VidpolishTest
