#pragma once
// The check values that seal a frame of the stream format: the data check covers the payload, the
// header check every header byte before it (the data check included). A sealed frame that is
// changed afterwards no longer matches: the watermark check of the play library tells which part.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sdkshelf/streamformat/FrameHeader.h"

namespace Streamformat {

enum class FrameIntegrity {
    kIntact,
    kHeaderAltered,
    kDataAltered,
};

uint32_t Crc32(const uint8_t* data, size_t length, uint32_t crc = 0);

// Fills both check values for the payload.
void SealFrame(FrameHeader& header, const std::vector<uint8_t>& payload);
// The header is tested first: a payload whose header no longer holds is not judged by it.
FrameIntegrity CheckFrame(const FrameHeader& header, const std::vector<uint8_t>& payload);

}  // namespace Streamformat
