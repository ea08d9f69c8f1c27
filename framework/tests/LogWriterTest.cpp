/*
 * Checks the layout of a log line, the level from which lines are formatted, and the table that
 * holds a level for each module name. The count of formatted lines is not reset between tests, so
 * it is compared with its value at the start of the test. The table tests cover adding names one
 * by one and from several threads at once.
 */
#include "framework/LogWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "framework/LogLevelTable.h"

namespace {

TEST(LogWriterTest, FormatsTheLine) {
    EXPECT_EQ(Foundation::FormatLogLine("Avcore", "[info] CreateSvrObject", "Core.cpp", 42,
                                        "Avcore::CreateSvrObject"),
              "[Avcore][Core.cpp:42 Avcore::CreateSvrObject] [info] CreateSvrObject");
}

TEST(LogWriterTest, LevelsBelowThreeAreNeverFormatted) {
    const unsigned long before = Foundation::FormattedLogLineCount();
    Foundation::WriteLogLevel1("LogWriterTestA", "t", __FILE__, __LINE__, __func__);
    Foundation::WriteLogLevel2("LogWriterTestA", "t", __FILE__, __LINE__, __func__);
    EXPECT_EQ(Foundation::FormattedLogLineCount(), before);
    Foundation::WriteLogLevel3("LogWriterTestA", "t", __FILE__, __LINE__, __func__);
    Foundation::WriteLogLevel4("LogWriterTestA", "t", nullptr, 0, nullptr);
    EXPECT_EQ(Foundation::FormattedLogLineCount(), before + 2);
}

TEST(LogLevelTableTest, ModuleFirstSeenIsAddedOnce) {
    Foundation::LogLevelTable table;
    EXPECT_EQ(table.GetLevel("M"), 3);
    EXPECT_EQ(table.GetLevel("M"), 3);
    table.Add("M");
    table.Add("N");
    // Two queries and an Add of "M" leave one entry; "N" makes the second.
    EXPECT_EQ(table.Size(), 2u);
    EXPECT_TRUE(table.IsEnabled("M", 4));
    EXPECT_FALSE(table.IsEnabled("M", 2));
}

TEST(LogLevelTableTest, GrowsFromSeveralThreads) {
    Foundation::LogLevelTable table;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&table, t] {
            for (int i = 0; i < 200; ++i) {
                // 7 and 50 share no factor, so the 200 steps take each thread through all 50 names
                // four times, and the threads meet on the same names.
                table.GetLevel("module" + std::to_string((i * 7 + t) % 50));
                Foundation::WriteLogLevel3("shared" + std::to_string(i % 10), "x", __FILE__, __LINE__,
                                           __func__);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // The ten "shared" names went to WriteLogLevel3, which is not given this table, so they do not
    // count here.
    EXPECT_EQ(table.Size(), 50u);
}

}  // namespace
