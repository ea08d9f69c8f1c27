#pragma once
#include <vector>

namespace Matching {

// Eigenvalues (descending) and eigenvectors (as rows, same order) of a symmetric n x n matrix given
// row-major, by Jacobi rotations of the largest off-diagonal element.
void SymmetricEigen(std::vector<double> matrix, int n, std::vector<double>& values, std::vector<double>& vectors);

}  // namespace Matching
