/*
 * Estimates the plane map between two point lists that contain wrong pairs. FindHomography
 * repeatedly draws four pairs, discards degenerate draws, fits a model with FitHomography and
 * counts the pairs that agree with it. Each better model replaces the stored one and lets
 * UpdateIterations lower the number of draws. The result is the best four-pair model with its
 * mask; it is not fitted again to all its inliers.
 */
#include "algorithms/matching/HomographyEstimation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "algorithms/matching/FeatureRoutines.h"
#include "algorithms/matching/SymmetricEigen.h"

namespace Matching {

namespace {

constexpr double kEpsilon = 2.220446049250313e-16;
constexpr unsigned kConsensusSeed = 50;

// out must not be a or b, since it is written while both are still being read.
void Multiply3(const double a[9], const double b[9], double out[9]) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            out[r * 3 + c] = a[r * 3] * b[c] + a[r * 3 + 1] * b[3 + c] + a[r * 3 + 2] * b[6 + c];
        }
    }
}

// Maps each source point and compares its squared distance from the partner with the squared
// threshold, avoiding a root. The last element of h is taken as 1, which FitHomography ensures by
// its scaling.
int CountInliers(const Homography& h, const std::vector<Point2f>& source, const std::vector<Point2f>& destination,
                 double threshold, std::vector<std::uint8_t>& mask) {
    const float limit = static_cast<float>(threshold * threshold);
    const float h00 = static_cast<float>(h[0]), h01 = static_cast<float>(h[1]), h02 = static_cast<float>(h[2]);
    const float h10 = static_cast<float>(h[3]), h11 = static_cast<float>(h[4]), h12 = static_cast<float>(h[5]);
    const float h20 = static_cast<float>(h[6]), h21 = static_cast<float>(h[7]);
    int count = 0;
    for (std::size_t k = 0; k < source.size(); ++k) {
        const float x = source[k].x;
        const float y = source[k].y;
        const float w = 1.0f / (h20 * x + h21 * y + 1.0f);
        const float dx = (h00 * x + h01 * y + h02) * w - destination[k].x;
        const float dy = (h10 * x + h11 * y + h12) * w - destination[k].y;
        // If the denominator above is zero, the distance becomes infinite or NaN and the
        // comparison fails, so the pair counts as an outlier.
        const bool inlier = dx * dx + dy * dy <= limit;
        mask[k] = inlier ? 1 : 0;
        count += inlier ? 1 : 0;
    }
    return count;
}

// Whether c lies on the line through a and b (or two of the three points meet): the sine of the
// angle at a is below what float coordinates resolve.
bool Collinear(const Point2f& a, const Point2f& b, const Point2f& c) {
    constexpr double kSineLimit = 1e-5;
    const double ux = static_cast<double>(b.x) - a.x, uy = static_cast<double>(b.y) - a.y;
    const double vx = static_cast<double>(c.x) - a.x, vy = static_cast<double>(c.y) - a.y;
    // The cross product equals both lengths times the sine. Multiplying instead of dividing keeps
    // coinciding points valid: 0 <= 0 holds and they count as collinear.
    return std::fabs(ux * vy - uy * vx) <= kSineLimit * std::hypot(ux, uy) * std::hypot(vx, vy);
}

// A sample with three points on one line (of any slope) on either side fits no plane map: its
// model would be meaningless, however many points lie on the line.
bool HasThreeCollinear(const Point2f (&points)[4]) {
    for (int skipped = 0; skipped < 4; ++skipped) {
        const Point2f* three[3];
        int taken = 0;
        for (int j = 0; j < 4; ++j) {
            if (j != skipped) {
                three[taken++] = &points[j];
            }
        }
        if (Collinear(*three[0], *three[1], *three[2])) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Least-squares fit from four or more pairs. Both point sets are centred and scaled first, because
// raw coordinates and their products differ so much in size that the 9 x 9 system would lose
// precision.
std::optional<Homography> FitHomography(const Point2f* source, const Point2f* destination, int count) {
    if (count < 4) {
        return std::nullopt;
    }
    double cX = 0, cY = 0, cx = 0, cy = 0;
    for (int k = 0; k < count; ++k) {
        cX += source[k].x;
        cY += source[k].y;
        cx += destination[k].x;
        cy += destination[k].y;
    }
    cX /= count;
    cY /= count;
    cx /= count;
    cy /= count;
    double sX = 0, sY = 0, sx = 0, sy = 0;
    for (int k = 0; k < count; ++k) {
        sX += std::fabs(source[k].x - cX);
        sY += std::fabs(source[k].y - cY);
        sx += std::fabs(destination[k].x - cx);
        sy += std::fabs(destination[k].y - cy);
    }
    // No spread along an axis, such as all points sharing one x, would make the scale below divide
    // by zero.
    if (sX < kEpsilon || sY < kEpsilon || sx < kEpsilon || sy < kEpsilon) {
        return std::nullopt;
    }
    // Makes the mean absolute deviation 1: x values 0, 0, 10, 10 have centre 5, sum 20 and scale 4
    // / 20 = 0.2, and so become -1 and 1.
    const double kX = count / sX, kY = count / sY, kx = count / sx, ky = count / sy;
    std::vector<double> a(81, 0.0);
    for (int k = 0; k < count; ++k) {
        const double X = (source[k].x - cX) * kX;
        const double Y = (source[k].y - cY) * kY;
        const double x = (destination[k].x - cx) * kx;
        const double y = (destination[k].y - cy) * ky;
        // Each pair gives two equations, linear in the nine unknowns once the perspective division
        // is multiplied out. Only the upper triangle of their normal matrix is summed; the loop
        // after this one mirrors it.
        const double lx[9] = {X, Y, 1, 0, 0, 0, -x * X, -x * Y, -x};
        const double ly[9] = {0, 0, 0, X, Y, 1, -y * X, -y * Y, -y};
        for (int r = 0; r < 9; ++r) {
            for (int c = r; c < 9; ++c) {
                a[r * 9 + c] += lx[r] * lx[c] + ly[r] * ly[c];
            }
        }
    }
    for (int r = 0; r < 9; ++r) {
        for (int c = 0; c < r; ++c) {
            a[r * 9 + c] = a[c * 9 + r];
        }
    }
    std::vector<double> values;
    std::vector<double> vectors;
    SymmetricEigen(std::move(a), 9, values, vectors);
    // The solution is the eigenvector of the smallest eigenvalue, so this relies on the vectors
    // being stored as rows with that one last.
    const double* h0 = &vectors[8 * 9];
    // d undoes the destination's scaling and e applies the source's, so d * h0 * e works on the
    // original coordinates.
    const double d[9] = {1 / kx, 0, cx, 0, 1 / ky, cy, 0, 0, 1};
    const double e[9] = {kX, 0, -cX * kX, 0, kY, -cY * kY, 0, 0, 1};
    double dh[9];
    double h[9];
    Multiply3(d, h0, dh);
    Multiply3(dh, e, h);
    if (h[8] == 0.0) {
        return std::nullopt;
    }
    Homography result;
    for (int i = 0; i < 9; ++i) {
        result[i] = h[i] / h[8];
    }
    result[8] = 1.0;
    return result;
}

// Number of draws after which at least one sample is free of outliers with the given confidence.
// With 0.995 and half the pairs wrong, q is 0.0625 and log(0.005) / log(0.9375) gives 82.
int UpdateIterations(double confidence, double outlierRatio, int bound) {
    const double e = std::clamp(outlierRatio, 0.0, 1.0);
    const double q = std::pow(1.0 - e, 4);
    // With no outliers the logarithm below would be of zero; returning 0 ends the search.
    if (1.0 - q < DBL_MIN) {
        return 0;
    }
    const double num = std::log(std::max(1.0 - confidence, DBL_MIN));
    const double den = std::log(1.0 - q);
    // The new count is used only when it is below the current bound, so the bound never grows.
    if (den < 0 && -num < bound * -den) {
        return RoundHalfUp(num / den);
    }
    return bound;
}

ConsensusResult FindHomography(const std::vector<Point2f>& source, const std::vector<Point2f>& destination,
                               double threshold, double confidence, int maxIterations, bool quiet) {
    ConsensusResult result;
    const int n = static_cast<int>(std::min(source.size(), destination.size()));
    result.mask.assign(static_cast<std::size_t>(n), 0);
    // Exactly four pairs are refused too: any model fits them, so agreement would prove nothing.
    if (n <= 4) {
        if (!quiet) {
            std::printf("ransac point input num <= 4, return false.\n");
        }
        return result;
    }
    // A fixed seed makes the same input draw the same samples on each run. The state of rand is
    // shared by the whole program.
    std::srand(kConsensusSeed);
    int bound = std::max(maxIterations, 1);
    int best = 0;
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(n), 0);
    for (int k = 0; k < bound; ++k) {
        Point2f from[4];
        Point2f to[4];
        for (int j = 0; j < 4; ++j) {
            // The same pair can be drawn twice; the collinearity test then rejects the sample,
            // because two of its points meet.
            const int pick = std::rand() % n;
            from[j] = source[pick];
            to[j] = destination[pick];
        }
        if (HasThreeCollinear(from) || HasThreeCollinear(to)) {
            // A rejected draw still uses up one iteration, so the loop ends even if every sample
            // is degenerate.
            continue;
        }
        const std::optional<Homography> model = FitHomography(from, to, 4);
        if (!model) {
            continue;
        }
        const int count = CountInliers(*model, source, destination, threshold, mask);
        // The first model needs at least 4 inliers, and a later one must beat the best; a tie
        // keeps the earlier.
        if (count > std::max(best, 3)) {
            best = count;
            result.mask = mask;
            result.homography = *model;
            // The new bound may already be below k, which ends the loop. At confidence 0.995, 90
            // inliers of 100 lower it to 5.
            bound = UpdateIterations(confidence, static_cast<double>(n - count) / n, bound);
        }
    }
    result.found = best >= 1;
    return result;
}

void PrintHomography(const Homography& h) {
    std::printf("\nH:\n");
    for (double v : h) {
        // Six decimals are printed, so a perspective term as small as 0.0000004 shows as zero.
        std::printf("H: %f\n ", v);
    }
    std::printf("\n");
}

}  // namespace Matching
