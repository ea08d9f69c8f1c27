/*
 * Turns two pictures into a list of matching point pairs. MatchImages describes the features of
 * both, MatchFeatureSets pairs the descriptors in both directions and fits a homography, and the
 * resulting inlier mask decides which pairs are handed out. Match k, centred point k and mask
 * entry k belong together, so none of these lists may be reordered or filtered on its own.
 * Centring serves the fit alone; the pairs handed out use the original keypoint coordinates.
 */
#include "algorithms/masterslave/ImageMatching.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>

#include "algorithms/matching/DescriptorMatching.h"
#include "algorithms/matching/FeatureExtraction.h"
#include "algorithms/matching/HomographyEstimation.h"
#include "algorithms/matching/SymmetricEigen.h"

namespace Lockstep {

namespace {

using Matching::Homography;
using Matching::Point2f;

constexpr double kScale = 1048576.0;  // 2^20
constexpr double kEpsilon = 2.220446049250313e-16;
constexpr double kFloatEpsilon = 1.1920929e-7;
constexpr double kConfidenceLimit = 3.0;
constexpr int kSecondFitInliers = 6;
constexpr int kRefineIterations = 10;

// Residuals (projection - target) per pair and, when wanted, the Jacobian rows.
double Residuals(const double h[8], const std::vector<Point2f>& p1, const std::vector<Point2f>& p2,
                 std::vector<double>& r, std::vector<double>* jacobian) {
    // Pair i owns entries 2i (x) and 2i + 1 (y) of r, and the two Jacobian rows of the same
    // numbers, eight columns each. The Jacobian is skipped for a null pointer, which is how a
    // trial step is costed cheaply.
    const std::size_t n = p1.size();
    r.assign(2 * n, 0.0);
    if (jacobian != nullptr) {
        jacobian->assign(2 * n * 8, 0.0);
    }
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = p1[i].x, y = p1[i].y;
        const double d = h[6] * x + h[7] * y + 1.0;
        // A denominator close to zero gives ww = 0 instead of an infinity: the pair then projects
        // to (0, 0), and its Jacobian rows become zero, so it adds to the cost but does not steer
        // the step.
        const double ww = std::fabs(d) > kEpsilon ? 1.0 / d : 0.0;
        const double xi = (h[0] * x + h[1] * y + h[2]) * ww;
        const double yi = (h[3] * x + h[4] * y + h[5]) * ww;
        r[2 * i] = xi - p2[i].x;
        r[2 * i + 1] = yi - p2[i].y;
        sum += r[2 * i] * r[2 * i] + r[2 * i + 1] * r[2 * i + 1];
        if (jacobian != nullptr) {
            double* a = &(*jacobian)[2 * i * 8];
            double* b = a + 8;
            // The last two columns follow from the quotient rule: xi is a numerator times ww, so
            // its derivative by h[6] is -x * ww * xi.
            const double rowA[8] = {x * ww, y * ww, ww, 0, 0, 0, -x * ww * xi, -y * ww * xi};
            const double rowB[8] = {0, 0, 0, x * ww, y * ww, ww, -x * ww * yi, -y * ww * yi};
            for (int c = 0; c < 8; ++c) {
                a[c] = rowA[c];
                b[c] = rowB[c];
            }
        }
    }
    return sum;
}

// Builds a = Jt J and v = Jt r. Since r is projection minus target, the solution of a d = v is a
// step to subtract, as RefineHomography does.
void NormalEquations(const std::vector<double>& jacobian, const std::vector<double>& r, double a[64], double v[8]) {
    const std::size_t rows = r.size();
    for (int i = 0; i < 64; ++i) a[i] = 0;
    for (int i = 0; i < 8; ++i) v[i] = 0;
    for (std::size_t k = 0; k < rows; ++k) {
        const double* j = &jacobian[k * 8];
        for (int p = 0; p < 8; ++p) {
            v[p] += j[p] * r[k];
            for (int q = 0; q < 8; ++q) {
                a[p * 8 + q] += j[p] * j[q];
            }
        }
    }
}

// Solves the symmetric system through its eigen-decomposition, dropping near-singular directions.
void SolveSymmetric(const double a[64], const double v[8], double d[8]) {
    std::vector<double> values;
    std::vector<double> vectors;
    Matching::SymmetricEigen(std::vector<double>(a, a + 64), 8, values, vectors);
    double total = 0;
    for (double value : values) total += value;
    // The cutoff follows the scale of the matrix, because the eigenvalues add up to its trace. For
    // an all-zero matrix the cutoff is 0 and each eigenvalue is skipped, so d stays zero and
    // nothing is divided by zero.
    const double cutoff = std::ldexp(1.0, -51) * total;
    for (int i = 0; i < 8; ++i) d[i] = 0;
    for (int k = 0; k < 8; ++k) {
        if (std::fabs(values[k]) <= cutoff) {
            continue;
        }
        // Eigenvector k is read as row k of the 8 x 8 block. Its share of the solution is e (e .
        // v) / value.
        const double* e = &vectors[k * 8];
        double projection = 0;
        for (int i = 0; i < 8; ++i) projection += e[i] * v[i];
        for (int i = 0; i < 8; ++i) d[i] += e[i] * projection / values[k];
    }
}

// Compares with the sign kept, starting from 0: {-5, 0.2} gives 0.2, and an empty or all-negative
// list gives 0.
double LargestSigned(const double* values, std::size_t n) {
    double largest = 0;
    for (std::size_t i = 0; i < n; ++i) {
        largest = values[i] > largest ? values[i] : largest;
    }
    return largest;
}

std::vector<Point2f> Centred(const Matching::FeatureImage& image, bool first, const std::vector<Matching::Match>& matches) {
    std::vector<Point2f> points;
    points.reserve(matches.size());
    // The division is done in integers before the cast, so a width of 641 gives 320, not 320.5.
    const float halfW = static_cast<float>(image.width / 2);
    const float halfH = static_cast<float>(image.height / 2);
    for (const Matching::Match& m : matches) {
        const Matching::Keypoint& k = image.points[static_cast<std::size_t>(first ? m.first : m.second)];
        points.push_back({k.x - halfW, k.y - halfH});
    }
    return points;
}

bool UsablePicture(const Matching::GrayImage& image) {
    return image.pixels != nullptr && image.width > 0 && image.height > 0;
}

}  // namespace

// Scans the train descriptors in order, and secondDistance is the best value that was replaced
// last, so it depends on that order. Distances 5, 3, 4 give best 3 and second 5, since the 4 never
// replaces the best.
std::vector<NearestResult> NearestTwo(const Matching::FeatureImage& query, const Matching::FeatureImage& train) {
    std::vector<NearestResult> results;
    results.reserve(query.size());
    const int length = Matching::kDescriptorLength;
    for (std::size_t i = 0; i < query.size(); ++i) {
        const std::int32_t* q = &query.integerDescriptors[i * length];
        std::int64_t best = std::int64_t{1} << 30;
        // With an empty train set these starting values remain: distance 1024 and second -1024
        // after scaling. The ratio test then fails, so the placeholder index 0 is never used to
        // look up a keypoint.
        std::int64_t second = -(std::int64_t{1} << 30);
        int bestIndex = 0;
        for (std::size_t j = 0; j < train.size(); ++j) {
            const std::int32_t* t = &train.integerDescriptors[j * length];
            std::int64_t d = 0;
            for (int c = 0; c < length; ++c) {
                // The operands are widened before subtracting, because the difference of two
                // 32-bit values may not fit in 32 bits.
                d += std::llabs(static_cast<long long>(q[c]) - t[c]);
            }
            // The test includes equality, so a tie moves the index to the later descriptor and
            // makes both distances equal. The strict ratio test then rejects the match as
            // ambiguous, even when both are 0.
            if (best >= d) {
                second = best;
                bestIndex = static_cast<int>(j);
            }
            if (best > d) {
                best = d;
            }
        }
        results.push_back({static_cast<int>(i), bestIndex, static_cast<float>(best / kScale),
                           static_cast<float>(second / kScale)});
    }
    return results;
}

LinkageMatchSet MatchFeatureSets(Matching::FeatureImage& first, Matching::FeatureImage& second) {
    LinkageMatchSet result;
    Matching::MatchSet& set = result.set;
    set.firstImage = first.index;
    set.secondImage = second.index;
    for (Matching::FeatureImage* image : {&first, &second}) {
        // NearestTwo indexes the integer descriptors without a bounds check, so they are computed
        // here when their count does not fit the keypoints. This is why both parameters are
        // non-const.
        if (image->integerDescriptors.size() != image->size() * Matching::kDescriptorLength) {
            image->integerDescriptors = Matching::IntegerDescriptors(*image);
        }
    }
    // Remembers the accepted pairs as (first, second), so that the reverse pass adds just the new
    // ones. The result is the union of both directions, not a mutual check, and one keypoint can
    // occur in several matches.
    std::set<std::pair<int, int>> forward;
    for (const NearestResult& r : NearestTwo(first, second)) {
        // With a second distance of 15 a best of 10 passes, as 10 < 10.5; with 14 it fails, as the
        // bound is 9.8.
        if (r.distance < kLinkageRatio * r.secondDistance) {
            set.matches.push_back({r.query, r.train, r.distance, r.secondDistance});
            forward.insert({r.query, r.train});
        }
    }
    for (const NearestResult& r : NearestTwo(second, first)) {
        // In the reverse pass the query comes from the second picture, so the indices are swapped
        // back before the lookup and the store.
        if (r.distance < kLinkageRatio * r.secondDistance && forward.count({r.train, r.query}) == 0) {
            set.matches.push_back({r.train, r.query, r.distance, r.secondDistance});
        }
    }
    const std::vector<Point2f> points1 = Centred(first, true, set.matches);
    const std::vector<Point2f> points2 = Centred(second, false, set.matches);
    // The qualifier is needed: the arguments hold Matching types, so argument-dependent lookup
    // would also consider Matching::FindHomography.
    HomographyFit fit = Lockstep::FindHomography(points1, points2, kLinkageThreshold);
    set.mask = fit.flags;
    set.homography = fit.homography;
    set.inliers = 0;
    for (std::uint8_t flag : set.mask) {
        set.inliers += flag != 0 ? 1 : 0;
    }
    const double n = static_cast<double>(set.matches.size());
    result.confidence = set.inliers / (0.3 * n + 8);
    // A ratio above 3 is reset to 0. If all matches are inliers this starts at 241 of them: 241 /
    // (72.3 + 8) is just over 3.
    if (result.confidence > kConfidenceLimit) {
        result.confidence = 0;
    }
    // With six or more inliers the homography is fitted again on those alone. The mask and the
    // inlier count still come from the first fit. The local named second hides the parameter
    // inside this block.
    if (set.inliers >= kSecondFitInliers) {
        std::vector<Point2f> in1;
        std::vector<Point2f> in2;
        for (std::size_t k = 0; k < set.mask.size(); ++k) {
            if (set.mask[k] != 0) {
                in1.push_back(points1[k]);
                in2.push_back(points2[k]);
            }
        }
        const HomographyFit second = Lockstep::FindHomography(in1, in2, kLinkageThreshold);
        set.homography = second.homography;
    }
    return result;
}

HomographyFit FindHomography(const std::vector<Point2f>& points1, const std::vector<Point2f>& points2,
                             double threshold) {
    HomographyFit fit;
    Matching::ConsensusResult consensus = Matching::FindHomography(
        points1, points2, threshold, Matching::kMatchConfidence, Matching::kMatchIterations, true);
    // The mask is handed over before the check, so the caller gets it even when found stays false
    // and the homography is all zeros.
    fit.flags = consensus.mask;
    if (!consensus.found) {
        return fit;
    }
    std::vector<Point2f> in1;
    std::vector<Point2f> in2;
    for (std::size_t k = 0; k < consensus.mask.size(); ++k) {
        if (consensus.mask[k] != 0) {
            in1.push_back(points1[k]);
            in2.push_back(points2[k]);
        }
    }
    // A least-squares fit over all inliers gives the starting point for the refinement; if there
    // is none, the consensus homography is used.
    const std::optional<Homography> all = Matching::FitHomography(in1.data(), in2.data(), static_cast<int>(in1.size()));
    fit.homography = RefineHomography(all ? *all : consensus.homography, in1, in2);
    fit.found = true;
    return fit;
}

// Entry 8 of start is ignored and 1 is written in its place, so start must already be scaled to
// h22 = 1.
Homography RefineHomography(const Homography& start, const std::vector<Point2f>& p1, const std::vector<Point2f>& p2) {
    double x[8];
    for (int i = 0; i < 8; ++i) x[i] = start[i];
    std::vector<double> r;
    std::vector<double> jacobian;
    double s = Residuals(x, p1, p2, r, &jacobian);
    double a[64];
    double v[8];
    NormalEquations(jacobian, r, a, v);
    double diagonal[8];
    // Taken once from the first normal matrix; later steps scale their damping by these same
    // values although a is rebuilt.
    for (int i = 0; i < 8; ++i) diagonal[i] = a[i * 8 + i];
    double lambda = 1;
    const double lc = 0.75, rlo = 0.25, rhi = 0.75;
    for (int iteration = 0;;) {
        double damped[64];
        for (int i = 0; i < 64; ++i) damped[i] = a[i];
        for (int i = 0; i < 8; ++i) damped[i * 8 + i] += lambda * diagonal[i];
        double d[8];
        SolveSymmetric(damped, v, d);
        double xd[8];
        for (int i = 0; i < 8; ++i) xd[i] = x[i] - d[i];
        std::vector<double> rd;
        const double sd = Residuals(xd, p1, p2, rd, nullptr);
        double ds = 0;
        for (int i = 0; i < 8; ++i) {
            double ad = 0;
            for (int j = 0; j < 8; ++j) ad += a[i * 8 + j] * d[j];
            // Sums d . (2v - a d), the drop in squared error that the linear model predicts for
            // the step. The ratio below compares the real drop with it, and a value near zero is
            // replaced by 1 to keep the division defined.
            ds += d[i] * (2 * v[i] - ad);
        }
        if (std::fabs(ds) <= kEpsilon) ds = 1;
        const double ratio = (s - sd) / ds;
        if (ratio > rhi) {
            lambda /= 2;
            // Damping below 0.75 is switched off: the starting 1 is halved to 0.5 and so becomes
            // 0, which makes the next step undamped.
            if (lambda < lc) lambda = 0;
        } else if (ratio < rlo) {
            double t = 0;
            for (int i = 0; i < 8; ++i) t += d[i] * v[i];
            if (std::fabs(t) <= kEpsilon) t = 1;
            // A poor step raises the damping by a factor between 2 and 10. With s = 10, sd = 16
            // and t = 2 the factor is 6 / 2 + 2 = 5.
            double nu = (sd - s) / t + 2;
            nu = nu < 2 ? 2 : (nu > 10 ? 10 : nu);
            lambda *= nu;
        }
        // Only a step that lowers the cost is taken. Otherwise x, r, a and v keep describing the
        // last accepted point, and the next round tries again from there with the updated damping.
        if (sd < s) {
            for (int i = 0; i < 8; ++i) x[i] = xd[i];
            s = Residuals(x, p1, p2, r, &jacobian);
            NormalEquations(jacobian, r, a, v);
        }
        ++iteration;
        // At least one step is tried and at most ten. The test reads the step just tried, even if
        // it was refused, and the residuals of the accepted point.
        if (!(iteration < kRefineIterations && LargestSigned(d, 8) >= kFloatEpsilon &&
              LargestSigned(r.data(), r.size()) >= kFloatEpsilon)) {
            break;
        }
    }
    Homography result{};
    for (int i = 0; i < 8; ++i) result[i] = x[i];
    result[8] = 1;
    return result;
}

// The return value tells whether the pictures were usable, not whether anything matched: 1 can
// come with an empty list. Earlier content of pairs is dropped in either case.
int MatchImages(const Matching::GrayImage& master, const Matching::GrayImage& slave, std::vector<PointPairOut>& pairs) {
    pairs.clear();
    if (!UsablePicture(master) || !UsablePicture(slave)) {
        return 0;
    }
    Matching::FeatureImage first = Matching::DetectAndDescribe(master, Matching::kLockstepPreset, 0);
    Matching::FeatureImage second = Matching::DetectAndDescribe(slave, Matching::kLockstepPreset, 1);
    const LinkageMatchSet result = Lockstep::MatchFeatureSets(first, second);
    for (std::size_t k = 0; k < result.set.matches.size(); ++k) {
        if (result.set.mask[k] != 1) {
            continue;
        }
        const Matching::Match& m = result.set.matches[k];
        const Matching::Keypoint& a = first.points[static_cast<std::size_t>(m.first)];
        const Matching::Keypoint& b = second.points[static_cast<std::size_t>(m.second)];
        pairs.push_back({a.x, a.y, b.x, b.y});
    }
    return 1;
}

}  // namespace Lockstep

