// The call log that the stand-ins keep in memory holds its newest lines within its bound, in one
// buffer that does not grow however long the process logs.
#include "sdkshelf/wirelink/CallLog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Wirelink::CallLog;

std::string LineOf(int number) {
    return "REEL_InputData(" + std::to_string(number) + ",0x1234,4096)";
}

TEST(CallLogTest, KeepsTheNewestWholeLinesWithinItsBoundInOneBuffer) {
    std::string text;
    CallLog::AppendNewest(text, LineOf(0));
    const size_t capacity = text.capacity();
    EXPECT_GE(capacity, CallLog::kMaxBytes);
    int last = 0;
    // Three times the bound: the oldest half goes twice or more.
    for (size_t written = 0; written < 3 * CallLog::kMaxBytes; written += LineOf(last).size() + 1) {
        CallLog::AppendNewest(text, LineOf(++last));
        ASSERT_LE(text.size(), CallLog::kMaxBytes);
    }
    EXPECT_EQ(text.capacity(), capacity);
    EXPECT_GT(text.size(), CallLog::kMaxBytes / 2);
    EXPECT_EQ(text.rfind(LineOf(last) + "\n"), text.size() - LineOf(last).size() - 1);
    EXPECT_EQ(text.find(LineOf(0) + "\n"), std::string::npos);
    EXPECT_EQ(text.rfind("REEL_InputData(", 0), 0u) << "the text starts at a whole line";
}

TEST(CallLogTest, CutsALineLongerThanTheBound) {
    std::string text;
    CallLog::AppendNewest(text, "first");
    CallLog::AppendNewest(text, std::string(CallLog::kMaxBytes + 10, 'x'));
    EXPECT_EQ(text.size(), CallLog::kMaxBytes);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find("first"), std::string::npos);
}

TEST(CallLogTest, ClearedLogStartsAgain) {
    CallLog log;
    log.Add("WIRELINK_Login ip=192.168.1.108");
    log.Clear();
    log.Add("WIRELINK_Logout handle=1");
    EXPECT_EQ(log.Text(), "WIRELINK_Logout handle=1\n");
}

}  // namespace
