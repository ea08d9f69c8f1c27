#pragma once
// Small numeric routines shared by the detector, the descriptor and the homography check.
#include <cstdint>
#include <vector>

namespace Matching {

// Adds 0.5 in double precision and truncates toward zero: -0.7 gives 0, 2.5 gives 3.
int RoundHalfUp(double value);

// The direction of (x, y) in degrees in [0, 360], by a polynomial approximation in float.
float FastAtan2(float y, float x);

// n taps of a Gaussian of the given sigma centred on (n - 1) / 2, summing to 1.
std::vector<float> GaussianKernel(int taps, double sigma);

// Area resampling of a square side x side window to out x out (each output cell the mean of the
// source area it covers), rounded and clamped to 0..255.
void ResizeArea(const std::uint8_t* source, int side, std::uint8_t* destination, int out);

}  // namespace Matching
