#pragma once
// The largest picture that a decoder of outside pictures takes: a device's stream frames and
// snapshots, and the picture files a page or a device names. A header of a few bytes can claim a
// picture of gigabytes; every such decoder holds the claim against this bound before it allocates
// anything of the picture's size, and refuses a picture that does not fit.
#include <cstdint>

namespace platform {

// The largest pictures devices send are 8K frames (7680 x 4320, 33 million pixels) and the wide
// panoramas of multi-sensor cameras; the bound leaves room above both.
inline constexpr std::uint64_t kLargestPictureSide = 16384;
inline constexpr std::uint64_t kLargestPicturePixels = std::uint64_t{8192} * 8192;
// What the largest picture takes at four bytes a pixel: no decoder asks for more for one picture.
inline constexpr std::uint64_t kLargestPictureBytes = kLargestPicturePixels * 4;

// True for a picture of at least one pixel whose sides and pixel count lie within the bound.
constexpr bool PictureSizeFits(std::uint64_t width, std::uint64_t height) {
    return width > 0 && height > 0 && width <= kLargestPictureSide && height <= kLargestPictureSide &&
           width * height <= kLargestPicturePixels;
}

}  // namespace platform
