#pragma once

#include <cstdint>
#include <vector>

#include "interfaces/types/AudioRecords.h"

namespace Soundkit {

// Output gathered across library calls and handed to the caller within its limit; what does not fit
// waits for the next call.
class Accumulator {
  public:
    void Reset(size_t capacity);
    void Append(const uint8_t* data, int32_t length);
    // Copies at most `room` bytes (none when it is not positive) into out's data and sets its
    // length; true when bytes are left over.
    bool Deliver(int32_t room, AudioBuf& out);
    void Drop() { held_ = 0; }
    int32_t held() const { return static_cast<int32_t>(held_); }

  private:
    std::vector<uint8_t> bytes_;
    size_t held_ = 0;
};

}  // namespace Soundkit
