/*
 * Runs detection and then description on one picture, sharing a single integral image between both
 * steps.
 */
#include "algorithms/matching/FeatureExtraction.h"

#include "algorithms/matching/FeatureDescriber.h"
#include "algorithms/matching/FeatureDetector.h"
#include "algorithms/matching/IntegralImage.h"

namespace Matching {

FeatureImage DetectAndDescribe(const GrayImage& image, const DetectorPreset& preset, int index) {
    FeatureImage features;
    features.index = index;
    features.width = image.width;
    features.height = image.height;
    // An empty picture yields no points but keeps its index and size.
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0) {
        return features;
    }
    const IntegralImage sums(image);
    features.points = DetectFeatures(sums, preset.octaves, preset.middleLayers, preset.threshold);
    // Must follow detection: it sets the angles and removes points from the list in place.
    features.descriptors = DescribeFeatures(image, sums, features.points);
    return features;
}

}  // namespace Matching
