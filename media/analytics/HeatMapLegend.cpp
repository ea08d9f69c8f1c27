#include "media/analytics/HeatMapLegend.h"

#include <cmath>

namespace Avcore {

std::vector<HeatLegendLabel> HeatLegendLayout::Labels(int min, int max, int height, int top) {
    std::vector<HeatLegendLabel> labels;
    int n = max - min;
    if (n < 0) {
        return labels;
    }
    if (n > 3) {
        n = 4;
    }
    if (n == 0) {
        n = 1;
    }
    const double step = static_cast<double>(max - min) / n;
    const int spacing = static_cast<int>(std::floor(static_cast<double>(height - top) / n));
    int p = spacing;
    for (int k = n - 1; k >= 0; --k, p += spacing) {
        const int value = static_cast<int>(std::floor(k * step)) + min;
        labels.push_back({std::to_string(value), p + top + spacing / 10});
    }
    return labels;
}

}  // namespace Avcore
