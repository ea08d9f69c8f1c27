#pragma once
// Building a coloured heat picture from a small grid of byte values: grey image, bilinear resize,
// 15 x 15 median smoothing, colour ramp and blending over a background frame; and writing 24-bit
// bitmap files. Every function answers false on a rejected input and then changes nothing.
//
// Bitmap pixel rows (outputs, backgrounds) are bottom-up and padded to the bitmap stride; the
// intermediate grey images are packed (rows of width x pixel bytes). Bits per pixel is 24 or 32;
// with 32 the fourth byte of a pixel is left as it is.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Avcore::HeatMapImage {

inline constexpr int kBitmapHeaderSize = 54;

// A grid of cell bytes with its size; copies copy the bytes.
struct GridData {
    int reserved = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<std::uint8_t> cells;
    int tag = 0;
    void Free() { cells.clear(); cells.shrink_to_fit(); }
};

// Bytes of one bitmap row: (width x bytes per pixel) rounded up to 4.
int BitmapStride(int width, int bits);

bool ComposeHeatMap(const std::uint8_t* background, std::uint8_t* output, std::uint8_t* grid,
                    int columns, int rows, int width, int height, int bits, bool stretch);
bool ColouriseGrid(int rows, const std::uint8_t* grid, std::uint32_t colour, int columns,
                   std::uint8_t* output);
bool WriteBitmapFile(std::size_t count, const std::uint8_t* pixels, const std::uint8_t* header,
                     const char* path);
bool StretchContrast(std::uint8_t* grid, int count);
bool GridToGray(int bits, int rows, std::uint8_t* output, const std::uint8_t* grid, int columns);
bool ResizeBilinear(int bits, std::uint8_t* output, const std::uint8_t* input, int inWidth,
                    int inHeight, int outWidth, int outHeight);
bool MedianFilter15(int bits, int height, std::uint8_t* image, int width);
bool ApplyColourRamp(int bits, const std::uint8_t* grey, std::uint8_t* output, int width, int height);
bool BlendOnBackground(int bits, int height, std::uint8_t* heat, const std::uint8_t* background,
                       int width);
bool FillEmptyPixels(int rows, std::uint8_t* pixels, std::uint32_t colour, int columns);

// A 54-byte header of a 24-bit bottom-up bitmap of that size.
std::vector<std::uint8_t> BitmapHeader24(int width, int height);

}  // namespace Avcore::HeatMapImage
