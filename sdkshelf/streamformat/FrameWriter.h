#pragma once
// Builds the bytes of one frame: header then payload.
#include <cstdint>
#include <vector>

#include "sdkshelf/streamformat/FrameHeader.h"

namespace Streamformat {

class FrameWriter {
  public:
    // A new frame: fills magic, header size and payload length and seals it with its check values;
    // the other header fields are taken as given.
    static std::vector<uint8_t> Write(FrameHeader header, const std::vector<uint8_t>& payload);
    // A frame passed on as it was received: the header exactly as given, check values included.
    static std::vector<uint8_t> WriteAsIs(const FrameHeader& header, const std::vector<uint8_t>& payload);
};

}  // namespace Streamformat
