// One paint of the analysis overlay over a 1080p window with every cap of the drawer at its
// largest: 64 rules of zigzags corner to corner (the points and the line pixels of a paint used up),
// 256 boxes the size of the window, and an extra-draw callback that asks for 64 texts of 32
// characters at the largest enlargement and 64 ellipses of the largest size. Prints the paint's time
// beside the reference, filling the window's raster once (what any picture shown costs), and the
// bound a paint is held to.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "platform/DrawingContext.h"
#include "sdkshelf/sketchlay/DrawerCaps.h"
#include "sdkshelf/sketchlay/SketchlayApi.h"
#include "sdkshelf/sketchlay/SketchlaySim.h"

namespace {

// The drawer is loaded on first use and reached only through its exported names. FeedLargest opens
// this port and hands it the rules, the tracks and the callback once; each timed draw then paints
// from what the port holds, and ExtraMarks calls back into the library with the same port. A
// second benchmark fills a raster of the same size for the reference. The exit status depends on
// the bound alone, not on the ratio.
constexpr int kPort = 3;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kBoundMs = 5.0;

// The static is set by the first call and the library is never closed, so function pointers taken
// from it stay valid until exit. RTLD_NOW resolves its symbols at load and not in the middle of a
// timed paint. A failed load ends the process, so callers never get null.
void* Drawer() {
    static void* handle = [] {
        const char* dir = std::getenv("PP_OUT_DIR");
        const std::string path = std::string(dir == nullptr ? "." : dir) + "/Sdkshelf/Sketchlay.so";
        void* loaded = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (loaded == nullptr) {
            std::fprintf(stderr, "%s\n", dlerror());
            std::exit(1);
        }
        return loaded;
    }();
    return handle;
}

// A missing export ends the process, so the result can be called without a check. The cast is not
// verified: Fn has to match the export's real signature.
template <class Fn>
Fn Get(const char* name) {
    auto function = reinterpret_cast<Fn>(dlsym(Drawer(), name));
    if (function == nullptr) {
        std::fprintf(stderr, "no %s\n", name);
        std::exit(1);
    }
    return function;
}

// The marks of the extra-draw callback, asked for with the objects (type 1) at every paint.
void ExtraMarks(int type, void*, int, void*) {
    if (type != 1) {
        return;
    }
    const std::string text(Sketchlay::kMostTextCharacters, 'W');
    for (int i = 0; i < Sketchlay::kMostTextsPerPaint; ++i) {
        // Eight columns of 240 pixels span the 1920 of the window, in rows 130 apart: mark 63
        // starts at (1680, 910).
        const int position[4] = {(i % 8) * 240, (i / 8) * 130, 0, 0};
        Get<SketchlayApi::Fn::ExtraText>("SKETCH_ExtraText")(kPort, text.c_str(), position, 0xFFFFFF,
                                                             Sketchlay::kMostTextScale * 10, 0, 0, 0);
    }
    for (int i = 0; i < Sketchlay::kMostEllipsesPerPaint; ++i) {
        const int side = Sketchlay::kMostEllipseSide;
        // Left, top, right and bottom, in sixteen columns 120 pixels apart: ellipse 63 has its top
        // left corner at (1800, 750).
        const int box[4] = {(i % 16) * 120, (i / 16) * 250, (i % 16) * 120 + side, (i / 16) * 250 + side};
        Get<SketchlayApi::Fn::ExtraEllipse>("SKETCH_ExtraEllipse")(kPort, box, 0x00FFFF);
    }
}

void FeedLargest() {
    Get<SketchlayApi::Fn::Open>("SKETCH_Open")(kPort);
    auto rules = std::make_unique<SketchlayApi::IvsRuleRecord[]>(Sketchlay::kMostRules);
    // Fields not set below are handed over as 0.
    std::memset(rules.get(), 0, sizeof(SketchlayApi::IvsRuleRecord) * Sketchlay::kMostRules);
    for (int r = 0; r < Sketchlay::kMostRules; ++r) {
        SketchlayApi::IvsRuleRecord& rule = rules[r];
        rule.size = sizeof(rule);
        std::snprintf(rule.name, sizeof(rule.name), "rule %d", r);
        rule.lineCount = Sketchlay::kMostRulePoints;
        rule.regionCount = Sketchlay::kMostRulePoints;
        for (int i = 0; i < Sketchlay::kMostRulePoints; ++i) {
            // The points repeat every four: (0, 0), (8191, 0), (0, 8191), (8191, 8191). Every
            // second segment is therefore a full diagonal. The region below does the same with the
            // axes exchanged, starting at (0, 8191), (0, 0), (8191, 8191), (8191, 0).
            rule.linePoints[i] = {i % 2 == 0 ? 0 : 8191, (i / 2) % 2 == 0 ? 0 : 8191};
            rule.regionPoints[i] = {(i / 2) % 2 == 0 ? 0 : 8191, i % 2 == 0 ? 8191 : 0};
        }
    }
    SketchlayApi::IvsRuleList list{sizeof(SketchlayApi::IvsRuleList), Sketchlay::kMostRules, rules.get()};
    Get<SketchlayApi::Fn::InputRuleDataEx>("SKETCH_InputRuleDataEx")(kPort, 1, &list, 0);
    // The layout is a 4-byte count followed directly by the records. They are copied in with
    // memcpy because a record at offset 4 of a char buffer need not be aligned for its type.
    std::vector<char> tracks(4 + Sketchlay::kMostTracks * sizeof(SketchlayApi::TrackObject));
    const int32_t count = Sketchlay::kMostTracks;
    std::memcpy(tracks.data(), &count, 4);
    for (int i = 0; i < count; ++i) {
        // The third box value grows with i, so no two boxes are equal; the sum must stay within
        // int16_t.
        const SketchlayApi::TrackObject object{i, 1, {4095, 4095, static_cast<int16_t>(4000 + i), 4000}};
        std::memcpy(tracks.data() + 4 + i * sizeof(object), &object, sizeof(object));
    }
    Get<SketchlayApi::Fn::InputTrackDataEx2>("SKETCH_InputTrackDataEx2")(kPort, 7, tracks.data(),
                                                                         static_cast<int>(tracks.size()), 0);
    Get<SketchlayApi::Fn::SetDrawExtraCallback>("SKETCH_SetDrawExtraCallback")(kPort, &ExtraMarks, nullptr);
}

void BM_PaintAtTheCaps(benchmark::State& state) {
    FeedLargest();
    // The bitmap and the draw pointer are made before the loop, which leaves only the paint in the
    // time. The lookups ExtraMarks does for each mark fall inside it.
    platform::DrawingContext dc(platform::DrawingContext::createBitmap(kWidth, kHeight));
    const auto draw = Get<SketchlayApi::Fn::Draw>("SKETCH_Draw");
    for (auto _ : state) {
        benchmark::DoNotOptimize(draw(kPort, dc.handle(), nullptr, 0));
    }
    // The framework may call this function several times while it settles the iteration count, and
    // each call opens and feeds the port again.
    Get<SketchlaySim::ResetFn>("SKETCH_Sim_Reset")();
}
BENCHMARK(BM_PaintAtTheCaps)->Unit(benchmark::kMillisecond);

void BM_FillTheWindow(benchmark::State& state) {
    platform::Raster raster(kWidth, kHeight);
    platform::ColorRef colour = 0;
    for (auto _ : state) {
        // A new colour each pass means that no fill rewrites the values already there.
        raster.fill(++colour);
        benchmark::DoNotOptimize(raster.data());
    }
}
BENCHMARK(BM_FillTheWindow)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double paint = reporter.Of("BM_PaintAtTheCaps");
    const double fill = reporter.Of("BM_FillTheWindow");
    if (paint > 0 && fill > 0) {
        std::printf(
            "one paint of a 1080p window with the drawer's caps at their largest: project %.2f ms, "
            "reference %.2f ms (filling the window once), ratio %.2f, bound %.1f ms\n",
            paint, fill, paint / fill, kBoundMs);
    }
    benchmark::Shutdown();
    // The comparison is strict: 4.9 ms gives status 0, 5.0 ms gives 1.
    return paint < kBoundMs ? 0 : 1;
}
