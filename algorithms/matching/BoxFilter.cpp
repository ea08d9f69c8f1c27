/*
 * Defines the base box patterns and rescales them to a requested size. Scaled always starts from
 * the filter it is called on, so rounding errors pile up if a scaled filter is scaled again.
 */
#include "algorithms/matching/BoxFilter.h"

#include "algorithms/matching/FeatureRoutines.h"

namespace Matching {

BoxFilter BoxFilter::Dxx() {
    return BoxFilter(9, {{0, 2, 3, 7, 1}, {3, 2, 6, 7, -2}, {6, 2, 9, 7, 1}});
}

BoxFilter BoxFilter::Dyy() {
    return BoxFilter(9, {{2, 0, 7, 3, 1}, {2, 3, 7, 6, -2}, {2, 6, 7, 9, 1}});
}

BoxFilter BoxFilter::Dxy() {
    return BoxFilter(9, {{1, 1, 4, 4, 1}, {5, 1, 8, 4, -1}, {1, 5, 4, 8, -1}, {5, 5, 8, 8, 1}});
}

BoxFilter BoxFilter::HaarX() {
    return BoxFilter(4, {{0, 0, 2, 4, -1}, {2, 0, 4, 4, 1}});
}

BoxFilter BoxFilter::HaarY() {
    return BoxFilter(4, {{0, 0, 4, 2, 1}, {0, 2, 4, 4, -1}});
}

BoxFilter BoxFilter::Scaled(int size) const {
    const float ratio = static_cast<float>(size) / static_cast<float>(size_);
    std::vector<Box> scaled;
    scaled.reserve(boxes_.size());
    for (const Box& b : boxes_) {
        Box s{RoundHalfUp(b.x0 * ratio), RoundHalfUp(b.y0 * ratio), RoundHalfUp(b.x1 * ratio),
              RoundHalfUp(b.y1 * ratio), 0.0f};
        // Dxx at size 15 turns its first box into columns 0 to 4 and rows 3 to 11, area 45 and
        // weight 1/45. A box rounded away gets weight 0 instead of a division by zero.
        const int area = (s.x1 - s.x0) * (s.y1 - s.y0);
        s.weight = area != 0 ? b.weight / static_cast<float>(area) : 0.0f;
        scaled.push_back(s);
    }
    return BoxFilter(size, std::move(scaled));
}

}  // namespace Matching
