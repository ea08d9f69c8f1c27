#pragma once
// Download progress in per mille of received and total bytes, as the polls and progress questions
// compute it.
#include <cstdint>
#include <limits>

namespace Avcore {

// Truncated; a value outside the int range (a total of 0) becomes the lowest int, as the
// processor's own conversion gives, which no poll takes for a valid progress.
inline int PermilleOf(uint64_t received, uint64_t total) {
    const double permille = static_cast<double>(received) / static_cast<double>(total) * 1000;
    if (!(permille < 2147483648.0) || !(permille > -2147483649.0)) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(permille);
}

}  // namespace Avcore
