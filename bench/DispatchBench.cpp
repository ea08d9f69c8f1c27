// The page-call dispatch path (parse, overload match, invoke, styled reply) beside the bare JSON
// work on the same text (one parse and one styled write), and their ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "RatioReporter.h"
#include "framework/CComMethod.h"
#include "framework/CPageCallDispatcher.h"
#include "framework/JsonText.h"

namespace {

const char* const kRequest = R"({"method":"Add","params":{"a":1,"b":2},"id":7})";

// The methods do next to no work, so the time measured is that of the dispatch around them.
struct Calculator {
    int Add(int a, int b) { return a + b; }
    bool Pick(const char*) { return true; }
    bool Resize(int, int, int, int) { return true; }
};

// Adds up reply lengths instead of keeping the text, so memory does not grow with the number of
// iterations.
struct ReplySink {
    size_t bytes = 0;
    void Send(const char* text) { bytes += std::char_traits<char>::length(text); }
};

void BM_DispatchRequest(benchmark::State& state) {
    Calculator calc;
    ReplySink sink;
    // The dispatcher is given pointers to the sink and the calculator, so both are declared first
    // and outlive it.
    Foundation::CPageCallDispatcher dispatcher(
        Foundation::CPageCallDispatcher::TextSink(&sink, &ReplySink::Send));
    // A registry of a realistic shape: other names and a second overload under the name.
    dispatcher.RegisterMethod("Add", 0, Foundation::MakeComMethod(&calc, &Calculator::Pick, "a"));
    // The request names a and b, the parameters of this overload; the Add registered just before
    // takes a alone.
    dispatcher.RegisterMethod("Add", 0, Foundation::MakeComMethod(&calc, &Calculator::Add, "a", "b"));
    dispatcher.RegisterMethod(
        "ResizeVideo", 4,
        Foundation::MakeComMethod(&calc, &Calculator::Resize, "left", "top", "width", "height"));
    dispatcher.RegisterMethod("Pick", 0, Foundation::MakeComMethod(&calc, &Calculator::Pick, "value"));
    // Built outside the timed loop, so that copying the request text is not measured.
    const std::string request = kRequest;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dispatcher.DispatchRequest(request));
    }
    benchmark::DoNotOptimize(sink.bytes);
}
BENCHMARK(BM_DispatchRequest);

void BM_ParseAndStyledWrite(benchmark::State& state) {
    const std::string request = kRequest;
    for (auto _ : state) {
        // A fresh root in each pass makes the loop pay for building and freeing the tree.
        Json::Value root;
        benchmark::DoNotOptimize(Foundation::ParseJson(std::string_view(request), root));
        std::string text = Foundation::WriteStyledJson(root);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_ParseAndStyledWrite);

}  // namespace

int main(int argc, char** argv) {
    // Initialize takes the flags it knows out of argv; what is left over is reported and ends the
    // run with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double dispatch = reporter.Of("BM_DispatchRequest");
    const double json = reporter.Of("BM_ParseAndStyledWrite");
    // A benchmark filter can leave one of the two out, so the ratio needs both figures above zero.
    // With 3000 ns dispatched and 1500 ns of JSON work it prints 2.00.
    if (dispatch > 0 && json > 0) {
        std::printf("one page call dispatched: project %.0f ns, reference %.0f ns (parse + styled write), "
                    "ratio %.2f\n",
                    dispatch, json, dispatch / json);
    }
    benchmark::Shutdown();
    return 0;
}
