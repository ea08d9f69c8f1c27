#pragma once
// The largest picture that a decoder of outside pictures takes: a device's stream frames and
// snapshots, and the picture files a page or a device names. A header of a few bytes can claim a
// picture of gigabytes; every such decoder holds the claim against this bound before it allocates
// anything of the picture's size, and refuses a picture that does not fit.
//
// What one decode may hold: the picture it hands out (at most `kLargestPictureBytes`) and, beside
// it, at most `kLargestDecodeWorkBytes` of working memory, the decoding library's own included. A
// picture whose working memory would pass that budget is refused as one past the bound is, before
// the memory is taken; a picture file larger than `kLargestPictureFileBytes` is refused before it is
// read.
#include <cstdint>

namespace platform {

// The largest pictures devices send are 8K frames (7680 x 4320, 33 million pixels) and the wide
// panoramas of multi-sensor cameras; the bound leaves room above both.
inline constexpr std::uint64_t kLargestPictureSide = 16384;
inline constexpr std::uint64_t kLargestPicturePixels = std::uint64_t{8192} * 8192;
// What the largest picture takes at four bytes a pixel: no decoder hands out more for one picture.
inline constexpr std::uint64_t kLargestPictureBytes = kLargestPicturePixels * 4;
// 448 MiB, seven bytes a pixel of the largest picture: a progressive JPEG keeps every coefficient
// of the whole picture until its last scan (two bytes each, six bytes a pixel for three components
// at full resolution, 384 MiB), and the seventh byte is for the library's rows and tables.
inline constexpr std::uint64_t kLargestDecodeWorkBytes = kLargestPicturePixels * 7;
// The largest picture file taken: a 32-bit BMP of the largest picture and its headers, rounded up
// to the next MiB. Also the bound of a face picture a page registers.
inline constexpr std::uint64_t kLargestPictureFileBytes = kLargestPictureBytes + (std::uint64_t{1} << 20);

// True for a picture of at least one pixel whose sides and pixel count lie within the bound.
constexpr bool PictureSizeFits(std::uint64_t width, std::uint64_t height) {
    return width > 0 && height > 0 && width <= kLargestPictureSide && height <= kLargestPictureSide &&
           width * height <= kLargestPicturePixels;
}

// Deflate, which PNG pictures are packed with, makes at most 1,032 bytes of one, and a PNG picture
// takes at least a bit a pixel and a filter byte a row: true when `length` bytes of PNG can hold a
// picture of width x height at all (a few hundred bytes cannot be one of millions of pixels).
constexpr bool PngDataCanHold(std::uint64_t width, std::uint64_t height, std::uint64_t length) {
    return length * 1032 >= height * (1 + (width + 7) / 8);
}

// True for a file size that a picture file may have.
constexpr bool PictureFileSizeFits(std::uint64_t size) {
    return size <= kLargestPictureFileBytes;
}

// One event notification of a device, held against these before its text is parsed: the parse
// takes some hundred bytes a value, so 17 MB of small events would take gigabytes. The largest
// notifications devices send are batches of a few thousand face events (some hundred kilobytes)
// and traffic scenes of a few dozen objects; both bounds leave room above them.
inline constexpr std::uint64_t kLargestNotificationTextBytes = std::uint64_t{8} << 20;
inline constexpr std::uint64_t kLargestNotificationEvents = 8192;

// True for a notification of `textBytes` bytes that lists `events` events.
constexpr bool NotificationFits(std::uint64_t textBytes, std::uint64_t events) {
    return textBytes <= kLargestNotificationTextBytes && events <= kLargestNotificationEvents;
}

}  // namespace platform
