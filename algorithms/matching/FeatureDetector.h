#pragma once
// Interest points: extrema of the determinant of the Hessian, computed with box filters over
// octaves and layers and refined to sub-pixel and sub-scale accuracy.
#include <vector>

#include "algorithms/matching/FeatureTypes.h"
#include "algorithms/matching/IntegralImage.h"

namespace Matching {

// One response layer: filter size, sample step, and the determinant and trace on the step's grid.
struct ResponseLayer {
    int size = 0;
    int step = 1;
    int rows = 0;
    int cols = 0;
    std::vector<float> determinant;
    std::vector<float> trace;

    float det(int i, int j) const { return determinant[static_cast<std::size_t>(i) * cols + j]; }
};

// The filter size and step of layer l (0 .. middleLayers + 1) of octave o.
int LayerSize(int octave, int layer);
int LayerStep(int octave);

// Fills a layer (size and step set) from the sums; a filter larger than the picture leaves it zero.
void ComputeLayer(const IntegralImage& sums, ResponseLayer& layer);

// The points of every middle layer above the threshold, sorted by response, size and octave
// (descending), then y descending, then x ascending.
std::vector<Keypoint> DetectFeatures(const IntegralImage& sums, int octaves, int middleLayers, float threshold);

// The detector's order of points.
bool PrecedesInOrder(const Keypoint& a, const Keypoint& b);

}  // namespace Matching
