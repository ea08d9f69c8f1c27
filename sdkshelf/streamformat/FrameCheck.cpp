/*
 * Computes CRC-32 values and uses them to seal frames and to test them later. SealFrame and
 * CheckFrame go through the same two helpers, which keeps the bytes covered identical on both
 * sides.
 */
#include "sdkshelf/streamformat/FrameCheck.h"

#include <array>

namespace Streamformat {

namespace {

std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t value = n;
        for (int bit = 0; bit < 8; ++bit) {
            // The polynomial is in its bit-reversed form, so bits leave at the low end and the
            // shift goes right.
            value = (value & 1u) != 0 ? 0xEDB88320u ^ (value >> 1) : value >> 1;
        }
        table[n] = value;
    }
    return table;
}

uint32_t HeaderCheckOf(const FrameHeader& header) {
    return Crc32(reinterpret_cast<const uint8_t*>(&header), offsetof(FrameHeader, headerCheck));
}

uint32_t DataCheckOf(const std::vector<uint8_t>& payload) {
    return Crc32(payload.data(), payload.size());
}

}  // namespace

uint32_t Crc32(const uint8_t* data, size_t length, uint32_t crc) {
    static const std::array<uint32_t, 256> table = MakeCrcTable();
    // The inversions here and on return cancel between calls, so the result for one block can be
    // passed in as `crc` to continue with the next.
    crc = ~crc;
    for (size_t i = 0; i < length; ++i) {
        crc = table[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
    }
    return ~crc;
}

void SealFrame(FrameHeader& header, const std::vector<uint8_t>& payload) {
    // The data check has to be set first because the header check covers it.
    header.dataCheck = DataCheckOf(payload);
    header.headerCheck = HeaderCheckOf(header);
}

FrameIntegrity CheckFrame(const FrameHeader& header, const std::vector<uint8_t>& payload) {
    if (header.headerCheck != HeaderCheckOf(header)) {
        return FrameIntegrity::kHeaderAltered;
    }
    if (header.dataCheck != DataCheckOf(payload)) {
        return FrameIntegrity::kDataAltered;
    }
    return FrameIntegrity::kIntact;
}

}  // namespace Streamformat
