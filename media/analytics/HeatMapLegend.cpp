#include "media/analytics/HeatMapLegend.h"

#include <cmath>
#include <cstdint>

namespace Avcore {

std::vector<HeatLegendLabel> HeatLegendLayout::Labels(int min, int max, int height, int top) {
    std::vector<HeatLegendLabel> labels;
    // The span of two ints may not fit an int.
    const std::int64_t span = static_cast<std::int64_t>(max) - min;
    if (span < 0) {
        return labels;
    }
    const int n = span > 3 ? 4 : span == 0 ? 1 : static_cast<int>(span);
    const double step = static_cast<double>(span) / n;
    const int spacing = static_cast<int>(std::floor(static_cast<double>(height - top) / n));
    int p = spacing;
    for (int k = n - 1; k >= 0; --k, p += spacing) {
        // Below the maximum, so it fits an int.
        const int value = static_cast<int>(std::floor(k * step) + min);
        labels.push_back({std::to_string(value), p + top + spacing / 10});
    }
    return labels;
}

}  // namespace Avcore
