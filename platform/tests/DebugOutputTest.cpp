/*
 * Writes texts while captures are alive and compares what each one kept. A capture gets what is
 * written between its construction and its destruction, and several alive at once get the same
 * text.
 */
#include "platform/DebugOutput.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using platform::DebugOutput;

TEST(DebugOutputTest, EveryLiveCaptureReceivesTheTextsInOrder) {
    DebugOutput::Capture first;
    DebugOutput::write("one\n");
    {
        DebugOutput::Capture second;
        DebugOutput::write(std::string("two"));
        EXPECT_EQ(second.texts(), (std::vector<std::string>{"two"}));
    }
    DebugOutput::write("three");
    // A null text adds no entry: the check below finds three texts, not four.
    DebugOutput::write(nullptr);
    EXPECT_EQ(first.texts(), (std::vector<std::string>{"one\n", "two", "three"}));
    EXPECT_EQ(first.joined(), "one\ntwothree");
    EXPECT_EQ(first.count("t"), 2u);
    first.clear();
    EXPECT_TRUE(first.texts().empty());
}

TEST(DebugOutputTest, TextsFromOtherThreadsAllArrive) {
    DebugOutput::Capture capture;
    std::vector<std::thread> writers;
    for (int i = 0; i < 4; ++i) {
        writers.emplace_back([] {
            for (int n = 0; n < 100; ++n) {
                DebugOutput::write("w");
            }
        });
    }
    // All writers must have ended before counting, or some of the 4 * 100 texts could still be on
    // their way.
    for (auto& writer : writers) {
        writer.join();
    }
    EXPECT_EQ(capture.count("w"), 400u);
}

}  // namespace
