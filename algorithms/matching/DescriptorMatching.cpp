/*
 * Matches the descriptors of two images and fits a homography to the matches. Descriptors are
 * turned into integers, each row of the second image looks up its two nearest rows in the first,
 * and a ratio test keeps the clear winners. The surviving point pairs, measured from the image
 * centres, go through a consensus fit, which is repeated on the inliers alone when there are
 * enough of them.
 */
#include "algorithms/matching/DescriptorMatching.h"

#include <flann/flann.hpp>

#include <algorithm>

#include "algorithms/matching/HomographyEstimation.h"

namespace Matching {

namespace {

// Scales descriptor values to integers, dropping the remaining fraction: 0.5 becomes 524288. The
// product must fit in 32 bits, so values have to stay below 2048 in size.
constexpr float kQuantum = 1048576.0f;  // 2^20

struct Neighbours {
    std::vector<int> indices;       // two per query
    std::vector<float> distances;   // squared Euclidean distances
};

// The two nearest rows of the first set for every row of the second. The search is exact
// (unlimited checks): the tree is built from the library's own entropy, and an exact search
// makes the result independent of its shape, so equal input gives equal matches.
Neighbours NearestTwo(std::vector<std::int32_t>& train, std::size_t trainRows, std::vector<std::int32_t>& query,
                      std::size_t queryRows) {
    Neighbours result;
    // Starting at -1 lets the caller skip a query for which no neighbour was written.
    result.indices.assign(queryRows * 2, -1);
    result.distances.assign(queryRows * 2, 0.0f);
    // These matrices only wrap the vectors' memory, so the vectors may not be resized or freed
    // while the index is in use.
    flann::Matrix<int> trainMatrix(train.data(), trainRows, kDescriptorLength);
    flann::Matrix<int> queryMatrix(query.data(), queryRows, kDescriptorLength);
    flann::Matrix<int> indexMatrix(result.indices.data(), queryRows, 2);
    flann::Matrix<float> distanceMatrix(result.distances.data(), queryRows, 2);
    flann::Index<flann::L2<int>> index(trainMatrix, flann::KDTreeIndexParams(kFlannTrees));
    index.buildIndex();
    // The final true asks for sorted results; the ratio test relies on the nearest neighbour
    // coming first.
    index.knnSearch(queryMatrix, indexMatrix, distanceMatrix, 2, flann::SearchParams(flann::FLANN_CHECKS_UNLIMITED, 0, true));
    return result;
}

}  // namespace

std::vector<std::int32_t> IntegerDescriptors(const FeatureImage& features) {
    std::vector<std::int32_t> values(features.descriptors.size());
    for (std::size_t k = 0; k < values.size(); ++k) {
        values[k] = static_cast<std::int32_t>(features.descriptors[k] * kQuantum);
    }
    return values;
}

MatchSet MatchFeatureSets(FeatureImage& first, FeatureImage& second) {
    for (FeatureImage* features : {&first, &second}) {
        // The integers are kept in the feature set and reused for later pairs. Only the length is
        // compared, so code that changes descriptors must also clear them.
        if (features->integerDescriptors.size() != features->descriptors.size()) {
            features->integerDescriptors = IntegerDescriptors(*features);
        }
    }
    MatchSet set;
    set.firstImage = first.index;
    set.secondImage = second.index;
    const std::size_t queries = second.size();
    // Two neighbours need two points to choose from.
    if (first.size() >= 2 && queries > 0) {
        const Neighbours nearest = NearestTwo(first.integerDescriptors, first.size(), second.integerDescriptors, queries);
        // The largest second distance scales the stored distances to at most 1. A kept match has
        // d2 above 0, so the divisor is positive whenever it is used.
        float normaliser = -1;
        for (std::size_t q = 0; q < queries; ++q) {
            normaliser = std::max(normaliser, nearest.distances[q * 2 + 1]);
        }
        for (std::size_t q = 0; q < queries; ++q) {
            const int i1 = nearest.indices[q * 2];
            const double d1 = nearest.distances[q * 2];
            const double d2 = nearest.distances[q * 2 + 1];
            // The distances are squared, so the factor 0.5 means about 0.71 in length. With d2 =
            // 100, a d1 of 40 passes and a d1 of 50 does not.
            if (i1 >= 0 && 0.5 * d2 > d1) {
                set.matches.push_back({i1, static_cast<std::int32_t>(q), static_cast<float>(d1 / normaliser),
                                       static_cast<float>(d2 / normaliser)});
            }
        }
    }
    std::vector<Point2f> source;
    std::vector<Point2f> destination;
    source.reserve(set.matches.size());
    destination.reserve(set.matches.size());
    for (const Match& m : set.matches) {
        const Keypoint& a = first.points[m.first];
        const Keypoint& b = second.points[m.second];
        // Points are measured from each image's centre, so the homography maps centred coordinates
        // and cannot be applied directly to pixel positions.
        source.push_back({a.x - first.width * 0.5f, a.y - first.height * 0.5f});
        destination.push_back({b.x - second.width * 0.5f, b.y - second.height * 0.5f});
    }
    ConsensusResult consensus = FindHomography(source, destination, kMatchThreshold, kMatchConfidence, kMatchIterations);
    PrintHomography(consensus.homography);
    set.mask = std::move(consensus.mask);
    set.homography = consensus.homography;
    set.inliers = static_cast<std::int32_t>(std::count_if(set.mask.begin(), set.mask.end(), [](std::uint8_t m) { return m != 0; }));
    // The refit replaces only the homography. The mask and the inlier count stay those of the
    // first fit, so the mask still lines up with set.matches.
    if (set.inliers >= 6) {
        std::vector<Point2f> inlierSource;
        std::vector<Point2f> inlierDestination;
        for (std::size_t k = 0; k < set.mask.size(); ++k) {
            if (set.mask[k] != 0) {
                inlierSource.push_back(source[k]);
                inlierDestination.push_back(destination[k]);
            }
        }
        const ConsensusResult refit =
            FindHomography(inlierSource, inlierDestination, kMatchThreshold, kMatchConfidence, kMatchIterations);
        PrintHomography(refit.homography);
        set.homography = refit.homography;
    }
    return set;
}

}  // namespace Matching
