/*
 * Finds blob-like points at several scales. For each octave DetectFeatures fills a stack of
 * response layers with ComputeLayer, then FindExtrema compares each middle layer with the ones
 * below and above it and Refine shifts each maximum between grid positions. The layers of one
 * octave share a step, so the same (i, j) means the same place in all of them; the comparisons and
 * the fit rely on that. The points of all octaves are sorted together at the end.
 */
#include "algorithms/matching/FeatureDetector.h"

#include <algorithm>
#include <cmath>

#include "algorithms/matching/BoxFilter.h"
#include "algorithms/matching/FeatureRoutines.h"

namespace Matching {

// Octave 0 gives 9, 15, 21, 27 and octave 1 gives 18, 30, 42, 54. Sizes within an octave are
// evenly spaced, which Refine uses to turn a layer offset into a size.
int LayerSize(int octave, int layer) {
    return (9 + 6 * layer) << octave;
}

int LayerStep(int octave) {
    return 1 << octave;
}

// Evaluates the three second-derivative filters at each grid position where they fit. Each result
// is stored at the cell of the filter's centre, not of its corner.
void ComputeLayer(const IntegralImage& sums, ResponseLayer& layer) {
    const int n = layer.size;
    const int s = layer.step;
    // The sums have one row and one column more than the picture, hence the - 1.
    layer.rows = (sums.rows() - 1) / s;
    layer.cols = (sums.cols() - 1) / s;
    // Cells near the border, where the filter does not fit, keep this zero.
    layer.determinant.assign(static_cast<std::size_t>(layer.rows) * layer.cols, 0.0f);
    layer.trace.assign(layer.determinant.size(), 0.0f);
    if (n > sums.rows() - 1 || n > sums.cols() - 1) {
        return;
    }
    const BoxFilter dxx = BoxFilter::Dxx().Scaled(n);
    const BoxFilter dyy = BoxFilter::Dyy().Scaled(n);
    const BoxFilter dxy = BoxFilter::Dxy().Scaled(n);
    // Half the filter in grid cells: with n = 9 and s = 1, the filter with its corner at 0 is
    // stored in column 4.
    const int margin = (n / 2) / s;
    const int lastRow = (sums.rows() - 1 - n) / s;
    const int lastCol = (sums.cols() - 1 - n) / s;
    for (int i = 0; i <= lastRow; ++i) {
        const std::size_t rowStart = static_cast<std::size_t>(i + margin) * layer.cols + margin;
        for (int j = 0; j <= lastCol; ++j) {
            const int x = j * s;
            const int y = i * s;
            const float fxx = dxx.Response(sums, x, y);
            const float fyy = dyy.Response(sums, x, y);
            const float fxy = dxy.Response(sums, x, y);
            // Where the two curvatures have opposite signs, as at a saddle, this is negative and
            // fails a positive threshold.
            layer.determinant[rowStart + j] = fxx * fyy - 0.81f * fxy * fxy;
            layer.trace[rowStart + j] = fxx + fyy;
        }
    }
}

namespace {

bool IsLocalMaximum(const ResponseLayer& below, const ResponseLayer& middle, const ResponseLayer& above, int i,
                    int j, float v) {
    for (const ResponseLayer* layer : {&below, &middle, &above}) {
        for (int di = -1; di <= 1; ++di) {
            for (int dj = -1; dj <= 1; ++dj) {
                if (layer == &middle && di == 0 && dj == 0) {
                    continue;
                }
                // The candidate must be strictly greater than all 26 neighbours, so a plateau of
                // equal values yields no point. Written as a negation, the test also rejects NaN.
                if (!(v > layer->det(i + di, j + dj))) {
                    return false;
                }
            }
        }
    }
    return true;
}

// Solves the 3 x 3 system m d = g by Cramer's rule; false when the matrix is singular.
bool Solve3(const double m[3][3], const double g[3], double d[3]) {
    auto det3 = [](const double a[3][3]) {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    const double det = det3(m);
    // Only an exact zero is refused. A nearly singular matrix passes, and Refine then drops any
    // offset above 1 that it yields.
    if (det == 0.0) {
        return false;
    }
    for (int k = 0; k < 3; ++k) {
        double replaced[3][3];
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                // Cramer's rule: the k-th unknown uses the matrix with column k replaced by the
                // right-hand side.
                replaced[r][c] = c == k ? g[r] : m[r][c];
            }
        }
        d[k] = det3(replaced) / det;
    }
    return true;
}

// Moves the candidate to the extremum of the quadratic fitted around it; false drops it.
bool Refine(const ResponseLayer& below, const ResponseLayer& middle, const ResponseLayer& above, int i, int j,
            Keypoint& point) {
    auto n0 = [&](int di, int dj) { return below.det(i + di, j + dj); };
    auto n1 = [&](int di, int dj) { return middle.det(i + di, j + dj); };
    auto n2 = [&](int di, int dj) { return above.det(i + di, j + dj); };
    // Central differences with the sign reversed: the extremum is where the fitted gradient
    // vanishes, so the system solved is Hessian * d = -gradient. The unknowns are ordered x, y,
    // layer.
    const float gx = -0.5f * (n1(0, 1) - n1(0, -1));
    const float gy = -0.5f * (n1(1, 0) - n1(-1, 0));
    const float gs = -0.5f * (n2(0, 0) - n0(0, 0));
    const float dxx = n1(0, -1) - 2 * n1(0, 0) + n1(0, 1);
    const float dyy = n1(-1, 0) - 2 * n1(0, 0) + n1(1, 0);
    const float dss = n0(0, 0) - 2 * n1(0, 0) + n2(0, 0);
    const float dxy = 0.25f * (n1(1, 1) - n1(1, -1) - n1(-1, 1) + n1(-1, -1));
    const float dxs = 0.25f * (n2(0, 1) - n2(0, -1) - n0(0, 1) + n0(0, -1));
    const float dys = 0.25f * (n2(1, 0) - n2(-1, 0) - n0(1, 0) + n0(-1, 0));
    const double m[3][3] = {{dxx, dxy, dxs}, {dxy, dyy, dys}, {dxs, dys, dss}};
    const double g[3] = {gx, gy, gs};
    double d[3];
    if (!Solve3(m, g, d)) {
        return false;
    }
    // An offset of more than one cell or layer lies outside the samples the fit was made from. A
    // result of exactly zero in all three is dropped too.
    if ((d[0] == 0 && d[1] == 0 && d[2] == 0) || std::fabs(d[0]) > 1 || std::fabs(d[1]) > 1 || std::fabs(d[2]) > 1) {
        return false;
    }
    const int s = middle.step;
    // Offsets are in grid cells, so the step converts them to pixels.
    point.x += static_cast<float>(d[0] * s);
    point.y += static_cast<float>(d[1] * s);
    // One layer up or down equals one size spacing: middle 15, below 9 and an offset of 0.5 give
    // 18.
    point.size = static_cast<float>(RoundHalfUp(middle.size + d[2] * (middle.size - below.size)));
    return true;
}

void FindExtrema(const ResponseLayer& below, const ResponseLayer& middle, const ResponseLayer& above, int octave,
                 float threshold, std::vector<Keypoint>& points) {
    const int n = middle.size;
    const int s = middle.step;
    // The layer above has the largest filter and so the widest empty border; one more cell leaves
    // room for the neighbours. For size 21 and step 1 this is 10 + 1 = 11.
    const int margin = (above.size / 2) / s + 1;
    for (int i = margin; i < middle.rows - margin; ++i) {
        for (int j = margin; j < middle.cols - margin; ++j) {
            const float v = middle.det(i, j);
            if (!(v > threshold) || !IsLocalMaximum(below, middle, above, i, j, v)) {
                continue;
            }
            Keypoint point;
            // Undoes the shift made in ComputeLayer to get the filter's left edge, then adds half
            // the filter: n = 18, s = 2, j = 4 gives 0 + 8.5.
            point.x = static_cast<float>(s * (j - (n / 2) / s)) + (n - 1) * 0.5f;
            point.y = static_cast<float>(s * (i - (n / 2) / s)) + (n - 1) * 0.5f;
            point.size = static_cast<float>(n);
            point.angle = -1;
            point.response = v;
            point.octave = octave;
            const float trace = middle.trace[static_cast<std::size_t>(i) * middle.cols + j];
            point.laplacian = trace > 0 ? 1 : (trace < 0 ? -1 : 0);
            if (Refine(below, middle, above, i, j, point)) {
                points.push_back(point);
            }
        }
    }
}

}  // namespace

// Each field decides only when the earlier ones tie. Equal points compare false both ways, as
// sorting requires.
bool PrecedesInOrder(const Keypoint& a, const Keypoint& b) {
    if (a.response != b.response) {
        return a.response > b.response;
    }
    if (a.size != b.size) {
        return a.size > b.size;
    }
    if (a.octave != b.octave) {
        return a.octave > b.octave;
    }
    if (a.y != b.y) {
        return a.y > b.y;
    }
    return a.x < b.x;
}

std::vector<Keypoint> DetectFeatures(const IntegralImage& sums, int octaves, int middleLayers, float threshold) {
    std::vector<Keypoint> points;
    for (int o = 0; o < octaves; ++o) {
        // Two extra layers, so that the first and last middle layers also have a neighbour below
        // and above.
        std::vector<ResponseLayer> layers(static_cast<std::size_t>(middleLayers) + 2);
        for (int l = 0; l < middleLayers + 2; ++l) {
            layers[l].size = LayerSize(o, l);
            layers[l].step = LayerStep(o);
            ComputeLayer(sums, layers[l]);
        }
        for (int l = 1; l <= middleLayers; ++l) {
            FindExtrema(layers[l - 1], layers[l], layers[l + 1], o, threshold, points);
        }
    }
    // The stable sort leaves points that tie on every compared field in the order they were found,
    // so the result is repeatable.
    std::stable_sort(points.begin(), points.end(), PrecedesInOrder);
    return points;
}

}  // namespace Matching
