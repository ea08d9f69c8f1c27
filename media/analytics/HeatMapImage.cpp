/*
 * Turns a small grid of cell bytes into a coloured heat picture through a chain of steps over
 * plain byte buffers. ComposeHeatMap runs the full chain: optional stretching, grey image, resize,
 * median, colour ramp, blend. ColouriseGrid takes a shorter path with one pixel per cell and a
 * fill colour for the empty ones. The steps keep no state between calls, so the caller must size
 * each buffer. Grey images are packed while coloured ones have padded rows, and ApplyColourRamp is
 * where the layout changes.
 */
#include "media/analytics/HeatMapImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "media/analytics/HeatColourRamp.h"
#include "platform/WholeFile.h"

namespace Avcore::HeatMapImage {
namespace {

constexpr int kMedianWindow = 15;
constexpr int kMedianBorder = 7;
constexpr int kMedianRank = 113;  // the middle of the window's 225 values
// Channels up to this level count as empty, which fits the ramp: its greys 0 to 5 are pure black.
constexpr int kEmptyLevel = 5;

bool ValidBits(int bits) { return bits == 24 || bits == 32; }
int PixelBytes(int bits) { return bits / 8; }

// Writes the low byte first whatever the host's byte order. There is no bounds check, so `out`
// must already hold at + bytes elements.
void PutLe(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

}  // namespace

// Five pixels of 24 bits take 15 bytes, and (15 + 3) / 4 * 4 gives 16.
int BitmapStride(int width, int bits) { return (width * bits / 8 + 3) / 4 * 4; }

std::vector<std::uint8_t> BitmapHeader24(int width, int height) {
    // Fields not set below stay zero, which for the compression field means uncompressed pixels.
    std::vector<std::uint8_t> header(kBitmapHeaderSize, 0);
    const auto imageBytes = static_cast<std::uint32_t>(BitmapStride(width, 24) * height);
    header[0] = 'B';
    header[1] = 'M';
    // The file size counts header and padded rows: a 5 x 2 picture has 2 * 16 = 32 image bytes and
    // so 86 in the file.
    PutLe(header, 2, imageBytes + kBitmapHeaderSize, 4);
    PutLe(header, 10, kBitmapHeaderSize, 4);
    PutLe(header, 14, 40, 4);
    PutLe(header, 18, static_cast<std::uint32_t>(width), 4);
    // A positive height is what marks the rows as bottom-up.
    PutLe(header, 22, static_cast<std::uint32_t>(height), 4);
    PutLe(header, 26, 1, 2);
    PutLe(header, 28, 24, 2);
    PutLe(header, 34, imageBytes, 4);
    return header;
}

bool StretchContrast(std::uint8_t* grid, int count) {
    if (grid == nullptr || count <= 0) {
        return true;
    }
    const auto [lo, hi] = std::minmax_element(grid, grid + count);
    // lo and hi point into the grid, so scale and offset must be computed before the loop
    // overwrites cells. The 0.01 keeps the division defined on a flat grid, whose cells all become
    // 255. With cells from 10 to 20 the scale is about 25.47 and the offset about -254.49, so 10
    // becomes 0 and 15 becomes 127.
    const double scale = 255.0 / (*hi - *lo + 0.01);
    const double offset = 255.0 - *hi * scale;
    for (int i = 0; i < count; ++i) {
        const double v = std::floor(grid[i] * scale + offset);
        grid[i] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
    }
    return true;
}

bool GridToGray(int bits, int rows, std::uint8_t* output, const std::uint8_t* grid, int columns) {
    if (output == nullptr || grid == nullptr || rows <= 0 || columns <= 0) {
        return true;
    }
    const int px = ValidBits(bits) ? PixelBytes(bits) : 3;
    for (int r = 0; r < rows; ++r) {
        // Grid row 0 goes to the last line, which makes the image bottom-up. Lines are packed, so
        // their length is columns * px without padding.
        std::uint8_t* line = output + static_cast<std::size_t>(rows - 1 - r) * columns * px;
        for (int c = 0; c < columns; ++c) {
            const std::uint8_t v = grid[static_cast<std::size_t>(r) * columns + c];
            std::fill_n(line + c * px, 3, v);
        }
    }
    return true;
}

// Resizes in two passes, first along the rows into `middle`, then down the columns into the
// output. Both images are packed. Weights are fixed-point with 1024 as one, so the two of a pair
// add up to 1024 and the shift by 10 brings the sum back to a byte.
bool ResizeBilinear(int bits, std::uint8_t* output, const std::uint8_t* input, int inWidth,
                    int inHeight, int outWidth, int outHeight) {
    if (input == nullptr || output == nullptr || inWidth <= 0 || inHeight <= 0 || outWidth <= 0 ||
        outHeight <= 0 || !ValidBits(bits)) {
        return false;
    }
    const int px = PixelBytes(bits);
    // Horizontal pass: inHeight rows of outWidth pixels.
    std::vector<std::uint8_t> middle(static_cast<std::size_t>(outWidth) * inHeight * px, 0);
    const float sx = static_cast<float>(inWidth) / static_cast<float>(outWidth);
    for (int x = outWidth - 1; x >= 0; --x) {
        const int i = static_cast<int>(std::floor(x * sx));
        // Blending needs a right neighbour, so columns that fall on the last input column keep the
        // zero of `middle`. From 4 to 8 columns, sx is 0.5 and x = 6 gives i = 3, so columns 6 and
        // 7 are skipped.
        if (i >= inWidth - 1) {
            continue;
        }
        // The fraction of x * sx in 1024ths: with sx = 0.5 and x = 5, i is 2 and f is 2560 - 2048
        // = 512, an even mix of columns 2 and 3.
        const int f = static_cast<int>(std::floor(sx * 1024.0f * x - 1024.0f * i));
        for (int row = 0; row < inHeight; ++row) {
            const std::uint8_t* src = input + static_cast<std::size_t>(row) * inWidth * px;
            std::uint8_t* dst = middle.data() + (static_cast<std::size_t>(row) * outWidth + x) * px;
            for (int ch = 0; ch < 3; ++ch) {
                dst[ch] = static_cast<std::uint8_t>(
                    (f * src[(i + 1) * px + ch] + (1024 - f) * src[i * px + ch]) >> 10);
            }
        }
    }
    // Vertical pass into the output.
    const float sy = static_cast<float>(inHeight) / static_cast<float>(outHeight);
    const std::size_t rowBytes = static_cast<std::size_t>(outWidth) * px;
    for (int y = outHeight - 1; y >= 0; --y) {
        const int j = static_cast<int>(std::floor(y * sy));
        // Rows without a lower neighbour are not written, so the output keeps there what the
        // caller put in.
        if (j >= inHeight - 1) {
            continue;
        }
        const int f = static_cast<int>(std::floor(sy * 1024.0f * y - 1024.0f * j));
        const std::uint8_t* upper = middle.data() + static_cast<std::size_t>(j) * rowBytes;
        const std::uint8_t* lower = upper + rowBytes;
        std::uint8_t* dst = output + static_cast<std::size_t>(y) * rowBytes;
        for (int x = 0; x < outWidth; ++x) {
            for (int ch = 0; ch < 3; ++ch) {
                const int k = x * px + ch;
                dst[k] = static_cast<std::uint8_t>(((1024 - f) * upper[k] + f * lower[k]) >> 10);
            }
        }
    }
    return true;
}

// Replaces each pixel by the median of its surrounding window, using a histogram that slides along
// the row instead of sorting every window. Only the first channel is read and the result goes to
// three channels, so the image must be grey. The outer 7 pixels on each side keep their values.
bool MedianFilter15(int bits, int height, std::uint8_t* image, int width) {
    if (image == nullptr || !ValidBits(bits)) {
        return false;
    }
    if (height < kMedianWindow || width < kMedianWindow) {
        return false;
    }
    const int px = PixelBytes(bits);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * px;
    // The filter writes into `image`, so it reads from a copy; otherwise later windows would take
    // in medians already written.
    const std::vector<std::uint8_t> source(image, image + rowBytes * height);
    auto value = [&](int x, int y) { return source[static_cast<std::size_t>(y) * rowBytes + x * px]; };
    for (int cy = kMedianBorder; cy <= height - 1 - kMedianBorder; ++cy) {
        std::array<int, 256> histogram{};
        for (int y = cy - kMedianBorder; y <= cy + kMedianBorder; ++y) {
            for (int x = 0; x < kMedianWindow; ++x) {
                ++histogram[value(x, y)];
            }
        }
        int median = 0;
        // From here on, `count` is the number of window values not above `median`, and `median` is
        // the lowest level where that number reaches kMedianRank.
        int count = histogram[0];
        while (count < kMedianRank) {
            count += histogram[++median];
        }
        for (int cx = kMedianBorder;; ++cx) {
            std::fill_n(image + static_cast<std::size_t>(cy) * rowBytes + cx * px, 3,
                        static_cast<std::uint8_t>(median));
            if (cx == width - 1 - kMedianBorder) {
                break;
            }
            // One column leaves the window and one enters. `count` changes only for values not
            // above the current median, which keeps it in step with the histogram.
            for (int y = cy - kMedianBorder; y <= cy + kMedianBorder; ++y) {
                const int out = value(cx - kMedianBorder, y);
                const int in = value(cx + kMedianBorder + 1, y);
                --histogram[out];
                count -= out <= median ? 1 : 0;
                ++histogram[in];
                count += in <= median ? 1 : 0;
            }
            while (count < kMedianRank) {
                count += histogram[++median];
            }
            // Steps down while the lower levels alone still reach the rank. With count 120 and 5
            // values at the median, 115 remain and it moves down; with 10 there, 110 remain and it
            // stays.
            while (count - histogram[median] >= kMedianRank) {
                count -= histogram[median--];
            }
        }
    }
    return true;
}

bool ApplyColourRamp(int bits, const std::uint8_t* grey, std::uint8_t* output, int width, int height) {
    if (grey == nullptr || output == nullptr || width <= 0 || height <= 0) {
        return true;
    }
    const int px = ValidBits(bits) ? PixelBytes(bits) : 3;
    const int stride = BitmapStride(width, px * 8);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The source index has no row padding while the destination uses the stride. The first
            // channel alone serves as the grey value.
            const HeatColour c = HeatColourRamp::At(grey[(static_cast<std::size_t>(y) * width + x) * px]);
            std::uint8_t* dst = output + static_cast<std::size_t>(y) * stride + x * px;
            // Bitmap pixels are stored blue first.
            dst[0] = c.blue;
            dst[1] = c.green;
            dst[2] = c.red;
        }
    }
    return true;
}

bool BlendOnBackground(int bits, int height, std::uint8_t* heat, const std::uint8_t* background,
                       int width) {
    if (heat == nullptr || background == nullptr || width <= 0 || height <= 0) {
        return true;
    }
    const int px = ValidBits(bits) ? PixelBytes(bits) : 3;
    const int stride = BitmapStride(width, px * 8);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * stride + x * px;
            std::uint8_t* h = heat + at;
            const std::uint8_t* b = background + at;
            // One channel above the limit is enough, since ramp colours such as pure blue leave
            // the others at 0. Pixels that are not hot become plain background.
            const bool hot = h[0] > kEmptyLevel || h[1] > kEmptyLevel || h[2] > kEmptyLevel;
            for (int ch = 0; ch < 3; ++ch) {
                // A heat channel of 255 over a background of 100 gives 30 + 178.5, cut to 208.
                h[ch] = hot ? static_cast<std::uint8_t>(0.3f * b[ch] + 0.7f * h[ch]) : b[ch];
            }
        }
    }
    return true;
}

bool FillEmptyPixels(int rows, std::uint8_t* pixels, std::uint32_t colour, int columns) {
    if (pixels == nullptr || rows <= 0 || columns <= 0) {
        return true;
    }
    const int stride = BitmapStride(columns, 24);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            std::uint8_t* p = pixels + static_cast<std::size_t>(y) * stride + x * 3;
            if (p[0] <= kEmptyLevel && p[1] <= kEmptyLevel && p[2] <= kEmptyLevel) {
                // `colour` carries blue in bits 16 to 23 and red in its low byte, matching the
                // byte order of a bitmap pixel.
                p[0] = static_cast<std::uint8_t>(colour >> 16);
                p[1] = static_cast<std::uint8_t>(colour >> 8);
                p[2] = static_cast<std::uint8_t>(colour);
            }
        }
    }
    return true;
}

bool ComposeHeatMap(const std::uint8_t* background, std::uint8_t* output, std::uint8_t* grid,
                    int columns, int rows, int width, int height, int bits, bool stretch) {
    if (grid == nullptr || background == nullptr || columns <= 0 || rows <= 0 || width <= 0 ||
        height <= 0 || !ValidBits(bits)) {
        return false;
    }
    if (stretch) {
        // This changes the caller's grid in place, even when `output` is null.
        StretchContrast(grid, columns * rows);
    }
    const int px = PixelBytes(bits);
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(columns) * rows * px, 0);
    GridToGray(bits, rows, grey.data(), grid, columns);
    // The zero fill matters: pixels the resize skips stay at 0, map to black and so can show the
    // background.
    std::vector<std::uint8_t> resized(static_cast<std::size_t>(width) * height * px, 0);
    if (!ResizeBilinear(bits, resized.data(), grey.data(), columns, rows, width, height)) {
        return false;
    }
    // The result is ignored on purpose of flow: a picture under 15 pixels in either direction goes
    // on unsmoothed.
    MedianFilter15(bits, height, resized.data(), width);
    if (output == nullptr) {
        return true;
    }
    return ApplyColourRamp(bits, resized.data(), output, width, height) &&
           BlendOnBackground(bits, height, output, background, width);
}

// `output` needs rows * BitmapStride(columns, 24) bytes. Cells up to 5 turn black in the ramp and
// then take `colour`.
bool ColouriseGrid(int rows, const std::uint8_t* grid, std::uint32_t colour, int columns,
                   std::uint8_t* output) {
    if (grid == nullptr || output == nullptr || rows <= 0 || columns <= 0) {
        return false;
    }
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(columns) * rows * 3, 0);
    GridToGray(24, rows, grey.data(), grid, columns);
    ApplyColourRamp(24, grey.data(), output, columns, rows);
    return FillEmptyPixels(rows, output, colour, columns);
}

bool WriteBitmapFile(std::size_t count, const std::uint8_t* pixels, const std::uint8_t* header,
                     const char* path) {
    if (path == nullptr || *path == '\0' || pixels == nullptr || header == nullptr) {
        return false;
    }
    platform::WholeFile file(path);
    // `header` must hold 54 bytes. A failed step skips the rest, so Commit runs only after both
    // writes succeeded.
    bool written = file.Open() && file.Write(header, kBitmapHeaderSize);
    written = written && file.Write(pixels, count);
    return written && file.Commit();
}

}  // namespace Avcore::HeatMapImage
