#pragma once
// One text of the stream-carried on-screen display: up to 256 zero-terminated UTF-8 lines placed
// in video pixels.
#include <cstdint>

#include "sdkshelf/reelcast/ReelcastApi.h"

namespace Avcore {

struct SvacOsdItem {
    static constexpr int kLines = 256;
    static constexpr int kLineSize = 256;

    int32_t header[14];
    char lines[kLines][kLineSize];
    int32_t x;
    int32_t y;
    int32_t fontSize;
    int32_t lineCount;
    int32_t alignment;  // 1: right-aligned at the block's right edge
    int32_t reserved;
};
static_assert(sizeof(SvacOsdItem) == 65616);

// A block of stream data as the player hands it over: the play library's decode information.
using SvacStreamRecord = ReelcastApi::DecodeInfo;

}  // namespace Avcore
