/*
 * Fills in the 54 bytes ahead of BMP pixels: the file header bytewise, then the packed info
 * struct.
 */
#include "media/core/BmpHeaders.h"

#include <cstring>

namespace Avcore {

namespace {

void PutLe32(unsigned char* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first whatever the host's byte order: 54 becomes 36 00 00 00 in hex.
        out[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

}  // namespace

void WriteBmpFileHeader(unsigned char* out, uint32_t totalSize) {
    out[0] = 'B';
    out[1] = 'M';
    PutLe32(out + 2, totalSize);
    PutLe32(out + 6, 0);
    PutLe32(out + 10, kBmpHeadersSize);
}

void WriteBmpHeaders(unsigned char* out, int width, int height, int bitsPerPixel) {
    // 3 x 2 pixels at 24 bits: rows pad to 12 bytes, total 78.
    const uint32_t total = static_cast<uint32_t>(BmpRowBytes(width, bitsPerPixel) * height + kBmpHeadersSize);
    WriteBmpFileHeader(out, total);
    const BmpInfoHeader info = MakeBmpInfoHeader(width, height, bitsPerPixel);
    std::memcpy(out + 14, &info, sizeof(info));
}

}  // namespace Avcore
