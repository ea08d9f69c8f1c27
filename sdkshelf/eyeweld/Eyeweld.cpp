// The picture blending library: finds where two sensor pictures overlap by matching their luma
// within the record's match sizes and vertical offset, joins them side by side with a feathered
// seam, scales the joined picture into the output planes and fills the per-sensor block maps.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/ComponentContext.h"
#include "sdkshelf/eyeweld/EyeweldApi.h"

namespace {

using Eyeweld::ImageParams;
using Eyeweld::SpliceImage;

// Mean luma difference per sample above which two strips do not show the same scene.
constexpr int kMaxMeanDifference = 24;
// Also keeps a quarter of the height, the cap on the vertical search in FindOverlap, at 8 rows or
// more.
constexpr int kMinHeight = 32;

// One candidate position of the right picture against the left. Width 0 means that nothing was
// found, and cost is the mean luma difference times 16, as StripCost returns it.
struct Overlap {
    int width = 0;
    int offsetY = 0;  // row y of the right picture shows row y + offsetY of the left one
    long cost = LONG_MAX;
};

// A width of at least 2 gives the half-size chroma planes at least one column, without which the
// clamping in PlaneSample would have an empty range.
bool Usable(const SpliceImage& image) {
    return image.y != nullptr && image.chroma != nullptr && image.width >= 2 && image.height >= kMinHeight;
}

// Mean absolute luma difference of the left picture's right strip and the right picture's left strip.
long StripCost(const SpliceImage& left, const SpliceImage& right, int width, int offsetY) {
    // Looks at every second row and column to save time. The caller must keep width within both
    // pictures, as the strips are addressed without a check on columns.
    long sum = 0;
    long samples = 0;
    const int height = std::min(left.height, right.height);
    for (int y = 0; y < height; y += 2) {
        const int leftRow = y + offsetY;
        // A vertical offset pushes some rows outside the left picture. They are left out of the
        // sum and the sample count, so the mean stays comparable between offsets.
        if (leftRow < 0 || leftRow >= left.height) {
            continue;
        }
        const unsigned char* a = left.y + static_cast<long>(leftRow) * left.width + (left.width - width);
        const unsigned char* b = right.y + static_cast<long>(y) * right.width;
        for (int x = 0; x < width; x += 2) {
            sum += std::abs(static_cast<int>(a[x]) - static_cast<int>(b[x]));
            ++samples;
        }
    }
    // The factor 16 keeps fractions of the mean in an integer: a mean of 1.5 becomes 24. With no
    // samples the result is LONG_MAX, which can't beat any candidate.
    return samples > 0 ? sum * 16 / samples : LONG_MAX;
}

// Tries each width in steps of two with each vertical offset and keeps the cheapest pair. If the
// match sizes leave no width to try, the default Overlap with width 0 is returned.
Overlap FindOverlap(const ImageParams& params) {
    const SpliceImage& left = params.images[0];
    const SpliceImage& right = params.images[1];
    const int widest = std::min({static_cast<int>(params.maxMatchSizeX), left.width, right.width});
    const int narrowest = std::max(2, static_cast<int>(params.minMatchSizeX));
    // Limiting the offset to a quarter of the lower picture's height keeps most rows in the
    // comparison, so a match can't rest on a few rows.
    const int maxOffset = std::min(static_cast<int>(params.maxOffsetY), std::min(left.height, right.height) / 4);
    Overlap best;
    for (int width = narrowest; width <= widest; width += 2) {
        for (int offset = -maxOffset; offset <= maxOffset; ++offset) {
            const long cost = StripCost(left, right, width, offset);
            // Strictly less, so on equal cost the first candidate stays: the narrower width, and
            // within one width the smaller offset.
            if (cost < best.cost) {
                best = Overlap{width, offset, cost};
            }
        }
    }
    return best;
}

// The joined picture, full size, in three planes.
struct Joined {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> planes[3];
};

// Reads plane 0 from y and planes 1 and 2, each half as wide and high, from chroma, where plane 2
// follows directly after plane 1. Coordinates outside the picture are clamped and repeat the edge
// sample, which Join relies on when the vertical offset or a lower right picture asks for rows
// that don't exist.
unsigned char PlaneSample(const SpliceImage& image, int plane, int x, int y) {
    const int width = plane == 0 ? image.width : image.width / 2;
    const int height = plane == 0 ? image.height : image.height / 2;
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    const unsigned char* base = plane == 0 ? image.y : image.chroma + (plane == 2 ? static_cast<long>(width) * height : 0);
    return base[static_cast<long>(y) * width + x];
}

// Weight of the right picture at joined column x (0..256): 0 left of the overlap, rising linearly
// across it, 256 right of it.
int RightWeight(int x, int overlapStart, int overlapWidth) {
    if (x < overlapStart) {
        return 0;
    }
    if (x >= overlapStart + overlapWidth) {
        return 256;
    }
    // With an overlap of 40 columns starting at 600, column 610 gets 10 * 256 / 40 = 64, a quarter
    // from the right picture.
    return (x - overlapStart) * 256 / std::max(1, overlapWidth);
}

// Takes the left picture as the reference: the result has its height and row positions, and the
// right picture is shifted to fit. Two pictures 640 wide with an overlap of 40 give a width of
// 1240, with the right one starting at column 600.
Joined Join(const ImageParams& params, const Overlap& overlap) {
    const SpliceImage& left = params.images[0];
    const SpliceImage& right = params.images[1];
    Joined joined;
    joined.width = left.width + right.width - overlap.width;
    joined.height = left.height;
    const int start = left.width - overlap.width;
    for (int plane = 0; plane < 3; ++plane) {
        const int shift = plane == 0 ? 0 : 1;
        const int width = joined.width >> shift;
        const int height = joined.height >> shift;
        std::vector<unsigned char>& out = joined.planes[plane];
        out.assign(static_cast<size_t>(width) * height, 0);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The weight is defined on luma columns, so a chroma column is doubled first. The
                // seam then lies at the same place in all three planes.
                const int weight = RightWeight(x << shift, start, overlap.width);
                const int a = weight < 256 ? PlaneSample(left, plane, x, y) : 0;
                // Inverts the offset of Overlap: the right picture's row y shows left row y +
                // offsetY, so joined row y comes from its row y - offsetY.
                const int b = weight > 0 ? PlaneSample(right, plane, x - (start >> shift),
                                                       y - (overlap.offsetY >> shift)) : 0;
                // The weights add up to 256, and 128 rounds to nearest. Samples 100 and 200 with
                // weight 64 give (19200 + 12800 + 128) / 256 = 125. The largest result is 255, so
                // the cast loses nothing.
                out[static_cast<size_t>(y) * width + x] = static_cast<unsigned char>((a * (256 - weight) + b * weight + 128) / 256);
            }
        }
    }
    return joined;
}

// Scales the joined picture to fit the output's capacity, keeping its aspect; even sizes.
void Fit(const Joined& joined, const ImageParams& params, int& width, int& height) {
    // Limited by the joined width, so the picture is never enlarged. Clearing the lowest bit keeps
    // sizes even, as the chroma planes need exact halves.
    width = std::min(joined.width, params.dstWidth) & ~1;
    height = static_cast<int>(static_cast<long>(joined.height) * width / joined.width) & ~1;
    // The height is now the tighter limit, so the width is derived from it. A 1240 x 480 picture
    // for 620 x 200 first gives 620 x 240, then 516 x 200.
    if (height > params.dstHeight) {
        height = params.dstHeight & ~1;
        width = static_cast<int>(static_cast<long>(joined.width) * height / joined.height) & ~1;
    }
}

// Picks one source sample for each target sample, without averaging. Rows are packed at the final
// width, not at the capacity, and the second chroma plane starts right after the first, so a
// reader needs the width and height that the caller stores in output.
void Scale(const Joined& joined, int width, int height, Eyeweld::SpliceOutputImage& output) {
    unsigned char* targets[3] = {output.y, output.chroma,
                                 output.chroma + static_cast<long>(width / 2) * (height / 2)};
    for (int plane = 0; plane < 3; ++plane) {
        const int shift = plane == 0 ? 0 : 1;
        const int sourceWidth = joined.width >> shift;
        const int sourceHeight = joined.height >> shift;
        const int targetWidth = width >> shift;
        const int targetHeight = height >> shift;
        for (int y = 0; y < targetHeight; ++y) {
            const int sy = static_cast<int>(static_cast<long>(y) * sourceHeight / targetHeight);
            for (int x = 0; x < targetWidth; ++x) {
                const int sx = static_cast<int>(static_cast<long>(x) * sourceWidth / targetWidth);
                targets[plane][static_cast<long>(y) * targetWidth + x] =
                    joined.planes[plane][static_cast<size_t>(sy) * sourceWidth + sx];
            }
        }
    }
}

// Per 16 x 16 block of the output: where its centre lies in each sensor and how much it weighs.
bool WriteMaps(const ImageParams& params, const Overlap& overlap, const Joined& joined, int width, int height,
               Eyeweld::SpliceResult& result) {
    // Rounds up so that a partial block at the edge gets an entry: a width of 620 gives 39 columns
    // of 16.
    const int columns = (width + Eyeweld::kBlockSize - 1) / Eyeweld::kBlockSize;
    const int rows = (height + Eyeweld::kBlockSize - 1) / Eyeweld::kBlockSize;
    const int blocks = columns * rows;
    const int start = params.images[0].width - overlap.width;
    for (Eyeweld::SensorMaps& maps : result.sensors) {
        // Both sensors are checked before anything is written, so a buffer that is too small
        // leaves all maps untouched. Each block takes 8 map bytes, two 32-bit coordinates, and one
        // info byte.
        if (maps.map == nullptr || maps.info == nullptr || maps.mapCapacity < blocks * 8 || maps.infoCapacity < blocks) {
            return false;
        }
    }
    for (int sensor = 0; sensor < Eyeweld::kSensorCount; ++sensor) {
        const SpliceImage& image = params.images[sensor];
        Eyeweld::SensorMaps& maps = result.sensors[sensor];
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                // The block's centre, or its last pixel for a block cut by the picture's edge.
                const long cx = std::min(column * Eyeweld::kBlockSize + 8, width - 1);
                const long cy = std::min(row * Eyeweld::kBlockSize + 8, height - 1);
                // Goes back from output to joined coordinates, then below to the sensor's own.
                // With joined width 1240, output width 620 and the right picture starting at 600,
                // output column 328 is joined column 656, which is column 56 of the right sensor.
                const long jx = cx * joined.width / width;
                const long jy = cy * joined.height / height;
                int32_t sx = static_cast<int32_t>(sensor == 0 ? jx : jx - start);
                int32_t sy = static_cast<int32_t>(sensor == 0 ? jy : jy - overlap.offsetY);
                // A block whose centre the sensor doesn't cover gets -1 for both coordinates and,
                // further down, weight 0.
                if (sx < 0 || sy < 0 || sx >= image.width || sy >= image.height) {
                    sx = -1;
                    sy = -1;
                }
                const int rightWeight = RightWeight(static_cast<int>(jx), start, overlap.width);
                const int weight = sensor == 0 ? 256 - rightWeight : rightWeight;
                const int block = row * columns + column;
                // Copied bytewise in the machine's byte order, so the map needs no particular
                // alignment.
                std::memcpy(maps.map + block * 8, &sx, 4);
                std::memcpy(maps.map + block * 8 + 4, &sy, 4);
                // The full weight 256 doesn't fit into a byte and is stored as 255.
                maps.info[block] = static_cast<unsigned char>(std::min(255, sx < 0 ? 0 : weight));
            }
        }
        maps.mapLength = blocks * 8;
        maps.infoLength = blocks;
    }
    return true;
}

}  // namespace

// Returns 1 on success and 0 on any failure. The size and the picture are written after the last
// step that can fail, so on 0 the output planes and their size are unchanged.
PP_EXPORT int Eyeweld_ImgAutoBlending_V2(const Eyeweld::LensParams* lens, const Eyeweld::ImageParams* params,
                                         Eyeweld::SpliceOutputImage* output, Eyeweld::SpliceResult* result) {
    if (lens == nullptr || params == nullptr || output == nullptr || result == nullptr ||
        output->y == nullptr || output->chroma == nullptr || params->dstWidth < 2 || params->dstHeight < 2) {
        return 0;
    }
    const SpliceImage& left = params->images[0];
    const SpliceImage& right = params->images[1];
    if (!Usable(left) || !Usable(right) || left.width < params->minMatchSizeX || right.width < params->minMatchSizeX) {
        return 0;
    }
    const Overlap overlap = FindOverlap(*params);
    // The cost carries a factor of 16, so the limit is scaled likewise: 24 * 16 = 384. Width 0 has
    // to be refused too, as it means the search had no candidate.
    if (overlap.width == 0 || overlap.cost > kMaxMeanDifference * 16) {
        return 0;
    }
    const Joined joined = Join(*params, overlap);
    int width = 0;
    int height = 0;
    Fit(joined, *params, width, height);
    // Extreme proportions can round one side down to 0, which would leave no picture and no
    // blocks.
    if (width < 2 || height < 2) {
        return 0;
    }
    // Comes before Scale because it can still fail on a missing or short map buffer.
    if (!WriteMaps(*params, overlap, joined, width, height, *result)) {
        return 0;
    }
    Scale(joined, width, height, *output);
    output->width = width;
    output->height = height;
    const int lost = static_cast<int>(static_cast<long>(std::abs(overlap.offsetY)) * height / joined.height);
    result->stitchMode = 1;
    result->rectLeft = 0;
    result->rectTop = static_cast<int16_t>(overlap.offsetY < 0 ? lost : 0);
    result->rectWidth = static_cast<int16_t>(width);
    result->rectHeight = static_cast<int16_t>(height - lost);
    return 1;
}
