#pragma once
// Builds the bytes of one frame: header then payload.
#include <cstdint>
#include <vector>

#include "sdkshelf/streamformat/FrameHeader.h"

namespace Streamformat {

class FrameWriter {
  public:
    // Fills magic, header size and payload length; the other header fields are taken as given.
    static std::vector<uint8_t> Write(FrameHeader header, const std::vector<uint8_t>& payload);
};

}  // namespace Streamformat
