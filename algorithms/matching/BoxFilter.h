#pragma once
// A filter made of weighted boxes, scaled from its base size and evaluated on an integral image
// with four lookups per box.
#include <cstdint>
#include <vector>

#include "algorithms/matching/IntegralImage.h"

namespace Matching {

class BoxFilter {
  public:
    struct Box {
        int x0, y0, x1, y1;  // columns x0..x1-1, rows y0..y1-1
        float weight;
    };

    // The base patterns: second derivatives of size 9 and the Haar wavelets of size 4.
    static BoxFilter Dxx();
    static BoxFilter Dyy();
    static BoxFilter Dxy();
    static BoxFilter HaarX();
    static BoxFilter HaarY();

    // The filter at size n: corners scaled and rounded, weights divided by the scaled box's area.
    BoxFilter Scaled(int size) const;

    // The response with the filter's top-left corner at integral position (x, y).
    float Response(const IntegralImage& sums, int x, int y) const {
        double total = 0;
        for (const Box& b : boxes_) {
            const std::uint32_t area = sums.at(y + b.y0, x + b.x0) + sums.at(y + b.y1, x + b.x1) -
                                       sums.at(y + b.y1, x + b.x0) - sums.at(y + b.y0, x + b.x1);
            total += b.weight * static_cast<double>(static_cast<std::int32_t>(area));
        }
        return static_cast<float>(total);
    }

    int size() const { return size_; }
    const std::vector<Box>& boxes() const { return boxes_; }

  private:
    BoxFilter(int size, std::vector<Box> boxes) : size_(size), boxes_(std::move(boxes)) {}

    int size_;
    std::vector<Box> boxes_;
};

}  // namespace Matching
