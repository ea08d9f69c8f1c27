// The launcher's watch of the component thread: its budget, its line, a task past the budget named
// once while it still runs, and the time the thread waited for a processor left out.
#include "hosts/pushport/ComponentThreadWatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/ComponentThread.h"

namespace {

TEST(ComponentThreadWatchTest, TheBudgetIsWhatTheTextNamesWithinItsRange) {
    struct Case {
        const char* text;
        int64_t budget;
    };
    for (const Case& c : {Case{nullptr, 200}, Case{"", 200}, Case{"1", 1}, Case{"350", 350},
                          Case{"3600000", 3600000}, Case{"0", 200}, Case{"-5", 200}, Case{"3600001", 200},
                          Case{"12ms", 200}, Case{"99999999999999999999", 200}}) {
        EXPECT_EQ(ComponentThreadWatch::BudgetFrom(c.text), c.budget)
            << (c.text == nullptr ? "(null)" : c.text);
    }
}

TEST(ComponentThreadWatchTest, TheLineNamesWhatRunsAndForHowLong) {
    EXPECT_EQ(ComponentThreadWatch::LineOf("the page method \"LoginDevice\"", 250),
              "Pushport: the component thread has run the page method \"LoginDevice\" for 250 ms and it "
              "still runs");
    EXPECT_EQ(ComponentThreadWatch::LineOf("", 201),
              "Pushport: the component thread has run a task for 201 ms and it still runs");
}

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(ComponentThreadWatchTest, TheTimeTheThreadWaitedForAProcessorIsNotTheTasks) {
    struct Case {
        int64_t elapsed, waitedAtStart, waitedNow, held;
    };
    const Case cases[] = {
        {300, 10, 10, 300},   // never waited: all of it is the task's
        {300, 10, 160, 150},  // half of it in the run queue
        {300, 10, 900, 0},    // more queued than elapsed (the first look came late): none
        {300, -1, 50, 300},   // the system does not tell: the whole time
        {300, 40, 20, 300},   // a reading that goes back: the whole time
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ComponentThreadWatch::HeldMs(c.elapsed, c.waitedAtStart, c.waitedNow), c.held)
            << c.elapsed << " " << c.waitedAtStart << " " << c.waitedNow;
    }
}

TEST(ComponentThreadWatchTest, TheThreadThatBeganATaskTellsItsProcessorWait) {
    if (!std::filesystem::exists("/proc/self/schedstat")) {
        GTEST_SKIP() << "this system keeps no run-queue time per thread";
    }
    platform::ComponentThreadActivity::Begin("a task");
    const int64_t waited = platform::ComponentThreadActivity::WaitedForProcessorMs();
    platform::ComponentThreadActivity::End();
    EXPECT_GE(waited, 0);
}

TEST(ComponentThreadWatchTest, ATaskPastTheBudgetIsNamedOnceWhileItRuns) {
    testing::internal::CaptureStderr();
    {
        ComponentThreadWatch watch("20");
        platform::ComponentThreadActivity::Begin("a short task");
        platform::ComponentThreadActivity::End();
        platform::ComponentThreadActivity::Begin("a long task");
        // Several of the watch's looks past the budget.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        platform::ComponentThreadActivity::End();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Count(said, "Pushport: the component thread has run a long task for "), 1u) << said;
    EXPECT_EQ(Count(said, "a short task"), 0u) << said;
}

}  // namespace
