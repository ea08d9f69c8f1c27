#pragma once
// The records of feature extraction: a grey picture, its feature points and their descriptors.
#include <cstdint>
#include <vector>

namespace Matching {

// Row-major 8-bit samples; the row stride equals the width. The samples belong to the caller.
struct GrayImage {
    const std::uint8_t* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

struct Keypoint {
    float x = 0;
    float y = 0;
    float size = 0;     // filter size in pixels; -1 marks a point rejected while describing it
    float angle = -1;   // degrees in [0, 360]; -1 until the orientation is assigned
    float response = 0; // determinant at the extremum
    std::int32_t octave = 0;
    std::int32_t laplacian = 0;  // sign of the trace at the extremum: -1, 0 or +1
};

constexpr int kDescriptorLength = 64;

struct FeatureImage {
    std::int32_t index = 0;  // 0 for the first picture of a match, 1 for the second
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<Keypoint> points;
    // One row of kDescriptorLength floats per point, row i belonging to point i.
    std::vector<float> descriptors;
    // The integer form of the rows (each value times 2^20, truncated), added for matching.
    std::vector<std::int32_t> integerDescriptors;

    std::size_t size() const { return points.size(); }
    const float* Row(std::size_t i) const { return descriptors.data() + i * kDescriptorLength; }
};

// How hard the detector searches; fixed per library.
struct DetectorPreset {
    int octaves;
    int middleLayers;
    float threshold;
};

// The point-matching library: four octaves of two middle layers, threshold 700.
constexpr DetectorPreset kPairkernelPreset{4, 2, 700.0f};
// The master-slave calibration library: one octave of four middle layers, threshold 300.
constexpr DetectorPreset kLockstepPreset{1, 4, 300.0f};

}  // namespace Matching
