#pragma once
// A point of the engine's shapes: window pixels of the video area, or 0..8191 grid values.
#include <cstdint>

namespace Ruledraw {

struct Point {
    int32_t x;
    int32_t y;
};

inline bool operator==(const Point& a, const Point& b) {
    return a.x == b.x && a.y == b.y;
}

}  // namespace Ruledraw
