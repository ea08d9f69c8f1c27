/*
 * Holds the rounding, angle, Gaussian and resampling arithmetic on which the feature code builds,
 * each function depending only on its arguments.
 */
#include "algorithms/matching/FeatureRoutines.h"

#include <algorithm>
#include <cmath>

namespace Matching {

// Negative values move toward zero after the shift: -1.7 gives -1. The value must fit an int.
int RoundHalfUp(double value) {
    return static_cast<int>(value + 0.5);
}

float FastAtan2(float y, float x) {
    const float ax = std::fabs(x);
    const float ay = std::fabs(y);
    const float epsilon = 2.220446e-16f;
    auto polynomial = [](float t) {
        const float t2 = t * t;
        return t * (57.283627f + t2 * (-18.667446f + t2 * (8.9140005f - 2.5397246f * t2)));
    };
    float a;
    // The polynomial only serves ratios from 0 to 1, that is 0 to 45 degrees, so the smaller side
    // is always divided by the larger. The epsilon makes (0, 0) give 0 instead of 0 / 0.
    if (ax >= ay) {
        a = polynomial(ay / (ax + epsilon));
    } else {
        a = 90.0f - polynomial(ax / (ay + epsilon));
    }
    // Mirrors the first-quadrant angle, x before y: (-1, -1) goes from 45 to 135 to 225. The other
    // order would end at -135.
    if (x < 0) {
        a = 180.0f - a;
    }
    if (y < 0) {
        a = 360.0f - a;
    }
    return a;
}

// Dividing by the sum makes up for the cut-off tails. Zero or fewer taps give an empty kernel.
std::vector<float> GaussianKernel(int taps, double sigma) {
    std::vector<float> kernel(static_cast<std::size_t>(std::max(taps, 0)));
    const double centre = (taps - 1) / 2.0;
    double sum = 0;
    for (int k = 0; k < taps; ++k) {
        const double d = k - centre;
        kernel[k] = static_cast<float>(std::exp(-(d * d) / (2 * sigma * sigma)));
        sum += kernel[k];
    }
    for (float& g : kernel) {
        g = static_cast<float>(g / sum);
    }
    return kernel;
}

namespace {

struct AreaWeight {
    int pixel;
    float weight;
};

// For each output cell the source pixels it covers with their share of the cell.
std::vector<std::vector<AreaWeight>> AreaWeights(int side, int out) {
    std::vector<std::vector<AreaWeight>> table(out);
    // Source pixels per output cell. For side 25 and out 21 it is about 1.19, so cell 0 takes
    // pixel 0 with weight 0.84 and pixel 1 with 0.16.
    const double f = static_cast<double>(side) / out;
    for (int d = 0; d < out; ++d) {
        const double start = d * f;
        const double end = start + f;
        const double cell = std::min(f, side - start);
        // The last cell ends exactly at side, one past the final pixel, hence the limit.
        const int last = std::min(static_cast<int>(std::floor(end)), side - 1);
        // The first whole pixel never lies past the last one, so a cell narrower than a pixel
        // (enlarging) takes one pixel with weight 1 instead of counting it twice.
        const int first = std::min(static_cast<int>(std::ceil(start)), last);
        // Overlaps under a thousandth of a pixel are treated as rounding noise.
        if (first - start > 0.001) {
            table[d].push_back({first - 1, static_cast<float>((first - start) / cell)});
        }
        for (int k = first; k < last; ++k) {
            table[d].push_back({k, static_cast<float>(1.0 / cell)});
        }
        if (end - last > 0.001) {
            table[d].push_back({last, static_cast<float>(std::min({end - last, 1.0, cell}) / cell)});
        }
    }
    return table;
}

}  // namespace

// The window is square, so one table serves rows and columns, and a pixel's weight is the product
// of the two.
void ResizeArea(const std::uint8_t* source, int side, std::uint8_t* destination, int out) {
    const std::vector<std::vector<AreaWeight>> weights = AreaWeights(side, out);
    for (int r = 0; r < out; ++r) {
        for (int c = 0; c < out; ++c) {
            float sum = 0;
            for (const AreaWeight& wy : weights[r]) {
                const std::uint8_t* row = source + static_cast<std::size_t>(wy.pixel) * side;
                for (const AreaWeight& wx : weights[c]) {
                    sum += row[wx.pixel] * (wy.weight * wx.weight);
                }
            }
            destination[r * out + c] = static_cast<std::uint8_t>(std::clamp(RoundHalfUp(sum), 0, 255));
        }
    }
}

}  // namespace Matching
