#pragma once
// On-screen texts over a window's video: a block of coloured lines at a grid position (from a JSON
// event of the stream) and a stream text record (a fixed 16-byte record and its text).
#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/types/wpRect.h"
#include "media/core/CTextPen.h"

namespace Avcore {

struct OSDTextLine {
    CTextPen pen;
    std::string text;
};

struct OSDTextBlock {
    wpRect rect;  // on the 0..8191 grid; left and top place the block
    int alignment;  // nonzero: right-aligned
    std::vector<OSDTextLine> lines;
};

// The 16-byte record that comes with a stream text, little-endian.
struct StreamTextRecord {
    uint16_t x;  // 0..8191
    uint16_t y;
    uint8_t size;  // font size in pixels
    uint8_t alignment;
    uint8_t unused[6];
    uint32_t color;  // red 31..24, green 23..16, blue 15..8, alpha 7..0
};
static_assert(sizeof(StreamTextRecord) == 16);

struct StreamText {
    StreamTextRecord record;
    std::string text;
};

}  // namespace Avcore
