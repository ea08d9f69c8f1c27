// Memory drawing of a window: drawings registered per window, passes on the window's worker driven
// by data updates and folded together while one runs, the cached picture painted by the player's
// draw callback, and the window's life.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "media/overlays/CMemoryDrawMgr.h"
#include "media/overlays/tests/OverlayHost.h"
#include "platform/DrawingContext.h"

namespace {

using OverlayTesting::OverlayHost;

// A drawing function that paints a blue box, counts its calls, keeps the data it got and, while the
// gate is closed, waits in its call.
struct Recorder {
    // Guards the fields below, because Draw runs on the window's worker while the test thread
    // reads and changes them.
    std::mutex mutex;
    // Signals both a new call and a moved gate. Waiters of both sorts share it, hence notify_all
    // and a condition tested on every wake.
    std::condition_variable changed;
    int calls = 0;
    bool gateOpen = true;
    std::vector<bool> gotData;
    std::vector<int> ports;

    // The call is counted and announced before it waits at the gate, so WaitCalls can return while
    // the pass is still held. Waiting releases the mutex, which lets SetGate and Calls in
    // meanwhile. The box is painted only after the gate opens.
    bool Draw(int, int port, HDC dc, const Foundation::Any* data) {
        std::unique_lock<std::mutex> lock(mutex);
        ++calls;
        gotData.push_back(data != nullptr && !data->empty());
        ports.push_back(port);
        changed.notify_all();
        changed.wait(lock, [this] { return gateOpen; });
        platform::DrawingContext* context =
            platform::DrawingContext::fromHandle(reinterpret_cast<platform::HDC>(dc));
        if (context != nullptr) {
            context->fillRect(platform::Rect{10, 10, 30, 30},
                              platform::Brush{false, platform::rgb(0, 0, 255)});
        }
        return true;
    }
    // Returns once the count is reached or passed, and false after ten seconds. It shows that a
    // call has begun, not that its pass has finished.
    bool WaitCalls(int count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return calls >= count; });
    }
    void SetGate(bool open) {
        std::lock_guard<std::mutex> lock(mutex);
        gateOpen = open;
        changed.notify_all();
    }
    int Calls() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
};

class MemoryDrawTest : public OverlayHost {
  protected:
    // The manager is registered before StartUp so that it takes part in it. The raw pointer is
    // kept only to reach its window objects, and nothing here deletes it.
    MemoryDrawTest() {
        manager_ = new Avcore::CMemoryDrawMgr(&context_);
        RegisterObject(manager_);
        StartUp();
    }
    // Shuts down while the fixture's own members still exist. A test may already have called
    // CommonComExit itself, so it has to bear a second call.
    ~MemoryDrawTest() override { CommonComExit(); }

    int Add(Recorder& recorder) {
        return memoryDraw_->AddMemoryDraw(
            fakes_.selectedWindow, Partsdeck::IMemoryDrawMgrSet::DrawFunction(&recorder, &Recorder::Draw));
    }
    // The value only has to be present: Recorder notes whether data arrived, not what it was.
    bool Update(int id, int value = 1) {
        const Foundation::Any data(value);
        return memoryDraw_->UpdateMemoryDraw(fakes_.selectedWindow, id, &data);
    }
    // Needs a window that has had a drawing added, since the result of the lookup is dereferenced
    // unchecked. The object is still there after its last drawing is removed.
    Avcore::CMemoryDraw& Window() { return *manager_->WindowOf(fakes_.selectedWindow); }

    Avcore::CMemoryDrawMgr* manager_ = nullptr;
};

TEST_F(MemoryDrawTest, IdentifiersCountPerWindowAndUnknownOnesAreRefused) {
    ASSERT_TRUE(UseWindowLibrary());
    Recorder recorder;
    EXPECT_EQ(Add(recorder), 1);
    EXPECT_EQ(Add(recorder), 2);
    // Another window starts its own count at 1, although the selected window has already reached
    // 2.
    EXPECT_EQ(
        memoryDraw_->AddMemoryDraw(4, Partsdeck::IMemoryDrawMgrSet::DrawFunction(&recorder, &Recorder::Draw)),
        1);
    EXPECT_FALSE(Update(3));
    EXPECT_FALSE(memoryDraw_->UpdateMemoryDraw(9, 1, nullptr)) << "unknown window";
    EXPECT_FALSE(memoryDraw_->RemoveMemoryDraw(fakes_.selectedWindow, 7));
    EXPECT_TRUE(memoryDraw_->RemoveMemoryDraw(fakes_.selectedWindow, 1));
    EXPECT_EQ(Add(recorder), 3) << "identifiers are not reused";
}

// The update names only the first drawing, yet the pass calls both, each with its own data. Entry
// 0 can be read after WaitCalls(1) because Draw adds it under the same lock as the count.
TEST_F(MemoryDrawTest, APassRunsOnlyOnAnUpdateAndGivesEveryDrawingItsData) {
    ASSERT_TRUE(UseWindowLibrary());
    Recorder first;
    Recorder second;
    const int a = Add(first);
    Add(second);
    EXPECT_EQ(first.Calls(), 0) << "no pass before the first update";
    ASSERT_TRUE(Update(a));
    ASSERT_TRUE(first.WaitCalls(1));
    ASSERT_TRUE(second.WaitCalls(1));
    EXPECT_TRUE(first.gotData[0]);
    EXPECT_FALSE(second.gotData[0]) << "a drawing without data gets an empty value";
    EXPECT_EQ(first.ports[0], 107) << "the play port of the window's player";
}

TEST_F(MemoryDrawTest, ThreeUpdatesDuringARunningPassMakeExactlyOneMorePass) {
    ASSERT_TRUE(UseWindowLibrary());
    Recorder recorder;
    const int id = Add(recorder);
    // The gate closes before the first update, so the pass is certain to be still running when the
    // three further updates arrive.
    recorder.SetGate(false);
    ASSERT_TRUE(Update(id));
    ASSERT_TRUE(recorder.WaitCalls(1));  // the pass runs and waits at the gate
    ASSERT_TRUE(Update(id, 2));
    ASSERT_TRUE(Update(id, 3));
    ASSERT_TRUE(Update(id, 4));
    recorder.SetGate(true);
    // Waiting for the second call makes sure that the folded pass has begun before the next update
    // is sent, so that one needs a pass of its own.
    ASSERT_TRUE(recorder.WaitCalls(2));
    // One update more gives one pass more; folded updates would have given more than three.
    ASSERT_TRUE(Update(id, 5));
    ASSERT_TRUE(recorder.WaitCalls(3));
    // WaitCalls(3) would also accept a higher count, so the worker is ended first to make the
    // number final. Without folding there would be 1 + 3 + 1 = 5 calls.
    CommonComExit();  // the window goes: its worker ends
    EXPECT_EQ(recorder.Calls(), 3);
}

TEST_F(MemoryDrawTest, TheDrawCallbackPaintsTheCachedPictureUntilTheLastDrawingGoes) {
    ASSERT_TRUE(UseWindowLibrary());
    Recorder recorder;
    const int id = Add(recorder);
    ASSERT_EQ(fakes_.draws.size(), 1u) << "the first drawing connects the draw handler";
    ASSERT_TRUE(Update(id));
    ASSERT_TRUE(recorder.WaitCalls(1));
    // The pass ends with the cache update after the drawing returned.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Recorder counts its call before the picture is cached, so drawing a frame straight after
    // WaitCalls could find no picture yet. If the deadline passes, the loop just ends and the
    // checks below fail.
    while (Window().Passes() < 1 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_EQ(DrawFrame(), 1);
    // The point lies inside the box from 10 to 30 that Recorder paints, and (50, 50) lies outside
    // it.
    EXPECT_EQ(Pixel(20, 20), platform::rgb(0, 0, 255)) << "the cached picture over the video";
    EXPECT_EQ(Pixel(50, 50), platform::rgb(0, 0, 0)) << "transparent elsewhere";
    EXPECT_TRUE(memoryDraw_->RemoveMemoryDraw(fakes_.selectedWindow, id));
    EXPECT_TRUE(fakes_.draws.empty()) << "removing the last drawing disconnects the draw handler";
    // Removing the last drawing disables the window object but does not delete it, so it can still
    // be asked.
    EXPECT_FALSE(Window().IsEnabled());
    EXPECT_EQ(DrawFrame(), 0);
    EXPECT_EQ(Pixel(20, 20), platform::rgb(0, 0, 0)) << "no overlay any more";
}

TEST_F(MemoryDrawTest, AWindowWithoutAPlayerKeepsItsDrawingWithoutADrawHandler) {
    // The players are cleared before the drawing is added, since that is when the draw handler
    // would be connected. The drawing is accepted and the window enabled all the same.
    fakes_.activePlayers.clear();
    Recorder recorder;
    EXPECT_EQ(Add(recorder), 1);
    EXPECT_TRUE(Window().IsEnabled());
    EXPECT_TRUE(fakes_.draws.empty());
}

}  // namespace
