/*
 * Gathers bytes at the end of one vector and hands them out from its front. held_, not the
 * vector's size, tells how many bytes count, so Drop and Deliver leave the storage for the next
 * Append. After Deliver the rest starts at index 0 again: of 10 bytes, a room of 4 leaves 6.
 */
#include "codecs/soundkit/Accumulator.h"

#include <algorithm>
#include <cstring>

namespace Soundkit {

void Accumulator::Reset(size_t capacity) {
    bytes_.clear();
    bytes_.reserve(capacity);
    held_ = 0;
}

void Accumulator::Append(const uint8_t* data, int32_t length) {
    if (length <= 0) {
        return;
    }
    if (bytes_.size() < held_ + static_cast<size_t>(length)) {
        bytes_.resize(held_ + static_cast<size_t>(length));
    }
    std::memcpy(bytes_.data() + held_, data, static_cast<size_t>(length));
    held_ += static_cast<size_t>(length);
}

bool Accumulator::Deliver(int32_t room, AudioBuf& out) {
    out.datalen = 0;
    if (held_ == 0 || room <= 0) {
        return held_ > 0;
    }
    const size_t give = std::min(held_, static_cast<size_t>(room));
    std::memcpy(out.pData, bytes_.data(), give);
    out.datalen = static_cast<int32_t>(give);
    std::memmove(bytes_.data(), bytes_.data() + give, held_ - give);
    held_ -= give;
    return held_ > 0;
}

}  // namespace Soundkit
