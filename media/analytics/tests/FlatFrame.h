#pragma once
// The play library's answers for the heat-map tests' frame: a size query (kind 3) answering a frame
// of Width x Height at 25 frames a second, and a grab answering a flat 24-bit bitmap of one grey.
#include <cstdint>
#include <cstring>
#include <vector>

#include "media/analytics/HeatMapImage.h"

namespace AnalyticsTesting {

template <int Width, int Height>
int FrameSizeQuery(int, int kind, char* buffer, int size, int* returned) {
    if (kind != 3 || size < 24) {
        return 0;
    }
    const std::int32_t info[6] = {Width, Height, 25, 0, 0, 0};
    std::memcpy(buffer, info, sizeof info);
    *returned = 24;
    return 1;
}

template <std::uint8_t Grey>
int FlatFrameGrab(int, char* buffer, int size, int* written, int width, int height, int) {
    const int stride = Avcore::HeatMapImage::BitmapStride(width, 24);
    const int needed = stride * height + 54;
    if (size < needed) {
        return 0;
    }
    const std::vector<std::uint8_t> header = Avcore::HeatMapImage::BitmapHeader24(width, height);
    std::memcpy(buffer, header.data(), header.size());
    std::memset(buffer + 54, Grey, static_cast<std::size_t>(stride * height));
    *written = needed;
    return 1;
}

}  // namespace AnalyticsTesting
