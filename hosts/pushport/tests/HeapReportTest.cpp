/*
 * The period parser and the line format are checked as plain functions, the measurement against a
 * real allocation, and the thread through running(). The measurement compares three snapshots,
 * before, during and after one large block.
 */
#include "hosts/pushport/HeapReport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(HeapReportTest, ThePeriodIsAWholeNumberOfSecondsInRange) {
    const struct {
        const char* text;
        int period;
    } cases[] = {
        {nullptr, 0}, {"", 0}, {"0", 0}, {"-5", 0}, {"1", 1}, {"30", 30}, {"3600", 3600},
        {"3601", 0},  {"5s", 0}, {"2.5", 0}, {" 5", 5}, {"99999999999999999999", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HeapReport::PeriodFrom(c.text), c.period) << (c.text == nullptr ? "(unset)" : c.text);
    }
}

TEST(HeapReportTest, ALiveBlockCountsInTheLiveHeapUntilItIsFreed) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator serves the blocks, not the one whose figures are read";
#endif
    const HeapReport::Figures before = HeapReport::Measure();
    // 8 MiB is far more than the other allocations in between, so the block stands out in the
    // figures.
    auto block = std::make_unique<char[]>(8 << 20);
    block[0] = 1;
    const HeapReport::Figures during = HeapReport::Measure();
    block.reset();
    const HeapReport::Figures after = HeapReport::Measure();
    EXPECT_GE(during.liveBytes, before.liveBytes + (8u << 20));
    // Half the block's size is enough of a drop, which leaves room for small allocations made
    // meanwhile.
    EXPECT_LT(after.liveBytes, during.liveBytes - (4u << 20));
    EXPECT_GT(during.residentKb, 0u);
}

TEST(HeapReportTest, TheLineGivesEachFigure) {
    EXPECT_EQ(HeapReport::LineOf({1234, 56, 789}), "heap 1234 live, 56 free in the arenas, resident 789 kB");
}

TEST(HeapReportTest, NothingRunsUnlessAsked) {
    EXPECT_FALSE(HeapReport(nullptr).running());
    // Text that is no number counts as unset, so no thread starts.
    EXPECT_FALSE(HeapReport("off").running());
    HeapReport report("3600");
    EXPECT_TRUE(report.running());
    // Ending it does not wait for the period.
}

}  // namespace
