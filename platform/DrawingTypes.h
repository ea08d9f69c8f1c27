/*
 * Plain value types and flag constants that hold a drawing context's state and select its text
 * layout and block operations.
 */
#pragma once

#include <cstdint>

#include "platform/Raster.h"

namespace platform {

enum class PenStyle { Solid, Null };

struct Pen {
    PenStyle style = PenStyle::Solid;
    int width = 1;
    ColorRef color = rgb(0, 0, 0);
};

// A hollow brush paints nothing, whatever its colour; shapes then show only their outline.
struct Brush {
    bool hollow = false;
    ColorRef color = rgb(255, 255, 255);
};

struct Size {
    int cx = 0;
    int cy = 0;
    bool operator==(const Size&) const = default;
};

enum class FillMode { Alternate = 1, Winding = 2 };

// Background modes for text.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Text layout flags.
constexpr std::uint32_t DT_LEFT = 0x0000;
// These flags are bits to combine with |. DT_LEFT is zero and cannot be tested for: left alignment
// is what remains when neither DT_CENTER nor DT_RIGHT is set.
constexpr std::uint32_t DT_CENTER = 0x0001;
constexpr std::uint32_t DT_RIGHT = 0x0002;
constexpr std::uint32_t DT_VCENTER = 0x0004;
constexpr std::uint32_t DT_BOTTOM = 0x0008;
constexpr std::uint32_t DT_SINGLELINE = 0x0020;
constexpr std::uint32_t DT_CALCRECT = 0x0400;

// Raster operations of the blits.
constexpr std::uint32_t SRCCOPY = 0x00CC0020;
constexpr std::uint32_t PATCOPY = 0x00F00021;
constexpr std::uint32_t BLACKNESS = 0x00000042;
constexpr std::uint32_t WHITENESS = 0x00FF0062;

}  // namespace platform
