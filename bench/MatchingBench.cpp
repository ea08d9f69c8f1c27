// Descriptor matching as built (index over A, 2-NN of every point of B, ratio test, homography
// check) beside FLANN alone with the same index and search parameters, on pictures made here:
// xorshift32 noise (seed 12345) smoothed by a 5 x 5 box filter, and two 960 x 540 crops of it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <flann/flann.hpp>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "algorithms/matching/DescriptorMatching.h"
#include "algorithms/matching/FeatureExtraction.h"
#include "bench/RatioReporter.h"

namespace {

// The noise scene is made once, two overlapping crops are cut from it, and their descriptors go
// into g_a and g_b before the runs start, so neither benchmark times detection. One benchmark runs
// the project's matcher on the two sets, the other only FLANN's index build and 2-NN search, and
// main divides the first time by the second. Pixels are one byte each, row after row without
// padding: (x, y) lies at y * width + x, which the filter and the crop both rely on.
struct Picture {
    int width;
    int height;
    std::vector<std::uint8_t> pixels;
};

// The same seed gives the same picture on every run. The seed must not be 0: shifts and xors of 0
// stay 0, and the picture would be black throughout.
Picture SmoothedNoise(int width, int height, std::uint32_t seed) {
    std::vector<std::uint8_t> noise(static_cast<std::size_t>(width) * height);
    std::uint32_t state = seed;
    for (std::uint8_t& v : noise) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        v = static_cast<std::uint8_t>(state & 0xFF);
    }
    Picture out{width, height, std::vector<std::uint8_t>(noise.size())};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int sum = 0;
            int count = 0;
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) {
                    // The window is cut off at the borders, and dividing by the pixels really
                    // summed keeps the edges from darkening: a corner averages 9 pixels, the
                    // inside 25. The centre pixel is always inside, so count is never 0.
                    if (y + dy >= 0 && y + dy < height && x + dx >= 0 && x + dx < width) {
                        sum += noise[static_cast<std::size_t>(y + dy) * width + x + dx];
                        ++count;
                    }
                }
            }
            out.pixels[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(sum / count);
        }
    }
    return out;
}

// Nothing is checked here: x + width and y + height must stay within the source. The second crop
// reaches 40 + 960 = 1000 and 24 + 540 = 564 in a scene of 1000 x 580.
Picture Crop(const Picture& source, int x, int y, int width, int height) {
    Picture out{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height)};
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            out.pixels[static_cast<std::size_t>(r) * width + c] =
                source.pixels[static_cast<std::size_t>(r + y) * source.width + x + c];
        }
    }
    return out;
}

Matching::FeatureImage g_a;
Matching::FeatureImage g_b;

void BM_MatchFeatureSets(benchmark::State& state) {
    for (auto _ : state) {
        Matching::MatchSet set = Matching::MatchFeatureSets(g_a, g_b);
        benchmark::DoNotOptimize(set.inliers);
    }
}
BENCHMARK(BM_MatchFeatureSets)->Unit(benchmark::kMillisecond);

// The conversion to integers and the result buffers come before the loop and are not timed. The
// matrices are views of the vectors and own nothing. Each query has two result slots: query q uses
// 2q and 2q + 1.
void BM_FlannAlone(benchmark::State& state) {
    std::vector<int> train = Matching::IntegerDescriptors(g_a);
    std::vector<int> query = Matching::IntegerDescriptors(g_b);
    std::vector<int> indices(g_b.size() * 2);
    std::vector<float> distances(g_b.size() * 2);
    flann::Matrix<int> trainMatrix(train.data(), g_a.size(), Matching::kDescriptorLength);
    flann::Matrix<int> queryMatrix(query.data(), g_b.size(), Matching::kDescriptorLength);
    flann::Matrix<int> indexMatrix(indices.data(), g_b.size(), 2);
    flann::Matrix<float> distanceMatrix(distances.data(), g_b.size(), 2);
    for (auto _ : state) {
        // Built anew in every pass, so the time covers building the four trees as well as
        // searching them.
        flann::Index<flann::L2<int>> index(trainMatrix, flann::KDTreeIndexParams(4));
        index.buildIndex();
        index.knnSearch(queryMatrix, indexMatrix, distanceMatrix, 2,
                        flann::SearchParams(flann::FLANN_CHECKS_UNLIMITED, 0, true));
        benchmark::DoNotOptimize(indices.data());
    }
}
BENCHMARK(BM_FlannAlone)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    const Picture scene = SmoothedNoise(1000, 580, 12345);
    const Picture a = Crop(scene, 0, 0, 960, 540);
    // Pixel (x, y) of this crop is pixel (x + 40, y + 24) of the first, so the true mapping
    // between them is a pure shift, over a shared area of 920 x 516.
    const Picture b = Crop(scene, 40, 24, 960, 540);
    g_a = Matching::DetectAndDescribe({a.pixels.data(), a.width, a.height}, Matching::kPairkernelPreset, 0);
    g_b = Matching::DetectAndDescribe({b.pixels.data(), b.width, b.height}, Matching::kPairkernelPreset, 1);
    std::printf("points: A %zu, B %zu\n", g_a.size(), g_b.size());
    // Text still buffered when descriptor 1 is redirected would end up in /dev/null.
    std::fflush(stdout);

    // The matcher prints its homographies and FLANN a note per exact query: both go to /dev/null
    // while the benchmarks run, the report to the real standard output.
    const int savedOut = ::dup(STDOUT_FILENO);
    const int savedErr = ::dup(STDERR_FILENO);
    // The path names the duplicate, so the report is not affected when descriptor 1 is pointed
    // elsewhere.
    std::ofstream report("/proc/self/fd/" + std::to_string(savedOut));
    RatioReporter reporter;
    reporter.SetOutputStream(&report);
    reporter.SetErrorStream(&report);
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, STDOUT_FILENO);
    ::dup2(devNull, STDERR_FILENO);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Flushed while descriptor 1 is still /dev/null; otherwise the matcher's buffered text would
    // appear once the output is restored.
    std::fflush(stdout);
    report.flush();
    ::dup2(savedOut, STDOUT_FILENO);
    ::dup2(savedErr, STDERR_FILENO);
    ::close(devNull);

    // In milliseconds, the benchmarks' unit.
    const double built = reporter.Of("BM_MatchFeatureSets");
    const double flannAlone = reporter.Of("BM_FlannAlone");
    if (built > 0 && flannAlone > 0) {
        std::printf("matching of %zu against %zu points: project %.2f ms, reference %.2f ms (FLANN alone), "
                    "ratio %.2f (goal <= 1.1)\n",
                    g_b.size(), g_a.size(), built, flannAlone, built / flannAlone);
    }
    benchmark::Shutdown();
    return 0;
}
