// Driver for the fuzz targets where libFuzzer is not available (g++): replays every seed file given
// on the command line (files or folders), then runs deterministic mutations of the seeds (byte
// flips, inserts, deletions, splices): N of them with -iterations=N, or as many as fit in N seconds
// with -seconds=N.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Defined by the fuzz target linked with this driver; C linkage gives it the name libFuzzer also
// expects.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened reads as an empty input.
Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The result is ignored: a target reports a failure by ending the process.
void Run(const Bytes& input) {
    LLVMFuzzerTestOneInput(input.data(), input.size());
}

// Needs at least one seed, since the index is taken modulo their number; main sees to that.
// Applies one to eight edits to a copy, so the seeds stay unchanged.
Bytes Mutate(const std::vector<Bytes>& seeds, std::mt19937_64& random) {
    Bytes input = seeds[random() % seeds.size()];
    const int steps = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < steps; ++i) {
        // The position may equal the size: for 4 bytes it is 0 to 4, where 4 lets an insert
        // append. The edits that need an existing byte check for it and do nothing there.
        const size_t at = input.empty() ? 0 : random() % (input.size() + 1);
        switch (random() % 5) {
            case 0:
                if (!input.empty() && at < input.size()) {
                    input[at] ^= static_cast<uint8_t>(1u << (random() % 8));
                }
                break;
            case 1:
                input.insert(input.begin() + static_cast<long>(at), static_cast<uint8_t>(random()));
                break;
            case 2:
                if (at < input.size()) {
                    input.erase(input.begin() + static_cast<long>(at));
                }
                break;
            case 3: {
                // Splices in a whole seed. The source is the seed list, not the input being
                // edited, so the inserted range stays valid even when the same seed is drawn.
                const Bytes& other = seeds[random() % seeds.size()];
                input.insert(input.begin() + static_cast<long>(at), other.begin(), other.end());
                break;
            }
            default:
                if (at < input.size()) {
                    // One overwrite in four writes 0xFF, a byte that never occurs in UTF-8; the
                    // rest write a 7-bit value.
                    input[at] = static_cast<uint8_t>(random() % 4 == 0 ? 0xFF : random() % 128);
                }
                break;
        }
    }
    return input;
}

}  // namespace

// Options and paths may come in any order. A count that is not a number reads as 0 and runs no
// mutations; with both options given, the counted run comes first and the timed one follows.
int main(int argc, char** argv) {
    long iterations = 0;
    long seconds = 0;
    std::vector<Bytes> seeds;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-iterations=", 12) == 0) {
            iterations = std::strtol(argv[i] + 12, nullptr, 10);
            continue;
        }
        if (std::strncmp(argv[i], "-seconds=", 9) == 0) {
            seconds = std::strtol(argv[i] + 9, nullptr, 10);
            continue;
        }
        const std::filesystem::path path = argv[i];
        if (std::filesystem::is_directory(path)) {
            // Takes the folder's own entries without descending further.
            for (const auto& entry : std::filesystem::directory_iterator(path)) {
                seeds.push_back(ReadFile(entry.path()));
            }
        } else {
            seeds.push_back(ReadFile(path));
        }
    }
    // One empty input stands in when no path is given, so Mutate has something to draw from.
    if (seeds.empty()) {
        seeds.emplace_back();
    }
    for (const Bytes& seed : seeds) {
        Run(seed);
    }
    // A fixed start value repeats the same mutations for the same seeds in the same order. The
    // timed loop draws on from the same generator, so time decides only how far the sequence runs.
    std::mt19937_64 random(20261216);
    long mutations = 0;
    for (; mutations < iterations; ++mutations) {
        Run(Mutate(seeds, random));
    }
    if (seconds > 0) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        // The clock is read once per batch: a mutation may take microseconds.
        while (std::chrono::steady_clock::now() < until) {
            // A batch is finished even when the time runs out inside it. The count carries on from
            // the first loop: 100 iterations and two batches print 228.
            for (int batch = 0; batch < 64; ++batch, ++mutations) {
                Run(Mutate(seeds, random));
            }
        }
    }
    std::printf("replayed %zu seeds and %ld mutations\n", seeds.size(), mutations);
    return 0;
}
