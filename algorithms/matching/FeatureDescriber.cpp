/*
 * Turns each keypoint into an angle and a row of 64 floats. DescribeFeatures drives the rest:
 * DominantAngle reads Haar responses from the integral image, SampleWindow cuts a window turned by
 * that angle, ResizeArea shrinks or grows it to the patch size and PatchDescriptor sums its
 * gradients. The angle has to be stored in the point before the window is cut, because
 * SampleWindow reads it from there. The two weight tables are built on first use and shared by
 * later calls.
 */
#include "algorithms/matching/FeatureDescriber.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "algorithms/matching/BoxFilter.h"
#include "algorithms/matching/FeatureRoutines.h"

namespace Matching {

namespace {

// Counted in units of sigma, not pixels: DominantAngle multiplies the offsets by the point's
// sigma.
constexpr int kOrientationRadius = 6;
// Gradients are differences between neighbouring samples, so 21 samples a side give 20 of them.
constexpr int kGradientSide = kPatchSide - 1;  // 20
// 20 / 5 gives 4 blocks a side; with 4 sums per block that makes 4 * 4 * 4 = 64 values, which must
// equal kDescriptorLength.
constexpr int kBlockSide = 5;
constexpr double kEpsilon = 2.220446049250313e-16;

// The scale belonging to a filter size: size 9 gives 1.2.
float Sigma(const Keypoint& point) {
    return point.size * 1.2f / 9.0f;
}

struct OrientationSample {
    int i;
    int j;
    float weight;
};

// The 109 offsets of the circle of radius 6, by i then j, with their Gaussian weights.
const std::vector<OrientationSample>& OrientationSamples() {
    static const std::vector<OrientationSample> samples = [] {
        const std::vector<float> g = GaussianKernel(2 * kOrientationRadius + 1, 2.5);
        std::vector<OrientationSample> list;
        for (int i = -kOrientationRadius; i <= kOrientationRadius; ++i) {
            for (int j = -kOrientationRadius; j <= kOrientationRadius; ++j) {
                if (i * i + j * j <= kOrientationRadius * kOrientationRadius) {
                    // The kernel has 13 taps indexed from 0, hence the shift by the radius: offset
                    // -6 reads tap 0.
                    list.push_back({i, j, g[i + kOrientationRadius] * g[j + kOrientationRadius]});
                }
            }
        }
        return list;
    }();
    return samples;
}

// Weights that fade from the patch centre outwards. With 20 taps the centre falls at 9.5, between
// two gradients, so the table is symmetric.
const std::array<float, kGradientSide * kGradientSide>& GradientWeights() {
    static const std::array<float, kGradientSide * kGradientSide> weights = [] {
        const std::vector<float> g = GaussianKernel(kGradientSide, 3.3);
        std::array<float, kGradientSide * kGradientSide> w{};
        for (int i = 0; i < kGradientSide; ++i) {
            for (int j = 0; j < kGradientSide; ++j) {
                w[i * kGradientSide + j] = g[i] * g[j];
            }
        }
        return w;
    }();
    return weights;
}

}  // namespace

float DominantAngle(const IntegralImage& sums, const Keypoint& point) {
    const float sigma = Sigma(point);
    // Doubling after rounding keeps the wavelet side even, so it splits into equal halves: size 9
    // gives sigma 1.2, 2.4 rounds to 2 and w is 4.
    const int w = 2 * RoundHalfUp(2 * sigma);
    if (w > sums.rows() || w > sums.cols()) {
        return -1;
    }
    const BoxFilter haarX = BoxFilter::HaarX().Scaled(w);
    const BoxFilter haarY = BoxFilter::HaarY().Scaled(w);
    struct Response {
        float vx, vy;
        int direction;
    };
    std::vector<Response> responses;
    responses.reserve(OrientationSamples().size());
    for (const OrientationSample& sample : OrientationSamples()) {
        // The filter is placed by its corner, so half its side is taken off to centre it on the
        // sample.
        const int x = RoundHalfUp(point.x + sample.i * sigma - (w - 1) * 0.5);
        const int y = RoundHalfUp(point.y + sample.j * sigma - (w - 1) * 0.5);
        // A box of side w reads sums up to index x + w, which therefore has to stay below cols(),
        // and likewise for rows. Samples that fail are left out, so a point near the border is
        // judged by fewer responses.
        if (y < 0 || y >= sums.rows() - w || x < 0 || x >= sums.cols() - w) {
            continue;
        }
        const float vx = haarX.Response(sums, x, y) * sample.weight;
        const float vy = haarY.Response(sums, x, y) * sample.weight;
        responses.push_back({vx, vy, RoundHalfUp(FastAtan2(vy, vx))});
    }
    if (responses.empty()) {
        return -1;
    }
    float bestX = 0;
    float bestY = 0;
    float bestMagnitude = 0;
    // Tries 72 sectors, 5 degrees apart, and keeps the one whose summed vector is longest. Lengths
    // are compared squared, which gives the same order without a root.
    for (int a = 0; a < 360; a += 5) {
        float sumX = 0;
        float sumY = 0;
        for (const Response& r : responses) {
            const int d = std::abs(r.direction - a);
            // Less than 30 degrees to either side, with wrap-around: for a = 350 and direction 10
            // the difference is 340, so the response counts, being 20 degrees away.
            if (d < 30 || d > 330) {
                sumX += r.vx;
                sumY += r.vy;
            }
        }
        const float magnitude = sumX * sumX + sumY * sumY;
        if (magnitude > bestMagnitude) {
            bestMagnitude = magnitude;
            bestX = sumX;
            bestY = sumY;
        }
    }
    // The vertical sum changes sign before the angle is taken, so a sum of (1, 1) gives about 315.
    // If no sector beats zero the result is 0, a valid angle, and the point is kept.
    return FastAtan2(-bestY, bestX);
}

void SampleWindow(const GrayImage& image, const Keypoint& point, int win, std::vector<std::uint8_t>& window) {
    // The caller passes the same vector for each point, so its storage is reused.
    window.assign(static_cast<std::size_t>(win) * win, 0);
    const float theta = point.angle * 0.017453292f;
    const float sinT = -std::sin(theta);
    const float cosT = std::cos(theta);
    const float offset = -(win - 1) * 0.5f;
    // Position of the window's top left sample: half a window back from the point along both
    // turned axes. One column moves by (cosT, -sinT), one row by (sinT, cosT).
    double rowX = point.x + offset * cosT + offset * sinT;
    double rowY = point.y - offset * sinT + offset * cosT;
    auto pixel = [&](int y, int x) { return image.pixels[static_cast<std::size_t>(y) * image.width + x]; };
    for (int r = 0; r < win; ++r) {
        double x = rowX;
        double y = rowY;
        for (int c = 0; c < win; ++c) {
            const int ix = static_cast<int>(x);
            const int iy = static_cast<int>(y);
            std::uint8_t value;
            // The unsigned comparison also turns away negative indices, and stopping at width - 1
            // and height - 1 keeps the ix + 1 and iy + 1 reads inside the picture.
            if (static_cast<unsigned>(ix) < static_cast<unsigned>(image.width - 1) &&
                static_cast<unsigned>(iy) < static_cast<unsigned>(image.height - 1)) {
                const double a = x - ix;
                const double b = y - iy;
                const double v = pixel(iy, ix) * (1 - a) * (1 - b) + pixel(iy, ix + 1) * a * (1 - b) +
                                 pixel(iy + 1, ix) * (1 - a) * b + pixel(iy + 1, ix + 1) * a * b;
                value = static_cast<std::uint8_t>(RoundHalfUp(v) & 0xFF);
            } else {
                const int ny = std::clamp(RoundHalfUp(y), 0, image.height - 1);
                const int nx = std::clamp(RoundHalfUp(x), 0, image.width - 1);
                value = pixel(ny, nx);
            }
            window[static_cast<std::size_t>(r) * win + c] = value;
            x += cosT;
            y -= sinT;
        }
        rowX += sinT;
        rowY += cosT;
    }
}

void PatchDescriptor(const std::uint8_t* patch, float* descriptor) {
    const auto& weights = GradientWeights();
    std::fill(descriptor, descriptor + kDescriptorLength, 0.0f);
    for (int i = 0; i < kGradientSide; ++i) {
        const std::uint8_t* row = patch + i * kPatchSide;
        const std::uint8_t* next = row + kPatchSide;
        for (int j = 0; j < kGradientSide; ++j) {
            const float w = weights[i * kGradientSide + j];
            // Sums the horizontal differences of two adjacent rows; dy does the same for two
            // adjacent columns.
            const float dx = static_cast<float>(row[j + 1] - row[j] + next[j + 1] - next[j]) * w;
            const float dy = static_cast<float>(next[j] - row[j] + next[j + 1] - row[j + 1]) * w;
            // For example, i = 7 and j = 12 fall in block row 1, column 2, whose values start at
            // (1 * 4 + 2) * 4 = 24.
            float* block = descriptor + ((i / kBlockSide) * 4 + j / kBlockSide) * 4;
            block[0] += dx;
            block[1] += dy;
            // Absolute sums keep texture whose rising and falling gradients cancel in the signed
            // sums.
            block[2] += std::fabs(dx);
            block[3] += std::fabs(dy);
        }
    }
    double square = 0;
    for (int k = 0; k < kDescriptorLength; ++k) {
        square += static_cast<double>(descriptor[k]) * descriptor[k];
    }
    // The epsilon keeps the division defined for a flat patch, whose descriptor stays all zero.
    const float scale = static_cast<float>(1.0 / (std::sqrt(square) + kEpsilon));
    for (int k = 0; k < kDescriptorLength; ++k) {
        descriptor[k] *= scale;
    }
}

std::vector<float> DescribeFeatures(const GrayImage& image, const IntegralImage& sums, std::vector<Keypoint>& points) {
    std::vector<float> rows(points.size() * kDescriptorLength, 0.0f);
    std::vector<std::uint8_t> window;
    std::uint8_t patch[kPatchSide * kPatchSide];
    for (std::size_t k = 0; k < points.size(); ++k) {
        Keypoint& point = points[k];
        const float angle = DominantAngle(sums, point);
        if (angle < 0) {
            // Only marks the point; removing it here would shift the points and rows still to be
            // visited. Detected sizes are positive, so a negative one is unambiguous.
            point.size = -1;
            continue;
        }
        point.angle = angle;
        // Window side in pixels, truncated: size 9 gives 21 * 1.2 = 25.2, so 25. The lower limit
        // of 1 keeps the window from being empty.
        const int win = std::max(static_cast<int>(kPatchSide * Sigma(point)), 1);
        SampleWindow(image, point, win, window);
        ResizeArea(window.data(), win, patch, kPatchSide);
        PatchDescriptor(patch, rows.data() + k * kDescriptorLength);
    }
    // Rejected points leave with their rows; the others keep their order.
    std::size_t kept = 0;
    for (std::size_t k = 0; k < points.size(); ++k) {
        if (points[k].size < 0) {
            continue;
        }
        // kept never exceeds k, so moving entries forward overwrites only rows already handled.
        if (kept != k) {
            points[kept] = points[k];
            std::copy_n(rows.begin() + k * kDescriptorLength, kDescriptorLength, rows.begin() + kept * kDescriptorLength);
        }
        ++kept;
    }
    points.resize(kept);
    rows.resize(kept * kDescriptorLength);
    return rows;
}

}  // namespace Matching
