#pragma once
// JPEG encoding and decoding of RGB pictures in memory. Damaged input is a failed result, never a
// process exit (the library's default error handler is replaced).
#include <cstddef>
#include <cstdint>
#include <functional>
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
    // False for data that is not a whole baseline or progressive JPEG picture (refused at the
    // library's first warning), and for a picture whose header claims a size beyond the picture
    // bound or a decode past the budget (platform/PictureBound.h), which is refused before its
    // pixels are allocated. `picture` is left as it was on failure.
    static bool Decode(const uint8_t* data, size_t length, Picture& picture);
    // Where the rows of a picture of width x height go, asked for once the header is read: the
    // first of `height` rows laid one after the other, or null to refuse the picture.
    using RowsFor = std::function<uint8_t*(int width, int height)>;
    // The same into the caller's rows of width * 4 bytes, red, green, blue and 255, with no copy
    // between; the rows may be left part-written on failure.
    static bool DecodeRgba(const uint8_t* data, size_t length, const RowsFor& rowsFor);
    // The size the picture's header claims, read without decoding it; false when the header cannot
    // be read or claims a picture that Decode refuses before decoding.
    static bool ReadSize(const uint8_t* data, size_t length, int& width, int& height);
};

}  // namespace Streamformat
