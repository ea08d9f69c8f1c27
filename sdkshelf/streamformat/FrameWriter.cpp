/*
 * Lays a header and its payload end to end in one buffer. Write completes and seals its own copy
 * of the header, then hands it to WriteAsIs for the copying.
 */
#include "sdkshelf/streamformat/FrameWriter.h"

#include <cstring>

#include "sdkshelf/streamformat/FrameCheck.h"

namespace Streamformat {

std::vector<uint8_t> FrameWriter::Write(FrameHeader header, const std::vector<uint8_t>& payload) {
    header.magic = kFrameMagic;
    header.headerSize = kFrameHeaderSize;
    header.payloadLength = static_cast<uint32_t>(payload.size());
    // Sealing must follow the three assignments above, because the header check covers those
    // fields.
    SealFrame(header, payload);
    return WriteAsIs(header, payload);
}

std::vector<uint8_t> FrameWriter::WriteAsIs(const FrameHeader& header, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> bytes(sizeof(FrameHeader) + payload.size());
    std::memcpy(bytes.data(), &header, sizeof(FrameHeader));
    if (!payload.empty()) {
        std::memcpy(bytes.data() + sizeof(FrameHeader), payload.data(), payload.size());
    }
    return bytes;
}

}  // namespace Streamformat
