// Each Vidpolish filter over full-HD 4:2:0 frames beside a memcpy of exactly the bytes it writes,
// between the same buffers. Sixteen source and sixteen output frames (about 100 MB) are taken in turn,
// so no frame is still in the caches when its turn comes. `main` prints, per export, both rates and
// their ratio (memcpy time / filter time; the goal is 0.5 or more).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "codecs/vidpolish/Vidpolish.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1088;
constexpr int kFrames = 16;
constexpr size_t kLumaBytes = size_t{kWidth} * kHeight;    // 2,088,960
constexpr size_t kChromaBytes = kLumaBytes / 2;            // both chroma planes: 1,044,480
constexpr size_t kFrameBytes = kLumaBytes + kChromaBytes;  // 3,133,440

struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};

// One frame's planes in one allocation: luma, then Cb, then Cr.
struct FrameBuffer {
    std::unique_ptr<uint8_t, FreeDeleter> bytes{static_cast<uint8_t*>(std::aligned_alloc(64, kFrameBytes))};

    uint8_t* data() const { return bytes.get(); }
    // The buffer as a picture of the given size, packed.
    PostprocessFrame As(int width, int height) const {
        uint8_t* y = data();
        uint8_t* u = y + size_t(width) * height;
        uint8_t* v = u + size_t(width / 2) * (height / 2);
        return {y, u, v, width, height, width, width / 2, width / 2};
    }
    PostprocessFrame Frame() const { return As(kWidth, kHeight); }
    // The even (0) or odd (1) lines as a field of half the height.
    PostprocessFrame Field(int parity) const {
        PostprocessFrame f = Frame();
        f.y += parity * f.yStride;
        f.u += parity * f.uStride;
        f.v += parity * f.vStride;
        f.height /= 2;
        f.yStride *= 2;
        f.uStride *= 2;
        f.vStride *= 2;
        return f;
    }
};

// xorshift32 noise (seed 7) smoothed by a 3 x 3 box filter, plane by plane.
void FillPlane(uint8_t* plane, int width, int height, uint32_t& state) {
    std::vector<uint8_t> noise(size_t(width) * height);
    for (uint8_t& b : noise) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b = static_cast<uint8_t>(state);
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int sum = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int yy = std::min(std::max(y + dy, 0), height - 1);
                    const int xx = std::min(std::max(x + dx, 0), width - 1);
                    sum += noise[size_t(yy) * width + xx];
                }
            }
            plane[size_t(y) * width + x] = static_cast<uint8_t>(sum / 9);
        }
    }
}

struct Workload {
    std::vector<FrameBuffer> sources{kFrames};
    std::vector<FrameBuffer> outputs{kFrames};
    std::vector<int8_t> qp = std::vector<int8_t>(120 * 68, 10);
    int next = 0;

    Workload() {
        uint32_t state = 7;
        for (FrameBuffer& frame : sources) {
            const PostprocessFrame f = frame.Frame();
            FillPlane(f.y, kWidth, kHeight, state);
            FillPlane(f.u, kWidth / 2, kHeight / 2, state);
            FillPlane(f.v, kWidth / 2, kHeight / 2, state);
        }
        for (size_t i = 0; i < outputs.size(); ++i) {
            std::memcpy(outputs[i].data(), sources[i].data(), kFrameBytes);
        }
    }
    int Advance() {
        next = (next + 1) % kFrames;
        return next;
    }
};

Workload& Frames() {
    static Workload workload;
    return workload;
}

// One export: what it writes (for the memcpy beside it) and one call on source i into output i.
struct FilterCase {
    std::string name;
    size_t bytesWritten;
    size_t copyOffset;  // where in the frame the written bytes start
    std::function<void(const FrameBuffer& source, const FrameBuffer& output, Workload& w)> call;
};

std::vector<FilterCase> Cases() {
    return {
        {"adjust_lum", kLumaBytes, 0,
         [](const FrameBuffer& s, const FrameBuffer& o, Workload&) {
             POSTPROCESS_adjust_lum(s.data(), o.data(), static_cast<int>(kLumaBytes), 160, -10);
         }},
        {"adjust_hueSat", kChromaBytes, kLumaBytes,
         [](const FrameBuffer& s, const FrameBuffer& o, Workload&) {
             const PostprocessFrame in = s.Frame(), out = o.Frame();
             POSTPROCESS_adjust_hueSat(in.u, in.v, out.u, out.v, in.uStride, kWidth / 2, kHeight / 2, 30, 80);
         }},
        {"lumaStretch", kLumaBytes, 0,
         [](const FrameBuffer& s, const FrameBuffer& o, Workload&) {
             POSTPROCESS_lumaStretch(s.data(), o.data(), kWidth, kHeight, kWidth);
         }},
        {"rotate", kFrameBytes, 0,
         [](const FrameBuffer& s, const FrameBuffer& o, Workload&) {
             PostprocessFrame in = s.Frame();
             PostprocessFrame out = o.As(kHeight, kWidth);
             benchmark::DoNotOptimize(POSTPROCESS_rotate(&in, &out, 1));
         }},
        {"deblock", kFrameBytes, 0,
         [](const FrameBuffer& s, const FrameBuffer& o, Workload& w) {
             PostprocessFrame in = s.Frame(), out = o.Frame();
             benchmark::DoNotOptimize(POSTPROCESS_deblock(&in, &out, nullptr, w.qp.data(), 120, 15, 0, 0));
         }},
        {"deblock_tessaly", kFrameBytes, 0,
         [](const FrameBuffer& s, const FrameBuffer& o, Workload& w) {
             PostprocessFrame in = s.Frame(), out = o.Frame();
             benchmark::DoNotOptimize(
                 POSTPROCESS_deblock_tessaly(&in, &out, nullptr, w.qp.data(), 120, 15, 0, 0));
         }},
        {"dering", kFrameBytes, 0,
         [](const FrameBuffer&, const FrameBuffer& o, Workload& w) {
             // In place on the output frame, which holds an earlier filter's picture of its source.
             PostprocessFrame frame = o.Frame();
             benchmark::DoNotOptimize(POSTPROCESS_dering(&frame, nullptr, w.qp.data(), 120, 0x30, 0, 0));
         }},
        {"deInterlace", kFrameBytes, 0,
         [](const FrameBuffer& s, const FrameBuffer& o, Workload&) {
             PostprocessFrame first = s.Field(0), second = s.Field(1), out = o.Frame();
             benchmark::DoNotOptimize(POSTPROCESS_deInterlace(&first, &second, &out, nullptr, 4, 0, 0));
         }},
        {"deInterlace_interpolation", kFrameBytes, 0,
         [](const FrameBuffer& s, const FrameBuffer& o, Workload&) {
             PostprocessFrame field = s.Field(0), out = o.Frame();
             benchmark::DoNotOptimize(
                 POSTPROCESS_deInterlace_interpolation(&field, 0, &out, nullptr, 0, 0, 0));
         }},
    };
}

void RunFilter(benchmark::State& state, const FilterCase& c) {
    Workload& w = Frames();
    for (auto _ : state) {
        const int i = w.Advance();
        c.call(w.sources[i], w.outputs[i], w);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.bytesWritten));
}

void RunMemcpy(benchmark::State& state, const FilterCase& c) {
    Workload& w = Frames();
    for (auto _ : state) {
        const int i = w.Advance();
        std::memcpy(w.outputs[i].data() + c.copyOffset, w.sources[i].data() + c.copyOffset, c.bytesWritten);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.bytesWritten));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    Frames();  // the frames are made before any timing starts
    const std::vector<FilterCase> cases = Cases();
    for (const FilterCase& c : cases) {
        benchmark::RegisterBenchmark(("BM_" + c.name).c_str(), RunFilter, c)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_" + c.name + "_memcpy").c_str(), RunMemcpy, c)
            ->Unit(benchmark::kMillisecond);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const FilterCase& c : cases) {
        // Milliseconds per call, the unit the benchmarks report in.
        const double filter = reporter.Of("BM_" + c.name);
        const double copy = reporter.Of("BM_" + c.name + "_memcpy");
        if (filter <= 0 || copy <= 0) {
            continue;
        }
        const double gigabytes = double(c.bytesWritten) / 1e9;
        std::printf(
            "POSTPROCESS_%s: %.2f GB/s, memcpy of the same %zu bytes %.2f GB/s, ratio %.2f (goal >= 0.5)\n",
            c.name.c_str(), gigabytes / (filter / 1e3), c.bytesWritten, gigabytes / (copy / 1e3),
            copy / filter);
    }
    benchmark::Shutdown();
    return 0;
}
