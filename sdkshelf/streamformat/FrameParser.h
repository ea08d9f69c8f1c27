#pragma once
// Reads frames from a byte stream that may arrive in pieces of any size. Damaged bytes are skipped up
// to the next header magic, so one bad block costs at most the frames it touches.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sdkshelf/streamformat/FrameHeader.h"

namespace Streamformat {

struct Frame {
    FrameHeader header{};
    std::vector<uint8_t> payload;
};

class FrameParser {
  public:
    void Feed(const uint8_t* data, size_t length);
    // Takes the next complete frame out; false when none is complete yet.
    bool Next(Frame& frame);
    // Bytes dropped while looking for a header.
    uint64_t SkippedBytes() const { return skipped_; }
    size_t PendingBytes() const { return buffer_.size() - start_; }
    void Reset();

    // Parses exactly one frame at the start of data; false when it is not a whole, valid frame.
    static bool ParseOne(const uint8_t* data, size_t length, Frame& frame, size_t* consumed = nullptr);

  private:
    static bool HeaderValid(const FrameHeader& header);
    void Compact();

    std::vector<uint8_t> buffer_;
    size_t start_ = 0;
    uint64_t skipped_ = 0;
};

}  // namespace Streamformat
