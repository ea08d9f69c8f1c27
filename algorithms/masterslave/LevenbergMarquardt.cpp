/*
 * Minimises half the squared sum of residuals that a caller's function fills in together with
 * their Jacobian. LmCreate allocates the working matrices and the temporary pool, LmRun evaluates
 * and steps up to maxIterations times while adapting the damping, and LmDestroy gives everything
 * back. Failures travel through the status field, which LmRun turns into its return value.
 */
#include "algorithms/masterslave/LevenbergMarquardt.h"

#include <cmath>
#include <initializer_list>

#include "algorithms/masterslave/ErrorSink.h"

namespace Lockstep {

namespace {

constexpr double kStartDamping = 0.9;
constexpr double kStartGrowth = 2.0;
constexpr double kMaxDamping = 100.0;
constexpr double kMinDamping = 0.001;
constexpr double kSmallDecrease = 1e-10;

double HalfSquaredSum(Matrix* f) {
    double sum = 0;
    for (int j = 0; j < f->rowCount; ++j) {
        sum += f->rows[j][0] * f->rows[j][0];
    }
    return sum / 2;
}

// A positive rho scales mu by 1 - (2 rho - 1)^3, but by no less than a third: rho 0.5 leaves it
// alone, rho 1 divides it by 3. Otherwise growth speeds up: 0.9 becomes 1.8, then 7.2, as nu
// doubles each time.
void UpdateDamping(LmProblem* p, double rho) {
    if (rho > 0) {
        const double t = 1 - std::pow(2 * rho - 1, 3);
        p->mu = t > 1.0 / 3.0 ? p->mu * t : p->mu / 3;
        p->nu = 2;
    } else {
        p->mu *= p->nu;
        p->nu *= 2;
    }
    if (p->mu > kMaxDamping) {
        p->mu = kMaxDamping;
        p->nu = 2;
    }
    if (p->mu < kMinDamping) {
        p->mu = kMinDamping;
    }
}

// One damped step: h solves (Jt J + mu I) h = -Jt f, x moves by h. False with the status set.
bool TakeStep(LmProblem* p) {
    MatrixTransposeInto(p->J, p->Jt);
    // This product must come before the sign flip below, which works on Jt in place. Jt is
    // refilled from J at each step, so the flip does not carry over.
    Matrix* a = MatrixAdd(MatrixMultiplySymmetric(p->Jt, p->J), MatrixScale(p->I, p->mu));
    if (a == nullptr) {
        p->status = 4;
        return false;
    }
    for (int r = 0; r < p->Jt->rowCount; ++r) {
        for (int c = 0; c < p->Jt->cols; ++c) {
            p->Jt->rows[r][c] = -p->Jt->rows[r][c];
        }
    }
    MatrixCopy(MatrixMultiply(p->Jt, p->f), p->g);
    Matrix* step = MatrixSolve(a, p->g);
    if (step == nullptr) {
        p->status = 2;
        return false;
    }
    MatrixCopy(step, p->h);
    MatrixCopy(MatrixAdd(p->x, p->h), p->x);
    return true;
}

// ht (mu h + g), a 1 x 1 product.
double PredictedDecrease(LmProblem* p) {
    // As g is -Jt f, this equals twice the drop the linear model predicts for the half squared
    // sum; hence the factor 2 in LmRun's rho.
    double d = 0;
    for (int i = 0; i < p->n; ++i) {
        const double h = p->h->rows[i][0];
        d += h * (p->mu * h + p->g->rows[i][0]);
    }
    return d;
}

}  // namespace

LmProblem LmCreate(int m, int n, void* context, LmEvaluate evaluate, int maxIterations) {
    LmProblem p;
    p.m = m;
    p.n = n;
    p.context = context;
    p.evaluate = evaluate;
    p.maxIterations = maxIterations;
    p.f = MatrixNew(m, 1);
    p.J = MatrixNew(m, n);
    p.Jt = MatrixNew(n, m);
    p.x = MatrixNew(n, 1);
    p.xBest = MatrixNew(n, 1);
    p.I = MatrixEye(n);
    p.h = MatrixNew(n, 1);
    p.g = MatrixNew(n, 1);
    p.mu = kStartDamping;
    p.nu = kStartGrowth;
    if (p.f == nullptr || p.J == nullptr || p.x == nullptr || p.xBest == nullptr) {
        ReportError("LM new:failed to create matrices");
    }
    if (TempPoolInit(n, n) == 0) {
        ReportError("LM new:failed to create temporary matrices pool");
    } else {
        // Only a problem that made the pool may release it, so after a failure LmDestroy leaves
        // the pool alone.
        p.ownsPool = 1;
    }
    return p;
}

int LmRun(LmProblem* p) {
    if (p == nullptr || p->evaluate == nullptr || p->f == nullptr || p->J == nullptr || p->x == nullptr ||
        p->xBest == nullptr) {
        ReportError("LM execuse:NULL LM");
        return -1;
    }
    // Damping and status start afresh, but x is kept: it is the starting guess, and a second run
    // continues from it.
    p->status = 0;
    p->mu = kStartDamping;
    p->nu = kStartGrowth;
    p->costChangeSum = 0;
    for (int i = 0; i < p->maxIterations; ++i) {
        // Cleared before each call, so the callback may write just the nonzero entries.
        MatrixFill(p->J, 0);
        MatrixFill(p->f, 0);
        p->evaluate(p->f, p->x, p->J, p->context);
        if (!TakeStep(p)) {
            break;
        }
        p->cost = HalfSquaredSum(p->f);
        if (i == 0) {
            p->bestCost = p->previousCost = p->cost;
            p->bestIteration = 0;
            MatrixCopy(p->x, p->xBest);
            continue;
        }
        if (p->cost < p->bestCost) {
            p->bestCost = p->cost;
            p->bestIteration = i;
            MatrixCopy(p->x, p->xBest);
        }
        const double d = PredictedDecrease(p);
        if (std::fabs(d) < kSmallDecrease) {
            // Does not end the loop. The status stays 5 unless a later step fails, and still
            // counts as success.
            p->status = 5;
            continue;
        }
        p->costChangeSum += (p->cost - p->previousCost) * (p->cost - p->previousCost);
        const double rho = 2 * (p->previousCost - p->cost) / d;
        p->previousCost = p->cost;
        UpdateDamping(p, rho);
    }
    if (p->maxIterations > 0) {
        p->costChangeSum /= p->maxIterations;
    }
    return (p->status == 0 || p->status == 5 || p->status < 0) ? 1 : -1;
}

void LmDestroy(LmProblem* p) {
    if (p == nullptr) {
        return;
    }
    for (Matrix** m : {&p->f, &p->x, &p->J, &p->Jt, &p->I, &p->h, &p->g, &p->xBest}) {
        MatrixDestroy(*m);
    }
    if (p->ownsPool != 0) {
        TempPoolRelease();
        p->ownsPool = 0;
    }
    p->m = p->n = 0;
    p->evaluate = nullptr;
    p->context = nullptr;
}

}  // namespace Lockstep
