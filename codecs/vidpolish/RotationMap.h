#pragma once
// Where a source pixel lands for each rotation type (W x H source plane).
namespace Vidpolish {

struct OutputPoint {
    int x;
    int y;
};

inline OutputPoint MapSourcePixel(int type, int width, int height, int x, int y) {
    switch (type) {
        case 1:  // 90 degrees clockwise: out(x', y') = in(y', H - 1 - x')
            return {height - 1 - y, x};
        case 4:  // 90 degrees counter-clockwise: out(x', y') = in(W - 1 - y', x')
            return {y, width - 1 - x};
        default:  // 180 degrees
            return {width - 1 - x, height - 1 - y};
    }
}

}  // namespace Vidpolish
