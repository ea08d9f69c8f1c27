#pragma once
// The files the stitching stand-in writes for a laid-out panorama, each whole or not at all: a file
// that cannot be written leaves the earlier one of its name as it was.
#include <cstdint>
#include <string>
#include <vector>

namespace Seamweave {

struct PlacedPicture {
    std::int32_t width;
    std::int32_t height;
    std::int32_t third;
    std::int32_t offsetX;
};

// An 8-bit grey BMP (bottom-up rows padded to 4 bytes, grey palette); false when it cannot be written.
bool WriteGreyBmp(const std::string& path, const std::vector<std::uint8_t>& pixels, int width, int height);

bool WriteProjectFile(const std::string& path, const std::vector<PlacedPicture>& pictures, int width, int height);
bool WriteConfigFile(const std::string& path, const std::vector<PlacedPicture>& pictures, int width, int height);

}  // namespace Seamweave
