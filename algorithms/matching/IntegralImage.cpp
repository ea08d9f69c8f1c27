/*
 * Builds the summed-area table in one pass over the picture, so each entry costs two additions. A
 * negative size counts as zero, which leaves only the zero border.
 */
#include "algorithms/matching/IntegralImage.h"

#include <algorithm>

namespace Matching {

IntegralImage::IntegralImage(const GrayImage& image)
    : rows_(std::max(image.height, 0) + 1), cols_(std::max(image.width, 0) + 1),
      sums_(static_cast<std::size_t>(rows_) * cols_, 0) {
    for (int y = 0; y + 1 < rows_; ++y) {
        const std::uint8_t* row = image.pixels + static_cast<std::size_t>(y) * image.width;
        std::uint32_t rowSum = 0;
        std::uint32_t* above = &sums_[static_cast<std::size_t>(y) * cols_];
        std::uint32_t* here = above + cols_;
        for (int x = 0; x + 1 < cols_; ++x) {
            rowSum += row[x];
            // The 2x2 picture 1 2 / 3 4 ends with 3 + 7 = 10.
            here[x + 1] = above[x + 1] + rowSum;
        }
    }
}

}  // namespace Matching
