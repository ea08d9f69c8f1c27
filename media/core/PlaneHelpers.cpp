/*
 * Turns, mirrors and resizes packed byte planes. Arguments are checked before anything is written,
 * so a refused call leaves the buffers as they were. Quarter turns and scaling within one buffer
 * read from a temporary copy, because they would otherwise overwrite bytes still to be read, while
 * the mirrors and the half turn swap bytes inside the plane. The I420 turns write to a second
 * buffer and run one rotation routine over the three planes in turn.
 */
#include "media/core/PlaneHelpers.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Avcore {

namespace {

bool Usable(const void* plane, int width, int height) {
    return plane != nullptr && width >= 1 && height >= 1;
}

// Both factors are widened before the multiplication, so the product is not limited to the int
// range. A negative size would turn into a huge count, which is why the public functions check
// sizes first.
std::size_t Area(int width, int height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

// Output row i is input column i read from the bottom row up.
void RotateClockwiseInto(unsigned char* dst, const unsigned char* src, int width, int height) {
    // The output has width rows of height bytes. A 3 x 2 plane with rows 0 1 2 and 3 4 5 becomes
    // the rows 3 0, 4 1 and 5 2.
    for (int i = 0; i < width; ++i) {
        for (int j = 0; j < height; ++j) {
            dst[Area(i, height) + j] = src[Area(height - 1 - j, width) + i];
        }
    }
}

// Output row i is input column width - 1 - i read from the top row down.
void RotateCounterClockwiseInto(unsigned char* dst, const unsigned char* src, int width, int height) {
    for (int i = 0; i < width; ++i) {
        for (int j = 0; j < height; ++j) {
            dst[Area(i, height) + j] = src[Area(j, width) + (width - 1 - i)];
        }
    }
}

template <class Rotate>
bool RotateInPlace(unsigned char* plane, int width, int height, Rotate rotate) {
    if (!Usable(plane, width, height)) {
        return false;
    }
    std::vector<unsigned char> copy(plane, plane + Area(width, height));
    rotate(plane, copy.data(), width, height);
    return true;
}

// The two buffers must not overlap, since no copy is taken here.
template <class Rotate>
bool RotateI420(unsigned char* dst, const unsigned char* src, int width, int height, Rotate rotate) {
    if (dst == nullptr || !Usable(src, width, height)) {
        return false;
    }
    // Odd sizes round down: a 5 x 5 frame has 2 x 2 chroma planes, with U at byte 25 and V at byte
    // 29.
    const int chromaWidth = width / 2;
    const int chromaHeight = height / 2;
    rotate(dst, src, width, height);
    if (chromaWidth < 1 || chromaHeight < 1) {
        return true;
    }
    const std::size_t luma = Area(width, height);
    const std::size_t chroma = Area(chromaWidth, chromaHeight);
    rotate(dst + luma, src + luma, chromaWidth, chromaHeight);
    rotate(dst + luma + chroma, src + luma + chroma, chromaWidth, chromaHeight);
    return true;
}

}  // namespace

bool RotatePlaneClockwise(unsigned char* plane, int width, int height) {
    return RotateInPlace(plane, width, height, RotateClockwiseInto);
}

bool RotatePlaneCounterClockwise(unsigned char* plane, int width, int height) {
    return RotateInPlace(plane, width, height, RotateCounterClockwiseInto);
}

bool MirrorPlane(unsigned char* plane, int width, int height) {
    if (!Usable(plane, width, height)) {
        return false;
    }
    for (int y = 0; y < height; ++y) {
        std::reverse(plane + Area(y, width), plane + Area(y + 1, width));
    }
    return true;
}

bool FlipPlaneVertical(unsigned char* plane, int width, int height) {
    if (!Usable(plane, width, height)) {
        return false;
    }
    // With an odd height the middle row stays where it is.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        std::swap_ranges(plane + Area(top, width), plane + Area(top + 1, width), plane + Area(bottom, width));
    }
    return true;
}

bool RotatePlane180(unsigned char* plane, int width, int height) {
    if (!Usable(plane, width, height)) {
        return false;
    }
    // Reversing the whole byte run reverses the row order and the bytes within the rows at once.
    std::reverse(plane, plane + Area(width, height));
    return true;
}

bool RotateI420Clockwise(unsigned char* dst, const unsigned char* src, int width, int height) {
    return RotateI420(dst, src, width, height, RotateClockwiseInto);
}

bool RotateI420CounterClockwise(unsigned char* dst, const unsigned char* src, int width, int height) {
    return RotateI420(dst, src, width, height, RotateCounterClockwiseInto);
}

// The buffer must have room for the larger of the two sizes, as an enlarged plane is written back
// into it.
bool ResamplePlaneNearest(unsigned char* plane, int srcWidth, int srcHeight, int dstWidth, int dstHeight) {
    if (!Usable(plane, srcWidth, srcHeight) || dstWidth < 1 || dstHeight < 1) {
        return false;
    }
    std::vector<unsigned char> copy(plane, plane + Area(srcWidth, srcHeight));
    for (int y = 0; y < dstHeight; ++y) {
        // Rounds down to a source row: 4 rows scaled to 2 take rows 0 and 2.
        const int sy =
            std::min(srcHeight - 1, static_cast<int>(static_cast<long long>(y) * srcHeight / dstHeight));
        for (int x = 0; x < dstWidth; ++x) {
            const int sx =
                std::min(srcWidth - 1, static_cast<int>(static_cast<long long>(x) * srcWidth / dstWidth));
            plane[Area(y, dstWidth) + x] = copy[Area(sy, srcWidth) + sx];
        }
    }
    return true;
}

}  // namespace Avcore
