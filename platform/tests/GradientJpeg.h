#pragma once
// Gradient pictures as JPEG for tests of the decoders and of what decodes cost: red across, green
// down, blue at 96; encoded a row at a time, so that a picture at the bound is never held whole.
#include <cstdint>
#include <vector>

namespace PictureTesting {

// 4:4:4 or 4:2:0; progressive or baseline. Empty when the library refused the picture.
std::vector<uint8_t> EncodeGradient(int width, int height, bool progressive, bool full444);

}  // namespace PictureTesting
