#pragma once
// JPEG encoding and decoding of RGB pictures in memory. Damaged input is a failed result, never a
// process exit (the library's default error handler is replaced).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sdkshelf/streamformat/Picture.h"

namespace Streamformat {

class JpegCodec {
  public:
    // Empty on failure.
    static std::vector<uint8_t> Encode(const Picture& picture, int quality);
    // The same from rows of width * 4 bytes, red, green, blue and a fourth byte left out (a
    // screen raster as it is, without a copy to RGB). Empty on failure.
    static std::vector<uint8_t> EncodeRgbx(const uint8_t* pixels, int width, int height, int quality);
    // False for data that is not a whole baseline or progressive JPEG picture, and for a picture
    // whose header claims a size beyond the picture bound (platform/PictureBound.h), which is
    // refused before its pixels are allocated.
    static bool Decode(const uint8_t* data, size_t length, Picture& picture);
    // The size the picture's header claims, read without decoding it; false when the header cannot
    // be read or claims a size beyond the picture bound.
    static bool ReadSize(const uint8_t* data, size_t length, int& width, int& height);
};

}  // namespace Streamformat
