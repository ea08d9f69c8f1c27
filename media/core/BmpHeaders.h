#pragma once
// The 14-byte file header and 40-byte info header of an uncompressed BMP. Rows are padded to four
// bytes, as every reader expects.
#include <cstdint>

namespace Avcore {

constexpr int kBmpHeadersSize = 54;

inline int BmpRowBytes(int width, int bitsPerPixel) {
    return ((width * bitsPerPixel + 31) / 32) * 4;
}

#pragma pack(push, 1)
struct BmpInfoHeader {
    uint32_t size;
    int32_t width;
    int32_t height;
    uint16_t planes;
    uint16_t bitCount;
    uint32_t compression;
    uint32_t sizeImage;
    int32_t xPelsPerMeter;
    int32_t yPelsPerMeter;
    uint32_t clrUsed;
    uint32_t clrImportant;
};
#pragma pack(pop)
static_assert(sizeof(BmpInfoHeader) == 40);

inline BmpInfoHeader MakeBmpInfoHeader(int width, int height, int bitsPerPixel) {
    BmpInfoHeader header{};
    header.size = 40;
    header.width = width;
    header.height = height;
    header.planes = 1;
    header.bitCount = static_cast<uint16_t>(bitsPerPixel);
    return header;
}

// File header "BM", total size, two zero words, pixel offset 54.
void WriteBmpFileHeader(unsigned char* out, uint32_t totalSize);
// Both headers for a bottom-up image of the given size.
void WriteBmpHeaders(unsigned char* out, int width, int height, int bitsPerPixel);

}  // namespace Avcore
