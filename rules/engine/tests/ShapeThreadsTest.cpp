// Every shape is edited on the engine's thread while the frames are drawn on another: a drag and a
// drawing loop side by side leave the shape whole (and run clean under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "rules/engine/CShapeDRect.h"
#include "rules/engine/CShapeLine.h"
#include "rules/engine/CShapeParallelEdge.h"
#include "rules/engine/CShapeRect.h"
#include "rules/engine/CShapeRectArrow.h"
#include "rules/engine/CShapeRegion.h"
#include "rules/engine/CShapeScaleRect.h"
#include "rules/engine/tests/ShapeHost.h"

namespace {

using namespace Ruledraw;
using EngineTest::RecordingDrawContext;
using EngineTest::ShapeHost;

// Runs one test body over a table of shapes: the main thread presses on a shape and moves the
// mouse while a second thread draws that shape in a loop. Each case carries a factory, the
// starting points and the point to grab. The shape is the only non-atomic object both threads
// touch; two atomics carry the stop request and the frame count.
struct ThreadCase {
    const char* name;
    // Takes the engine as an argument because the table is built when the tests are registered,
    // before a host exists.
    std::function<std::unique_ptr<CShapeBase>(CRuledraw*)> make;
    std::vector<Point> points;
    Point grab;  // a vertex: the drag moves it; -1 drags the whole shape from an inner point
    bool vertex;
};

// Every grab point lies on its shape's outline, since the test asserts a hit there. DoubleRect
// lists two corner pairs, the second 8 pixels inside the first: 100 to 108, 200 to 192, 180 to
// 172.
std::vector<ThreadCase> ThreadCases() {
    return {
        {"Region",
         [](CRuledraw* e) { return std::make_unique<CShapeRegion>(1, 20, e); },
         {{100, 100}, {200, 100}, {200, 200}, {100, 200}},
         {200, 200},
         true},
        {"RegionMovedWhole",
         [](CRuledraw* e) { return std::make_unique<CShapeRegion>(1, 20, e); },
         {{100, 100}, {200, 100}, {200, 200}, {100, 200}},
         {150, 100},
         false},
        {"Line",
         [](CRuledraw* e) { return std::make_unique<CShapeLine>(0, 20, 0, e); },
         {{100, 100}, {200, 120}, {250, 200}},
         {200, 120},
         true},
        {"Rect",
         [](CRuledraw* e) { return std::make_unique<CShapeRect>(22, 2, 0, e); },
         {{100, 100}, {200, 150}},
         {200, 150},
         true},
        {"DoubleRect",
         [](CRuledraw* e) { return std::make_unique<CShapeDRect>(14, 0, e); },
         {{100, 100}, {200, 180}, {108, 108}, {192, 172}},
         {200, 180},
         true},
        {"ArrowRect",
         [](CRuledraw* e) { return std::make_unique<CShapeRectArrow>(4, 4, 0, e); },
         {{100, 100}, {200, 100}, {200, 120}, {100, 120}},
         {200, 120},
         true},
        {"ScaleRect",
         [](CRuledraw* e) { return std::make_unique<CShapeScaleRect>(23, 2, 0, e); },
         {{100, 100}, {260, 190}},
         {260, 190},
         true},
        {"ParallelEdge",
         [](CRuledraw* e) { return std::make_unique<CShapeParallelEdge>(3, 4, 0, e); },
         {{100, 100}, {200, 100}, {200, 200}, {100, 200}},
         {100, 100},
         true},
    };
}

class ShapeThreadsTest : public ::testing::TestWithParam<ThreadCase> {};

TEST_P(ShapeThreadsTest, ADragBesideTheDrawingLoopKeepsTheShapeWhole) {
    ShapeHost host;
    host.CaptureOutput();
    const ThreadCase& c = GetParam();
    // Declared after the host, so the shape is destroyed before the engine it was given.
    std::unique_ptr<CShapeBase> shape = c.make(host.Engine());
    shape->SetPoints(c.points.data(), static_cast<int32_t>(c.points.size()));
    ShapeHost::Prepare(*shape, kSelected);
    shape->SetDirection(0);
    // A fatal assertion is fine here, before the thread starts: returning with a joinable
    // std::thread would terminate the process.
    ASSERT_EQ(shape->HitTest(c.grab.x, c.grab.y), 1);
    shape->OnLButtonDown(0, c.grab.x, c.grab.y);

    std::atomic<bool> done{false};
    std::atomic<int> frames{0};
    // Captures by reference, so the thread must be joined before these locals go.
    std::thread drawer([&] {
        while (!done.load()) {
            RecordingDrawContext context;
            shape->Draw(&context);
            frames.fetch_add(1);
        }
    });
    for (int i = 0; i < 400; ++i) {
        // Back and forth by up to 6 pixels around the grabbed point.
        const int32_t step = i % 7 - 3;
        shape->OnMouseMove(0, c.grab.x + step, c.grab.y + step);
    }
    // The moves can finish before the thread has drawn much, so this holds the test until 20
    // frames are complete.
    while (frames.load() < 20) {
        std::this_thread::yield();
    }
    // Must precede the join, or the drawing loop would never end.
    done.store(true);
    drawer.join();
    shape->OnLButtonUp(0, c.grab.x, c.grab.y);
    // Checks the number of points only, not where the drag left them.
    EXPECT_EQ(shape->PointCount(), static_cast<int32_t>(c.points.size()));
    EXPECT_GE(frames.load(), 20);
}

// The case name becomes the test's suffix, so it must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Rules, ShapeThreadsTest, ::testing::ValuesIn(ThreadCases()),
                         [](const ::testing::TestParamInfo<ThreadCase>& info) { return info.param.name; });

}  // namespace
