/*
 * Implements dense matrix arithmetic whose results live in a fixed pool of reusable matrices
 * instead of fresh heap blocks. TempPoolInit must run first; from then on an operation checks its
 * operands, takes a result through TempAcquire, fills it and hands its inputs to TempRelease, on
 * failure paths too. Releasing touches only pool matrices, so those from MatrixNew survive as
 * operands and must be freed with MatrixDestroy. A null from a failed step is itself an invalid
 * operand, so a nested expression carries the failure outwards. MatrixAt counts from 1, while the
 * loops here index rows from 0.
 */
#include "algorithms/masterslave/Matrix.h"

#include <cmath>
#include <cstdlib>

#include "algorithms/masterslave/ErrorSink.h"

namespace Lockstep {

namespace {

// A slot is free while its rowCount and cols are both 0. Its storage stays maxRows by maxCols,
// whatever smaller size it shows at the moment.
struct TempMatrixPool {
    Matrix* matrices[kTempPoolSize] = {};
    int maxRows = 0;
    int maxCols = 0;
    bool initialised = false;
};

// Shared by the whole process and not locked here, so callers must keep matrix operations to one
// thread at a time.
TempMatrixPool g_pool;

// MatrixNew relies on the zeroed memory: new cells start at 0 and row pointers not yet allocated
// are null. A request for 0 bytes becomes 1, so that null can only mean a failed allocation.
void* Allocate(std::size_t bytes) {
    void* block = std::calloc(1, bytes == 0 ? 1 : bytes);
    if (block == nullptr) {
        ReportError("malloc:failed");
    }
    return block;
}

// Rows and columns that both matrices share (sums over mismatched sizes stay inside both).
int CommonRows(const Matrix* a, const Matrix* b) { return a->rowCount < b->rowCount ? a->rowCount : b->rowCount; }
int CommonCols(const Matrix* a, const Matrix* b) { return a->cols < b->cols ? a->cols : b->cols; }

}  // namespace

// A released temporary has both sizes at 0 and so fails this test until its slot is handed out
// again.
bool MatrixValid(const Matrix* m) { return m != nullptr && m->rows != nullptr && m->cols != 0 && m->rowCount != 0; }

double* MatrixAt(Matrix* m, int row, int col) {
    if (m == nullptr || m->rows == nullptr) {
        return nullptr;
    }
    if (row < 1 || row > m->rowCount || col < 1 || col > m->cols) {
        ReportError("out of matrix bounds access");
        return &m->spareCell;
    }
    return &m->rows[row - 1][col - 1];
}

// The result belongs to the caller and starts with zeros in its cells. Sizes of 0 or less give a
// matrix without cells, which MatrixValid rejects.
Matrix* MatrixNew(int rowCount, int cols) {
    Matrix* m = static_cast<Matrix*>(Allocate(sizeof(Matrix)));
    if (m == nullptr) {
        ReportError("maxtrix new: malloc failed");
        return nullptr;
    }
    // The sizes are set before the rows exist, because MatrixDestroy uses rowCount to free a
    // half-built matrix; rows not reached yet are null, which free accepts.
    m->rowCount = rowCount;
    m->cols = cols;
    m->permanent = 1;
    m->rows = static_cast<double**>(Allocate(sizeof(double*) * static_cast<std::size_t>(rowCount > 0 ? rowCount : 0)));
    if (m->rows == nullptr) {
        ReportError("maxtrix new: malloc failed");
        MatrixDestroy(m);
        return nullptr;
    }
    for (int r = 0; r < rowCount; ++r) {
        m->rows[r] = static_cast<double*>(Allocate(sizeof(double) * static_cast<std::size_t>(cols > 0 ? cols : 0)));
        if (m->rows[r] == nullptr) {
            ReportError("maxtrix new: malloc failed");
            MatrixDestroy(m);
            return nullptr;
        }
    }
    return m;
}

Matrix* MatrixEye(int n) {
    Matrix* m = MatrixNew(n, n);
    if (m == nullptr) {
        ReportError("eye maxtrix create failed");
        return nullptr;
    }
    for (int i = 0; i < n; ++i) {
        m->rows[i][i] = 1.0;
    }
    return m;
}

// Takes the pointer by reference and nulls it, so a second call with the same variable does
// nothing. It frees rowCount rows, so that field must still hold the count used at creation.
void MatrixDestroy(Matrix*& m) {
    if (m == nullptr) {
        return;
    }
    if (m->rows != nullptr) {
        for (int r = 0; r < m->rowCount; ++r) {
            std::free(m->rows[r]);
        }
        std::free(m->rows);
    }
    std::free(m);
    m = nullptr;
}

// Returns 1 on success and 0 for an invalid matrix. Unlike the arithmetic, it does not release its
// argument, so a temporary can be filled and then used.
int MatrixFill(Matrix* m, double value) {
    if (!MatrixValid(m)) {
        ReportError("invalid matrix to be filled");
        return 0;
    }
    for (int r = 0; r < m->rowCount; ++r) {
        for (int c = 0; c < m->cols; ++c) {
            m->rows[r][c] = value;
        }
    }
    return 1;
}

// Zeroing the sizes is the whole release: no memory is freed and the cells keep their values.
// Releasing twice in a row is harmless, which lets one temporary serve as both operands of an
// operation.
void TempRelease(Matrix* m) {
    if (m != nullptr && m->permanent == 0) {
        m->rowCount = 0;
        m->cols = 0;
    }
}

Matrix* MatrixAdd(Matrix* a, Matrix* b) {
    Matrix* result = nullptr;
    if (!MatrixValid(a) || !MatrixValid(b)) {
        ReportError("unvalid matrix to be added");
    } else if ((result = TempAcquire(a->rowCount, a->cols)) == nullptr) {
        ReportError("matrix add:failed to create result");
    } else {
        for (int r = 0; r < CommonRows(a, b); ++r) {
            for (int c = 0; c < CommonCols(a, b); ++c) {
                result->rows[r][c] = a->rows[r][c] + b->rows[r][c];
            }
        }
    }
    TempRelease(a);
    TempRelease(b);
    return result;
}

// An a of r by k and a b of k by c give r by c. The operands are released only after the sums,
// since the result must not take over a slot that is still being read.
Matrix* MatrixMultiply(Matrix* a, Matrix* b) {
    Matrix* result = nullptr;
    if (!MatrixValid(a) || !MatrixValid(b)) {
        ReportError("unvalid matrix to be multiplied");
    } else if (a->cols != b->rowCount) {
        ReportError("matrix multiply: wrong dimension");
    } else if ((result = TempAcquire(a->rowCount, b->cols)) == nullptr) {
        ReportError("matrix multiply:failed to create result");
    } else {
        for (int r = 0; r < a->rowCount; ++r) {
            for (int c = 0; c < b->cols; ++c) {
                double sum = 0;
                for (int k = 0; k < a->cols; ++k) {
                    sum += a->rows[r][k] * b->rows[k][c];
                }
                result->rows[r][c] = sum;
            }
        }
    }
    TempRelease(a);
    TempRelease(b);
    return result;
}

// For products known to be symmetric, such as a matrix times its own transpose. Only cells on and
// above the diagonal are summed and then mirrored, 45 sums instead of 81 for a 9 by 9 result; for
// any other product the lower half would be wrong.
Matrix* MatrixMultiplySymmetric(Matrix* a, Matrix* b) {
    Matrix* result = nullptr;
    if (!MatrixValid(a) || !MatrixValid(b)) {
        ReportError("unvalid matrix to be multiplyied with sysmetrical result");
    } else if (a->cols != b->rowCount || a->rowCount != b->cols) {
        ReportError("matrix multiply with sysmetrical result: wrong dimension");
    } else if ((result = TempAcquire(a->rowCount, b->cols)) == nullptr) {
        ReportError("matrix multiply with sysmetrical result:failed to create result");
    } else {
        for (int r = 0; r < a->rowCount; ++r) {
            for (int c = r; c < b->cols; ++c) {
                double sum = 0;
                for (int k = 0; k < a->cols; ++k) {
                    sum += a->rows[r][k] * b->rows[k][c];
                }
                result->rows[r][c] = sum;
                result->rows[c][r] = sum;
            }
        }
    }
    TempRelease(a);
    TempRelease(b);
    return result;
}

// Returns 1 on success and -1 on failure, where MatrixFill and MatrixTransposeInto use 0. Only the
// source is released; the destination stays with the caller even if it is a temporary.
int MatrixCopy(Matrix* source, Matrix* destination) {
    int result = -1;
    if (!MatrixValid(source)) {
        ReportError("unvalid matrix to be copied");
    } else if (!MatrixValid(destination)) {
        ReportError("unvalid matrix to be copied as result");
    } else if (source->rowCount != destination->rowCount || source->cols != destination->cols) {
        ReportError("matrix copy: wrong dimension");
    } else {
        for (int r = 0; r < source->rowCount; ++r) {
            for (int c = 0; c < source->cols; ++c) {
                destination->rows[r][c] = source->rows[r][c];
            }
        }
        result = 1;
    }
    TempRelease(source);
    return result;
}

Matrix* MatrixScale(Matrix* a, double s) {
    Matrix* result = nullptr;
    if (!MatrixValid(a)) {
        ReportError("matrix scale:unvalid matrix");
    } else if ((result = TempAcquire(a->rowCount, a->cols)) == nullptr) {
        ReportError("matrix scale:failed to create result");
    } else {
        for (int r = 0; r < a->rowCount; ++r) {
            for (int c = 0; c < a->cols; ++c) {
                result->rows[r][c] = a->rows[r][c] * s;
            }
        }
    }
    TempRelease(a);
    return result;
}

// Releases its operand like the other operations, so a temporary needed afterwards has to be
// marked permanent for the call, as MatrixSolve does.
Matrix* MatrixTranspose(Matrix* a) {
    Matrix* result = nullptr;
    if (!MatrixValid(a)) {
        ReportError("matrix transpose:unvalid matrix");
    } else if ((result = TempAcquire(a->cols, a->rowCount)) == nullptr) {
        ReportError("matrix transpose:failed to create result");
    } else {
        for (int r = 0; r < a->rowCount; ++r) {
            for (int c = 0; c < a->cols; ++c) {
                result->rows[c][r] = a->rows[r][c];
            }
        }
    }
    TempRelease(a);
    return result;
}

// The two matrices must be distinct: cells are written while others are still to be read, so
// transposing a square matrix onto itself would copy its upper half over the lower.
int MatrixTransposeInto(Matrix* a, Matrix* destination) {
    int result = 0;
    if (!MatrixValid(a) || !MatrixValid(destination)) {
        ReportError("matrix static transpose:unvalid matrix");
    } else if (a->rowCount != destination->cols || a->cols != destination->rowCount) {
        ReportError("matrix static transpose:wrong dimension");
    } else {
        for (int r = 0; r < a->rowCount; ++r) {
            for (int c = 0; c < a->cols; ++c) {
                destination->rows[c][r] = a->rows[r][c];
            }
        }
        result = 1;
    }
    TempRelease(a);
    return result;
}

// Finds the upper triangular R with transpose(R) * R = a, row by row, reading only the diagonal
// and upper half of a. For a = [4 2; 2 5] it gives R = [2 1; . 2]: sqrt(4) = 2, 2 / 2 = 1, sqrt(5
// - 1) = 2. Cells below the diagonal are not written and keep what the pool slot held before, so
// callers must not read them.
Matrix* MatrixCholesky(Matrix* a, int* ok) {
    if (ok != nullptr) {
        *ok = 0;
    }
    Matrix* result = nullptr;
    if (!MatrixValid(a) || a->rowCount != a->cols) {
        ReportError("matrix cholesky fractorization:not valid or square matrix");
        TempRelease(a);
        return nullptr;
    }
    if ((result = TempAcquire(a->rowCount, a->cols)) == nullptr) {
        ReportError("matrix cholesky fractorization:failed to create result");
        TempRelease(a);
        return nullptr;
    }
    const int size = a->rowCount;
    for (int n = 0; n < size; ++n) {
        double pivot = a->rows[n][n];
        for (int j = 0; j < n; ++j) {
            pivot -= result->rows[j][n] * result->rows[j][n];
        }
        // Written as a negation so that a NaN pivot is refused along with zero and negative ones.
        if (!(pivot > 0)) {
            ReportError("matrix cholesky fractorization:not positive definite");
            TempRelease(result);
            TempRelease(a);
            return nullptr;
        }
        result->rows[n][n] = std::sqrt(pivot);
        for (int i = n + 1; i < size; ++i) {
            double sum = a->rows[n][i];
            for (int j = 0; j < n; ++j) {
                sum -= result->rows[j][i] * result->rows[j][n];
            }
            result->rows[n][i] = sum / result->rows[n][n];
        }
    }
    TempRelease(a);
    if (ok != nullptr) {
        *ok = 1;
    }
    return result;
}

// Solves a * x = b for a symmetric positive definite a, using only the first column of b. With a =
// [4 2; 2 5] and b = (6, 7), the forward pass gives z = (3, 2) and the backward pass x = (1, 1).
// The returned x is a temporary that the caller has to release or pass to another operation.
Matrix* MatrixSolve(Matrix* a, Matrix* b) {
    if (!MatrixValid(a) || !MatrixValid(b) || a->cols != b->rowCount || a->rowCount < b->rowCount) {
        ReportError("linear equatoins solver:unvalid matrix or wrong dimension");
        TempRelease(a);
        TempRelease(b);
        return nullptr;
    }
    const int size = b->rowCount;
    Matrix* x = TempAcquire(size, 1);
    if (x == nullptr) {
        ReportError("linear equatoins solver:failed to create result");
        TempRelease(a);
        TempRelease(b);
        return nullptr;
    }
    int ok = 0;
    // MatrixCholesky releases a whether it succeeds or not, which is why a is missing from the
    // releases that follow.
    Matrix* r = MatrixCholesky(a, &ok);
    if (r == nullptr || ok == 0) {
        ReportError("linear equatoins solver:cholesky Fractorize failed");
        TempRelease(b);
        TempRelease(x);
        return nullptr;
    }
    // Kept across the transpose, which would otherwise give the factor back.
    r->permanent = 1;
    Matrix* l = MatrixTranspose(r);
    // Made a temporary again, because TempRelease would otherwise skip it and the slot would stay
    // taken.
    r->permanent = 0;
    if (l == nullptr) {
        ReportError("linear equatoins solver:failed to create CT");
        TempRelease(r);
        TempRelease(b);
        TempRelease(x);
        return nullptr;
    }
    Matrix* z = TempAcquire(size, 1);
    if (z == nullptr) {
        ReportError("linear equatoins solver:failed to create z");
        TempRelease(r);
        TempRelease(l);
        TempRelease(b);
        TempRelease(x);
        return nullptr;
    }
    // Forward substitution: row j needs only the z values above it. Just the lower half of l is
    // read, the part that came from written cells of r.
    for (int j = 0; j < size; ++j) {
        double sum = b->rows[j][0];
        for (int k = 0; k < j; ++k) {
            sum -= l->rows[j][k] * z->rows[k][0];
        }
        z->rows[j][0] = sum / l->rows[j][j];
    }
    // Backward substitution from the last row up, since row i needs the x values below it.
    for (int i = size - 1; i >= 0; --i) {
        double sum = z->rows[i][0];
        for (int j = i + 1; j < size; ++j) {
            sum -= r->rows[i][j] * x->rows[j][0];
        }
        x->rows[i][0] = sum / r->rows[i][i];
    }
    TempRelease(r);
    TempRelease(l);
    TempRelease(z);
    TempRelease(b);
    return x;
}

// Divides by the larger magnitude first, so that squaring cannot overflow where the result itself
// would fit. For 3 and 4: t = 0.75, sqrt(1.5625) = 1.25, and 4 * 1.25 = 5. Two zeros skip the
// division and return 0.
double Hypot(double a, double b) {
    const double absA = std::fabs(a);
    const double absB = std::fabs(b);
    if (absA > absB) {
        const double t = absB / absA;
        return absA * std::sqrt(1.0 + t * t);
    }
    if (absB > 0) {
        const double t = absA / absB;
        return absB * std::sqrt(1.0 + t * t);
    }
    return 0.0;
}

// The limits have to cover the largest result or intermediate that will be requested, because
// slots never grow. Returns 0 if the pool already exists or memory runs out.
int TempPoolInit(int maxRows, int maxCols) {
    if (g_pool.initialised) {
        ReportError("Initializing Temporary Matrix Again");
        return 0;
    }
    // Stored before the loop, since a failure inside it calls TempPoolRelease, which needs maxRows
    // to free the slots made so far.
    g_pool.maxRows = maxRows;
    g_pool.maxCols = maxCols;
    for (int i = 0; i < kTempPoolSize; ++i) {
        g_pool.matrices[i] = MatrixNew(maxRows, maxCols);
        if (g_pool.matrices[i] == nullptr) {
            TempPoolRelease();
            return 0;
        }
        g_pool.matrices[i]->permanent = 0;
        g_pool.matrices[i]->rowCount = 0;
        g_pool.matrices[i]->cols = 0;
    }
    g_pool.initialised = true;
    return 1;
}

// Pointers to temporaries dangle after this call. It also works on a partly built pool, skipping
// empty slots, and resets the state so that TempPoolInit can run again.
void TempPoolRelease() {
    for (Matrix*& m : g_pool.matrices) {
        if (m != nullptr) {
            // Freed with the row count it was made with.
            m->rowCount = g_pool.maxRows;
            MatrixDestroy(m);
        }
    }
    g_pool = TempMatrixPool{};
}

// Hands out the first free slot without clearing it, so an operation must write the cells it wants
// read. Null means no pool, a size over the limits, or ten temporaries in use at once, usually
// because a result was never released.
Matrix* TempAcquire(int rowCount, int cols) {
    if (!g_pool.initialised) {
        ReportError("New Temporary Matrix: not initialized");
        return nullptr;
    }
    if (rowCount > g_pool.maxRows || cols > g_pool.maxCols) {
        ReportError("New Temporary Matrix: bigger than max size");
        return nullptr;
    }
    for (Matrix* m : g_pool.matrices) {
        if (m->rowCount == 0 && m->cols == 0) {
            m->rowCount = rowCount;
            m->cols = cols;
            return m;
        }
    }
    ReportError("New Temporary Matrix: no matrix to be returned");
    return nullptr;
}

}  // namespace Lockstep
