#pragma once
// A small dense matrix library in double precision. Results of operations come from a
// process-wide pool of ten temporaries, and operations give back the temporaries they consume, so
// a chain of expressions allocates nothing once the pool exists. Cells are addressed from 1.

#include <cstdint>

namespace Lockstep {

struct Matrix {
    double** rows = nullptr;
    std::int32_t cols = 0;
    std::int32_t rowCount = 0;
    std::int32_t permanent = 0;  // 1: made by MatrixNew or MatrixEye; 0: a pool temporary
    double spareCell = 0;        // what an access outside the matrix reaches
};

constexpr int kTempPoolSize = 10;

bool MatrixValid(const Matrix* m);
double* MatrixAt(Matrix* m, int row, int col);

Matrix* MatrixNew(int rowCount, int cols);
Matrix* MatrixEye(int n);
void MatrixDestroy(Matrix*& m);
int MatrixFill(Matrix* m, double value);
Matrix* MatrixAdd(Matrix* a, Matrix* b);
Matrix* MatrixMultiply(Matrix* a, Matrix* b);
Matrix* MatrixMultiplySymmetric(Matrix* a, Matrix* b);
int MatrixCopy(Matrix* source, Matrix* destination);
Matrix* MatrixScale(Matrix* a, double s);
Matrix* MatrixTranspose(Matrix* a);
int MatrixTransposeInto(Matrix* a, Matrix* destination);
Matrix* MatrixCholesky(Matrix* a, int* ok);
Matrix* MatrixSolve(Matrix* a, Matrix* b);
// Golub-Reinsch: on return a holds U, w (column 1) the singular values, v the right vectors.
int MatrixSvd(Matrix* a, Matrix* w, Matrix* v);
double Hypot(double a, double b);

int TempPoolInit(int maxRows, int maxCols);
void TempPoolRelease();
Matrix* TempAcquire(int rowCount, int cols);
// Gives a temporary back to the pool; permanent matrices and null pass untouched.
void TempRelease(Matrix* m);

}  // namespace Lockstep
