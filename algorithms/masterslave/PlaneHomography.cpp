// The four-pair homography estimate and its application (operations of the linkage handle).
#include "algorithms/masterslave/CameraModel.h"
#include "algorithms/masterslave/ErrorSink.h"
#include "algorithms/masterslave/Matrix.h"

namespace Lockstep {

namespace {

// Frees a MatrixNew matrix on every return path, null included; copying is disabled because two
// owners would free it twice.
struct OwnedMatrix {
    Matrix* m;
    explicit OwnedMatrix(Matrix* matrix) : m(matrix) {}
    ~OwnedMatrix() { MatrixDestroy(m); }
    OwnedMatrix(const OwnedMatrix&) = delete;
    OwnedMatrix& operator=(const OwnedMatrix&) = delete;
};

}  // namespace

// Each pair gives two rows of a linear system in nine unknowns c, of the form u * (c0 x + c1 y +
// c2) = c3 x + c4 y + c5. Four pairs fill eight rows, and the ninth stays zero from MatrixNew,
// making the 9 by 9 square that MatrixSvd requires.
int EstimateHomography(const double* x, const double* y, const double* u, const double* v, int count, double h[9]) {
    if (count < 4) {
        ReportError("homography: point number < 4");
        return -2;
    }
    OwnedMatrix a(MatrixNew(2 * count + 1, 9));
    OwnedMatrix w(MatrixNew(9, 1));
    OwnedMatrix vectors(MatrixNew(9, 9));
    if (a.m == nullptr || w.m == nullptr || vectors.m == nullptr) {
        return -2;
    }
    for (int i = 0; i < count; ++i) {
        const double rowU[9] = {u[i] * x[i], u[i] * y[i], u[i], -x[i], -y[i], -1, 0, 0, 0};
        const double rowV[9] = {v[i] * x[i], v[i] * y[i], v[i], 0, 0, 0, -x[i], -y[i], -1};
        for (int c = 0; c < 9; ++c) {
            a.m->rows[2 * i][c] = rowU[c];
            a.m->rows[2 * i + 1][c] = rowV[c];
        }
    }
    if (MatrixSvd(a.m, w.m, vectors.m) != 0) {
        return -2;
    }
    // MatrixSvd does not sort its values; the column of V for the smallest one is the solution.
    int smallest = 0;
    for (int j = 1; j < 9; ++j) {
        if (w.m->rows[j][0] < w.m->rows[smallest][0]) {
            smallest = j;
        }
    }
    double c[9];
    for (int i = 0; i < 9; ++i) {
        c[i] = vectors.m->rows[i][smallest];
    }
    // The unknowns start with the denominator, so they are reordered and divided by c[2] to make
    // h[8] = 1.
    const double order[8] = {c[3], c[4], c[5], c[6], c[7], c[8], c[0], c[1]};
    for (int i = 0; i < 8; ++i) {
        h[i] = order[i] / c[2];
    }
    h[8] = 1;
    return 0;
}

// With h = (2, 0, 10, 0, 2, 20, 0, 0, 1) the point (5, 5) maps to (20, 30).
int ApplyHomography(const double h[9], double x, double y, double* xOut, double* yOut) {
    const double w = h[6] * x + h[7] * y + h[8];
    *xOut = (h[0] * x + h[1] * y + h[2]) / w;
    *yOut = (h[3] * x + h[4] * y + h[5]) / w;
    return 0;
}

}  // namespace Lockstep
