#pragma once
// Sums of a grey picture: (height + 1) x (width + 1) values, row 0 and column 0 zero, entry
// (y + 1, x + 1) the sum of every sample in rows 0..y and columns 0..x. The sums wrap modulo 2^32,
// so a box's sum (four lookups) is exact for any picture size as long as the box holds less than
// 2^31.
#include <cstdint>
#include <vector>

#include "algorithms/matching/FeatureTypes.h"

namespace Matching {

class IntegralImage {
  public:
    explicit IntegralImage(const GrayImage& image);

    // Sizes of the sum table (one more than the picture's).
    int rows() const { return rows_; }
    int cols() const { return cols_; }
    std::uint32_t at(int row, int col) const { return sums_[static_cast<std::size_t>(row) * cols_ + col]; }

  private:
    int rows_;
    int cols_;
    std::vector<std::uint32_t> sums_;
};

}  // namespace Matching
