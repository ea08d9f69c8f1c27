#pragma once
// Bitmap files and the pixel rows they hold: read as their headers describe them (1, 4, 8, 16,
// 24 or 32 bits, rows bottom-up or top-down, 16 bits as 5-5-5 or by bit masks), written as 24
// bits bottom-up. Bad or short data is refused, never read past.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Raster.h"

namespace Panekit {

class PaneBitmap {
  public:
    // False, leaving `out` as it was, when the file is not a bitmap this reads.
    static bool ReadFile(const std::string& path, platform::Raster& out);
    static bool Decode(const std::uint8_t* data, std::size_t size, platform::Raster& out);
    // Rows as a bitmap file holds them: bottom-up, each padded to 4 bytes, 24 or 32 bits.
    static bool FromRows(const void* pixels, int width, int height, int bits, platform::Raster& out);
    // The picture as a 24-bit file of width x height (scaled by nearest pixel when its size differs).
    static bool WriteFile(const std::string& path, const platform::Raster& picture, int width, int height);
    static std::size_t RowBytes(int width, int bits) {
        return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32 * 4;
    }
};

}  // namespace Panekit
