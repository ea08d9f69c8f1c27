#include "algorithms/matching/SymmetricEigen.h"

#include <cmath>
#include <utility>

namespace Matching {

namespace {

constexpr double kEpsilon = 2.220446049250313e-16;

// Column of the largest off-diagonal magnitude right of the diagonal in row k (k < n - 1).
int RowMaximum(const std::vector<double>& a, int n, int k) {
    int best = k + 1;
    for (int m = k + 2; m < n; ++m) {
        if (std::fabs(a[k * n + m]) > std::fabs(a[k * n + best])) {
            best = m;
        }
    }
    return best;
}

void Rotate(double& x, double& y, double c, double s) {
    const double a = x;
    const double b = y;
    x = c * a - s * b;
    y = s * a + c * b;
}

}  // namespace

void SymmetricEigen(std::vector<double> a, int n, std::vector<double>& values, std::vector<double>& vectors) {
    values.assign(n, 0.0);
    vectors.assign(static_cast<std::size_t>(n) * n, 0.0);
    for (int i = 0; i < n; ++i) {
        vectors[i * n + i] = 1.0;
        values[i] = a[i * n + i];
    }
    if (n > 1) {
        // Per row, the column of its largest element right of the diagonal.
        std::vector<int> rowMax(n, 0);
        for (int k = 0; k < n - 1; ++k) {
            rowMax[k] = RowMaximum(a, n, k);
        }
        for (int step = 0; step < 30 * n * n; ++step) {
            // The largest off-diagonal element, from the row cache.
            int k = 0;
            double largest = std::fabs(a[rowMax[0]]);
            for (int i = 1; i < n - 1; ++i) {
                const double v = std::fabs(a[i * n + rowMax[i]]);
                if (largest < v) {
                    largest = v;
                    k = i;
                }
            }
            const int l = rowMax[k];
            const double p = a[k * n + l];
            if (std::fabs(p) <= kEpsilon) {
                break;
            }
            double y = (values[l] - values[k]) * 0.5;
            double t = std::fabs(y) + std::hypot(p, y);
            double s = std::hypot(p, t);
            const double c = t / s;
            s = p / s;
            t = (p / t) * p;
            if (y < 0) {
                s = -s;
                t = -t;
            }
            a[k * n + l] = 0;
            values[k] -= t;
            values[l] += t;
            for (int i = 0; i < k; ++i) {
                Rotate(a[i * n + k], a[i * n + l], c, s);
            }
            for (int i = k + 1; i < l; ++i) {
                Rotate(a[k * n + i], a[i * n + l], c, s);
            }
            for (int i = l + 1; i < n; ++i) {
                Rotate(a[k * n + i], a[l * n + i], c, s);
            }
            for (int i = 0; i < n; ++i) {
                Rotate(vectors[k * n + i], vectors[l * n + i], c, s);
            }
            // The rotation changed columns k and l of every row above them, and rows k and l.
            for (int i = 0; i < n - 1; ++i) {
                rowMax[i] = RowMaximum(a, n, i);
            }
        }
    }
    // Selection sort, descending, carrying the eigenvector rows along.
    for (int i = 0; i < n - 1; ++i) {
        int best = i;
        for (int j = i + 1; j < n; ++j) {
            if (values[best] < values[j]) {
                best = j;
            }
        }
        if (best != i) {
            std::swap(values[i], values[best]);
            for (int m = 0; m < n; ++m) {
                std::swap(vectors[i * n + m], vectors[best * n + m]);
            }
        }
    }
}

}  // namespace Matching
