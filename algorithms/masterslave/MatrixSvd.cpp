// The singular value decomposition of the matrix library (Householder reduction to bidiagonal
// form, then implicit-shift QR), on the library's 1-based cells.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "algorithms/masterslave/ErrorSink.h"
#include "algorithms/masterslave/Matrix.h"

namespace Lockstep {

namespace {

// Upper limit of QR sweeps spent on one singular value.
constexpr int kMaxSweeps = 30;

// The magnitude of a with the sign of b, where a zero b counts as positive.
double SameSign(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

}  // namespace

// Accepts only square matrices of one size n, with w at least one column wide, and returns -2 for
// anything else. The input is overwritten by U. Singular values come out non-negative but in no
// particular order, so a caller that wants the smallest has to search for it.
int MatrixSvd(Matrix* matrix, Matrix* wMatrix, Matrix* vMatrix) {
    if (!MatrixValid(matrix) || !MatrixValid(wMatrix) || !MatrixValid(vMatrix)) {
        ReportError("matrix svd: wrong input dimension");
        return -2;
    }
    const int n = matrix->rowCount > matrix->cols ? matrix->rowCount : matrix->cols;
    if (vMatrix->rowCount != n || vMatrix->cols != n || wMatrix->rowCount != n || matrix->rowCount != n ||
        matrix->cols != n) {
        ReportError("matrix svd: wrong input dimension");
        return -2;
    }
    const int m = n;
    // These accessors take indices from 1 and, unlike MatrixAt, do not check them.
    auto a = [&](int i, int j) -> double& { return matrix->rows[i - 1][j - 1]; };
    auto v = [&](int i, int j) -> double& { return vMatrix->rows[i - 1][j - 1]; };
    auto w = [&](int i) -> double& { return wMatrix->rows[i - 1][0]; };
    // Holds the superdiagonal, with rv1[i] linking columns i - 1 and i; entry 0 is unused. Entries
    // not yet final also serve as scratch space during the reduction.
    std::vector<double> rv1(static_cast<std::size_t>(n) + 1, 0.0);
    int l = 1;
    double g = 0, scale = 0, anorm = 0;
    for (int i = 1; i <= n; ++i) {
        l = i + 1;
        rv1[i] = scale * g;
        g = scale = 0;
        double s = 0;
        if (i <= m) {
            // Householder step that clears column i below the diagonal. Dividing by the sum of
            // magnitudes keeps the squares in range; an all-zero column is skipped and gives w(i)
            // = 0.
            for (int k = i; k <= m; ++k) scale += std::fabs(a(k, i));
            if (scale != 0) {
                for (int k = i; k <= m; ++k) {
                    a(k, i) /= scale;
                    s += a(k, i) * a(k, i);
                }
                const double f = a(i, i);
                // Takes the sign opposite to f so that f - g adds magnitudes instead of
                // cancelling. For a column (3, 4): scale = 7, s = 25/49, g = -5/7, and w(i)
                // becomes 7 * -5/7 = -5, the column's length.
                g = -SameSign(std::sqrt(s), f);
                const double h = f * g - s;
                a(i, i) = f - g;
                for (int j = l; j <= n; ++j) {
                    double sum = 0;
                    for (int k = i; k <= m; ++k) sum += a(k, i) * a(k, j);
                    const double factor = sum / h;
                    for (int k = i; k <= m; ++k) a(k, j) += factor * a(k, i);
                }
                for (int k = i; k <= m; ++k) a(k, i) *= scale;
            }
        }
        w(i) = scale * g;
        g = s = scale = 0;
        // The same reflection on row i, right of the superdiagonal. The last row has nothing
        // there. Its scale * g reaches rv1 at the start of the next pass, one index further on.
        if (i <= m && i != n) {
            for (int k = l; k <= n; ++k) scale += std::fabs(a(i, k));
            if (scale != 0) {
                for (int k = l; k <= n; ++k) {
                    a(i, k) /= scale;
                    s += a(i, k) * a(i, k);
                }
                const double f = a(i, l);
                g = -SameSign(std::sqrt(s), f);
                const double h = f * g - s;
                a(i, l) = f - g;
                for (int k = l; k <= n; ++k) rv1[k] = a(i, k) / h;
                for (int j = l; j <= m; ++j) {
                    double sum = 0;
                    for (int k = l; k <= n; ++k) sum += a(j, k) * a(i, k);
                    for (int k = l; k <= n; ++k) a(j, k) += sum * rv1[k];
                }
                for (int k = l; k <= n; ++k) a(i, k) *= scale;
            }
        }
        // The largest sum of a diagonal and a superdiagonal magnitude; later a term counts as zero
        // if adding it to anorm changes nothing in double precision.
        const double norm = std::fabs(w(i)) + std::fabs(rv1[i]);
        anorm = anorm > norm ? anorm : norm;
    }
    // Builds V from the stored row reflections, last to first. Both g and l carry over from the
    // previous pass, where they were set to rv1[i + 1] and i + 1, so their updates must stay at
    // the end of the loop.
    for (int i = n; i >= 1; --i) {
        if (i < n) {
            if (g != 0) {
                // Two divisions in a row avoid forming a(i, l) * g, which could underflow.
                for (int j = l; j <= n; ++j) v(j, i) = (a(i, j) / a(i, l)) / g;
                for (int j = l; j <= n; ++j) {
                    double sum = 0;
                    for (int k = l; k <= n; ++k) sum += a(i, k) * v(k, j);
                    for (int k = l; k <= n; ++k) v(k, j) += sum * v(k, i);
                }
            }
            for (int j = l; j <= n; ++j) v(i, j) = v(j, i) = 0;
        }
        v(i, i) = 1;
        g = rv1[i];
        l = i;
    }
    // Turns the column reflections stored in a into U in place, again last to first, so that each
    // column is read before it is overwritten. Adding 1 to the diagonal at the end supplies the
    // identity part of the reflection.
    for (int i = (m < n ? m : n); i >= 1; --i) {
        l = i + 1;
        g = w(i);
        for (int j = l; j <= n; ++j) a(i, j) = 0;
        if (g != 0) {
            g = 1.0 / g;
            for (int j = l; j <= n; ++j) {
                double sum = 0;
                for (int k = l; k <= m; ++k) sum += a(k, i) * a(k, j);
                const double f = (sum / a(i, i)) * g;
                for (int k = i; k <= m; ++k) a(k, j) += f * a(k, i);
            }
            for (int j = i; j <= m; ++j) a(j, i) *= g;
        } else {
            for (int j = i; j <= m; ++j) a(j, i) = 0;
        }
        ++a(i, i);
    }
    // Diagonalises from the last value upwards; once w(k) is settled, the work continues on the
    // smaller block above it.
    for (int k = n; k >= 1; --k) {
        for (int sweep = 1; sweep <= kMaxSweeps; ++sweep) {
            bool split = true;
            int nm = 0;
            // Looks for the top l of the block that still hangs together. rv1[1] is 0, so the
            // search ends at l = 1 before w(0) would be read.
            for (l = k; l >= 1; --l) {
                nm = l - 1;
                if (std::fabs(rv1[l]) + anorm == anorm) {
                    split = false;
                    break;
                }
                if (std::fabs(w(nm)) + anorm == anorm) break;
            }
            // Here w(l - 1) is negligible but rv1[l] is not: rotations of columns l - 1 and i move
            // rv1[l] out of the block, and U takes the same rotations.
            if (split) {
                double c = 0, s = 1;
                for (int i = l; i <= k; ++i) {
                    const double f = s * rv1[i];
                    rv1[i] = c * rv1[i];
                    if (std::fabs(f) + anorm == anorm) break;
                    g = w(i);
                    double h = Hypot(f, g);
                    w(i) = h;
                    h = 1.0 / h;
                    c = g * h;
                    s = -f * h;
                    for (int j = 1; j <= m; ++j) {
                        const double y = a(j, nm);
                        const double z = a(j, i);
                        a(j, nm) = y * c + z * s;
                        a(j, i) = z * c - y * s;
                    }
                }
            }
            double z = w(k);
            // A block of one is finished. A negative value is flipped together with its column of
            // V, which leaves the product U * W * transpose(V) unchanged.
            if (l == k) {
                if (z < 0) {
                    w(k) = -z;
                    for (int j = 1; j <= n; ++j) v(j, k) = -v(j, k);
                }
                break;
            }
            // The last sweep only tests for convergence; after it the value stays as it stands and
            // the next k is taken.
            if (sweep == kMaxSweeps) break;
            double x = w(l);
            nm = k - 1;
            double y = w(nm);
            g = rv1[nm];
            double h = rv1[k];
            // The shift comes from the lower 2 by 2 corner of the block and speeds up the decay of
            // rv1[k].
            double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
            g = Hypot(f, 1.0);
            f = ((x - z) * (x + z) + h * ((y / (f + SameSign(g, f))) - h)) / x;
            double c = 1, s = 1;
            // Each step applies one rotation from the right, recorded in V, and one from the left,
            // recorded in U, pushing the unwanted element down until it leaves the block.
            for (int j = l; j <= nm; ++j) {
                const int i = j + 1;
                g = rv1[i];
                y = w(i);
                h = s * g;
                g = c * g;
                z = Hypot(f, h);
                rv1[j] = z;
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                for (int jj = 1; jj <= n; ++jj) {
                    x = v(jj, j);
                    z = v(jj, i);
                    v(jj, j) = x * c + z * s;
                    v(jj, i) = z * c - x * s;
                }
                z = Hypot(f, h);
                w(j) = z;
                // With z at 0 any rotation will do, so the previous c and s are kept and the
                // division is avoided.
                if (z != 0) {
                    z = 1.0 / z;
                    c = f * z;
                    s = h * z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                for (int jj = 1; jj <= m; ++jj) {
                    y = a(jj, j);
                    z = a(jj, i);
                    a(jj, j) = y * c + z * s;
                    a(jj, i) = z * c - y * s;
                }
            }
            rv1[l] = 0;
            rv1[k] = f;
            w(k) = x;
        }
    }
    return 0;
}

}  // namespace Lockstep
