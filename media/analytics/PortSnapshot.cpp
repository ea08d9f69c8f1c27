/*
 * Grabs the picture of a play-library port in two calls: the first asks for its size, which fixes
 * the buffer for the second. Both library functions are called by name with the component context.
 */
#include "media/analytics/PortSnapshot.h"

#include "media/analytics/HeatMapImage.h"
#include "media/core/LibraryFunction.h"
#include "media/players/PlayLibrary.h"
#include "sdkshelf/reelcast/ReelcastApi.h"

namespace Avcore {

namespace {

// The play library's picture-size query: kind 3 fills 24 bytes, width and height first.
constexpr int kPictureInfoKind = 3;
constexpr int kPictureInfoSize = 24;
// Larger pictures are refused rather than grabbed.
constexpr std::int64_t kMostPixels = std::int64_t{1} << 26;

}  // namespace

bool GrabPortSnapshot(const ComponentContext& context, int port, int bytesPerPixel,
                      std::vector<std::uint8_t>& snapshot, int& width, int& height) {
    constexpr LibraryFunction<ReelcastApi::Fn::QueryInfo> query{kPlayLibraryModule, "REEL_QueryInfo"};
    constexpr LibraryFunction<ReelcastApi::Fn::GetPicBMPEx> grab{kPlayLibraryModule, "REEL_GetPicBMPEx"};
    std::int32_t info[kPictureInfoSize / 4] = {};
    int returned = 0;
    if (query(&context, port, kPictureInfoKind, reinterpret_cast<char*>(info), kPictureInfoSize, &returned) == 0) {
        return false;
    }
    const int w = info[0];
    const int h = info[1];
    // The product is taken in 64 bits, as two large ints could overflow before the comparison. The
    // limit of 2^26 pixels also keeps the int `size` below in range: at 4 bytes a pixel it is at
    // most 2^28 + 54.
    if (w <= 0 || h <= 0 || static_cast<std::int64_t>(w) * h > kMostPixels) {
        return false;
    }
    const int size = w * h * bytesPerPixel + HeatMapImage::kBitmapHeaderSize;
    std::vector<std::uint8_t> grabbed(static_cast<std::size_t>(size), 0);
    int written = 0;
    if (grab(&context, port, reinterpret_cast<char*>(grabbed.data()), size, &written, w, h, 1) == 0) {
        return false;
    }
    // The caller's three outputs change together, and only after the grab succeeded.
    snapshot = std::move(grabbed);
    width = w;
    height = h;
    return true;
}

}  // namespace Avcore
