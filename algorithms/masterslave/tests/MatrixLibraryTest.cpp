/*
 * Exercises the matrix routines and the Levenberg-Marquardt solver built on them. Factorisations
 * and solutions are multiplied back and compared with their input, while refusals are checked by
 * return value and by the captured texts. The pool of temporaries is shared state that can be
 * initialised only once until it is released, so a test must free it, through PoolScope or
 * LmDestroy, before the next one needs it. Several tests end by acquiring all kTempPoolSize
 * temporaries, which fails if an operation kept one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "algorithms/masterslave/LevenbergMarquardt.h"
#include "algorithms/masterslave/Matrix.h"
#include "algorithms/masterslave/tests/CapturedTexts.h"

namespace Lockstep {
namespace {

using LockstepTest::CapturedTexts;

// A fixed, non-symmetric 9 x 9 matrix with well spread values.
Matrix* SampleMatrix(int rows, int cols) {
    // The caller owns the result. The generator restarts from the same state on each call, so two
    // calls of equal size give equal matrices, one to be overwritten and one to compare with.
    Matrix* m = MatrixNew(rows, cols);
    std::uint32_t state = 12345;
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            // Unsigned arithmetic wraps modulo 2^32 by definition. The shift leaves 24 bits, and
            // dividing by 2^24 and subtracting 0.5 puts each cell in [-0.5, 0.5).
            state = state * 1664525u + 1013904223u;
            *MatrixAt(m, r, c) = static_cast<double>(state >> 8) / (1 << 24) - 0.5;
        }
    }
    return m;
}

// Ties the pool to a scope, so that it is released even when an ASSERT leaves the test early.
class PoolScope {
public:
    PoolScope(int rows, int cols) { EXPECT_EQ(TempPoolInit(rows, cols), 1); }
    ~PoolScope() { TempPoolRelease(); }
    PoolScope(const PoolScope&) = delete;
    PoolScope& operator=(const PoolScope&) = delete;
};

TEST(MatrixLibraryTest, SvdOfANineByNineMatrixReproducesIt) {
    Matrix* original = SampleMatrix(9, 9);
    Matrix* a = SampleMatrix(9, 9);
    Matrix* w = MatrixNew(9, 1);
    Matrix* v = MatrixNew(9, 9);
    // The decomposition overwrites a with the left vectors, which is why original is a separate
    // matrix. The singular values go to the column w, and v is not transposed, hence the index
    // order (j, k) in the sum below.
    ASSERT_EQ(MatrixSvd(a, w, v), 0);
    for (int i = 1; i <= 9; ++i) {
        EXPECT_GE(*MatrixAt(w, i, 1), 0.0);
        for (int j = 1; j <= 9; ++j) {
            double sum = 0;
            for (int k = 1; k <= 9; ++k) {
                sum += *MatrixAt(a, i, k) * *MatrixAt(w, k, 1) * *MatrixAt(v, j, k);
            }
            EXPECT_NEAR(sum, *MatrixAt(original, i, j), 1e-12) << i << "," << j;
        }
    }
    // MatrixDestroy clears the pointer it is given, so the loop passes on the variables themselves
    // and not copies.
    for (Matrix** m : {&original, &a, &w, &v}) MatrixDestroy(*m);
}

TEST(MatrixLibraryTest, SvdRefusesASystemLargerThanItsVectors) {
    CapturedTexts texts;
    // w and v fit the nine columns, so the eleven rows are what is refused.
    Matrix* a = SampleMatrix(11, 9);
    Matrix* w = MatrixNew(9, 1);
    Matrix* v = MatrixNew(9, 9);
    EXPECT_EQ(MatrixSvd(a, w, v), -2);
    EXPECT_TRUE(texts.Contains("matrix svd: wrong input dimension"));
    for (Matrix** m : {&a, &w, &v}) MatrixDestroy(*m);
}

TEST(MatrixLibraryTest, EleventhTemporaryIsRefused) {
    CapturedTexts texts;
    PoolScope pool(3, 3);
    for (int i = 0; i < kTempPoolSize; ++i) {
        ASSERT_NE(TempAcquire(3, 3), nullptr) << i;
    }
    // The request is smaller than the pool's 3 x 3, yet it fails: the pool counts matrices, not
    // cells.
    EXPECT_EQ(TempAcquire(2, 2), nullptr);
    EXPECT_EQ(texts.Texts(), std::vector<std::string>{"New Temporary Matrix: no matrix to be returned"});
}

TEST(MatrixLibraryTest, PoolRefusalsTable) {
    CapturedTexts texts;
    // This must run before the pool exists; the PoolScope below ends that state.
    EXPECT_EQ(TempAcquire(1, 1), nullptr);
    EXPECT_TRUE(texts.Contains("New Temporary Matrix: not initialized"));
    PoolScope pool(3, 3);
    // Rows and columns are limited separately: 4 x 1 has fewer cells than 3 x 3 and is still
    // refused.
    EXPECT_EQ(TempAcquire(4, 1), nullptr);
    EXPECT_EQ(TempAcquire(1, 4), nullptr);
    EXPECT_EQ(TempPoolInit(3, 3), 0);
    EXPECT_EQ(texts.Texts(), (std::vector<std::string>{"New Temporary Matrix: not initialized",
                                                        "New Temporary Matrix: bigger than max size",
                                                        "New Temporary Matrix: bigger than max size",
                                                        "Initializing Temporary Matrix Again"}));
}

TEST(MatrixLibraryTest, AccessOutsideTheMatrixReachesTheSpareCell) {
    CapturedTexts texts;
    Matrix* m = MatrixNew(2, 3);
    // Indices start at 1, so row 0 is already outside. The caller gets a valid address in the
    // matrix's own spare cell, and a stray write there leaves the real cells alone.
    EXPECT_EQ(MatrixAt(m, 0, 1), &m->spareCell);
    EXPECT_EQ(MatrixAt(m, 3, 1), &m->spareCell);
    EXPECT_EQ(MatrixAt(m, 1, 4), &m->spareCell);
    EXPECT_EQ(MatrixAt(m, 2, 3), &m->rows[1][2]);
    EXPECT_EQ(MatrixAt(nullptr, 1, 1), nullptr);
    // Only the three accesses outside the matrix are reported; the null matrix returns null
    // without a text.
    EXPECT_EQ(texts.Texts().size(), 3u);
    EXPECT_EQ(texts.Texts()[0], "out of matrix bounds access");
    MatrixDestroy(m);
    EXPECT_EQ(m, nullptr);
}

TEST(MatrixLibraryTest, CholeskyFactorsAPositiveMatrixAndRefusesAZeroPivot) {
    CapturedTexts texts;
    PoolScope pool(3, 3);
    Matrix* a = MatrixNew(3, 3);
    // Symmetric and positive definite, with the upper factor {2, 1, 1}, {0, 2, 1}, {0, 0, 2}. Cell
    // (1, 2), for example, is 1 * 1 + 2 * 1 = 3.
    const double cells[3][3] = {{4, 2, 2}, {2, 5, 3}, {2, 3, 6}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) a->rows[r][c] = cells[r][c];
    int ok = 0;
    Matrix* r = MatrixCholesky(a, &ok);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ok, 1);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double sum = 0;
            // The product is the factor's transpose times the factor. Row k of an upper factor
            // starts at column k, so terms beyond min(i, j) would add nothing.
            for (int k = 0; k <= std::min(i, j); ++k) sum += r->rows[k][i] * r->rows[k][j];
            EXPECT_NEAR(sum, cells[i][j], 1e-12);
        }
    }
    TempRelease(r);

    // The operand is itself a temporary, to show that the failing path gives it back too; it must
    // not be used after the call.
    Matrix* singular = TempAcquire(2, 2);
    singular->rows[0][0] = 0;
    singular->rows[0][1] = 1;
    singular->rows[1][0] = 1;
    singular->rows[1][1] = 1;
    // Set to 1 first, so that the 0 below must come from the call.
    ok = 1;
    EXPECT_EQ(MatrixCholesky(singular, &ok), nullptr);
    EXPECT_EQ(ok, 0);
    EXPECT_TRUE(texts.Contains("matrix cholesky fractorization:not positive definite"));
    // The operand and the result went back: all ten temporaries are free again.
    for (int i = 0; i < kTempPoolSize; ++i) EXPECT_NE(TempAcquire(1, 1), nullptr);
    MatrixDestroy(a);
}

TEST(MatrixLibraryTest, SolveAnswersTheSystemOrReportsTheFailedFactor) {
    CapturedTexts texts;
    PoolScope pool(3, 3);
    Matrix* a = MatrixNew(3, 3);
    Matrix* b = MatrixNew(3, 1);
    const double cells[3][3] = {{4, 2, 2}, {2, 5, 3}, {2, 3, 6}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) a->rows[r][c] = cells[r][c];
    b->rows[0][0] = 1;
    b->rows[1][0] = 2;
    b->rows[2][0] = 3;
    Matrix* x = MatrixSolve(a, b);
    ASSERT_NE(x, nullptr);
    for (int r = 0; r < 3; ++r) {
        // Substituting back avoids hard-coding the answer, which is (-0.046875, 0.15625, 0.4375):
        // the first row gives -0.1875 + 0.3125 + 0.875 = 1.
        EXPECT_NEAR(cells[r][0] * x->rows[0][0] + cells[r][1] * x->rows[1][0] + cells[r][2] * x->rows[2][0],
                    b->rows[r][0], 1e-12);
    }
    TempRelease(x);
    // A negative first pivot makes the factorisation fail at once. The solver then adds its own
    // text after the factorisation's, and the list below checks that order.
    a->rows[0][0] = -1;
    texts.Clear();
    EXPECT_EQ(MatrixSolve(a, b), nullptr);
    EXPECT_EQ(texts.Texts(), (std::vector<std::string>{"matrix cholesky fractorization:not positive definite",
                                                        "linear equatoins solver:cholesky Fractorize failed"}));
    for (int i = 0; i < kTempPoolSize; ++i) EXPECT_NE(TempAcquire(1, 1), nullptr);
    MatrixDestroy(a);
    MatrixDestroy(b);
}

TEST(MatrixLibraryTest, OperationsGiveBackTheirTemporaryOperands) {
    PoolScope pool(2, 2);
    Matrix* eye = MatrixEye(2);
    // Each call consumes the temporary made by the one inside it, so the chain holds one temporary
    // at the end: (1 + 1) * 3 = 6 on the diagonal.
    Matrix* t = MatrixTranspose(MatrixScale(MatrixAdd(eye, eye), 3));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rows[0][0], 6);
    EXPECT_EQ(t->rows[0][1], 0);
    // The multiplication gives t back to the pool, so only product is left to release.
    Matrix* product = MatrixMultiply(t, eye);
    ASSERT_NE(product, nullptr);
    EXPECT_EQ(product->rows[1][1], 6);
    EXPECT_EQ(eye->rows[1][1], 1);  // permanent operands pass through untouched
    TempRelease(product);
    for (int i = 0; i < kTempPoolSize; ++i) EXPECT_NE(TempAcquire(1, 1), nullptr);
    MatrixDestroy(eye);
}

// y = a exp(b t) through five samples of a = 2, b = 0.5.
struct CurveData {
    double t[5] = {0, 0.5, 1, 1.5, 2};
    double y[5];
    CurveData() {
        for (int i = 0; i < 5; ++i) y[i] = 2 * std::exp(0.5 * t[i]);
    }
};

// Fills the residuals as model minus sample, together with their derivatives by a and by b. The
// sign and the derivatives must agree, or the solver would step the wrong way.
void EvaluateCurve(Matrix* f, Matrix* x, Matrix* jacobian, void* context) {
    const CurveData& data = *static_cast<CurveData*>(context);
    const double a = *MatrixAt(x, 1, 1), b = *MatrixAt(x, 2, 1);
    for (int i = 0; i < 5; ++i) {
        const double e = std::exp(b * data.t[i]);
        *MatrixAt(f, i + 1, 1) = a * e - data.y[i];
        *MatrixAt(jacobian, i + 1, 1) = e;
        *MatrixAt(jacobian, i + 1, 2) = a * data.t[i] * e;
    }
}

// Half the sum of squares at a = 1, b = 0.1. These numbers must stay equal to the starting
// parameters that the tests write into x.
double StartCost(const CurveData& data) {
    double sum = 0;
    for (int i = 0; i < 5; ++i) {
        const double r = 1 * std::exp(0.1 * data.t[i]) - data.y[i];
        sum += r * r;
    }
    return sum / 2;
}

TEST(MatrixLibraryTest, LevenbergMarquardtLowersTheCostOfACurveFit) {
    CurveData data;
    // Five residuals, two parameters and at most 30 iterations. LmCreate sets up the temporary
    // pool itself, so a PoolScope here would collide with it.
    LmProblem p = LmCreate(5, 2, &data, EvaluateCurve, 30);
    *MatrixAt(p.x, 1, 1) = 1;
    *MatrixAt(p.x, 2, 1) = 0.1;
    EXPECT_EQ(LmRun(&p), 1);
    EXPECT_LT(p.bestCost, 1e-6 * StartCost(data));
    EXPECT_NEAR(*MatrixAt(p.xBest, 1, 1), 2, 1e-3);
    EXPECT_NEAR(*MatrixAt(p.xBest, 2, 1), 0.5, 1e-3);
    LmDestroy(&p);
}

TEST(MatrixLibraryTest, OneIterationReportsTheFirstCostAsTheBest) {
    CurveData data;
    LmProblem p = LmCreate(5, 2, &data, EvaluateCurve, 1);
    *MatrixAt(p.x, 1, 1) = 1;
    *MatrixAt(p.x, 2, 1) = 0.1;
    EXPECT_EQ(LmRun(&p), 1);
    // Both costs belong to the starting parameters, because the cost is taken before the step.
    // With a single iteration bestCost therefore does not describe the moved values in xBest.
    EXPECT_DOUBLE_EQ(p.bestCost, StartCost(data));
    EXPECT_DOUBLE_EQ(p.cost, StartCost(data));
    EXPECT_EQ(p.bestIteration, 0);
    // One step was taken: x moved and xBest holds the moved parameters.
    EXPECT_NE(*MatrixAt(p.x, 1, 1), 1);
    EXPECT_EQ(*MatrixAt(p.xBest, 1, 1), *MatrixAt(p.x, 1, 1));
    LmDestroy(&p);
}

TEST(MatrixLibraryTest, SecondProblemCannotHaveThePoolAndAMissingProblemIsRefused) {
    CapturedTexts texts;
    CurveData data;
    LmProblem first = LmCreate(5, 2, &data, EvaluateCurve, 5);
    // LmCreate returns a problem even when it is refused the pool, and that problem must still be
    // destroyed.
    LmProblem second = LmCreate(5, 2, &data, EvaluateCurve, 5);
    EXPECT_EQ(texts.Texts(), (std::vector<std::string>{"Initializing Temporary Matrix Again",
                                                        "LM new:failed to create temporary matrices pool"}));
    // Destroying the refused problem leaves the first one's pool in place.
    LmDestroy(&second);
    *MatrixAt(first.x, 1, 1) = 1;
    *MatrixAt(first.x, 2, 1) = 0.1;
    // Running to success proves that the first problem still has its pool.
    EXPECT_EQ(LmRun(&first), 1);
    LmDestroy(&first);
    texts.Clear();
    EXPECT_EQ(LmRun(nullptr), -1);
    EXPECT_EQ(texts.Texts(), std::vector<std::string>{"LM execuse:NULL LM"});
}

}  // namespace
}  // namespace Lockstep
