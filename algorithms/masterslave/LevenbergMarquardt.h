#pragma once
// The Levenberg-Marquardt solver of the matrix library. One problem exists at a time: it owns the
// process-wide temporary pool, sized to its n x n system.

#include "algorithms/masterslave/Matrix.h"

namespace Lockstep {

// Fills the residuals f and the Jacobian J for the parameters x.
using LmEvaluate = void (*)(Matrix* f, Matrix* x, Matrix* jacobian, void* context);

struct LmProblem {
    int m = 0;
    int n = 0;
    Matrix* f = nullptr;
    Matrix* x = nullptr;
    Matrix* J = nullptr;
    Matrix* Jt = nullptr;
    Matrix* I = nullptr;
    Matrix* h = nullptr;
    Matrix* g = nullptr;
    Matrix* xBest = nullptr;
    double cost = 0;
    double previousCost = 0;
    double costChangeSum = 0;  // after a run: the mean squared change of the cost
    double bestCost = 0;
    int maxIterations = 0;
    int bestIteration = 0;
    void* context = nullptr;
    LmEvaluate evaluate = nullptr;
    double mu = 0;
    double nu = 0;
    int ownsPool = 0;  // 1 when this problem made the temporary pool (its destruction frees it)
    int status = 0;  // 0 running or done, 2 solve failed, 4 system not made, 5 step too small
};

// A problem with its matrices; f, J, x or xBest missing leaves them null (LmRun then refuses it).
LmProblem LmCreate(int m, int n, void* context, LmEvaluate evaluate, int maxIterations);
// 1 when the run ended without a failure, else -1.
int LmRun(LmProblem* problem);
void LmDestroy(LmProblem* problem);

}  // namespace Lockstep
