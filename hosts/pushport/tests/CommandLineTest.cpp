#include "hosts/pushport/CommandLine.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(CommandLineTest, PortFromCommandLine) {
    struct Case {
        const char* line;
        int port;
    };
    const Case cases[] = {
        {"pushport://23500/", 23500},
        {"x://23500", 23500},
        {"23500", 23500},
        {"  +23501 trailing", 23501},
        {"a://b://23502", kDefaultPort},  // the number must follow the first "://"
        {"scheme://  23503", 23503},
        {"abc", kDefaultPort},
        {"0", kDefaultPort},
        {"-5", kDefaultPort},
        {"", kDefaultPort},
        {"scheme://", kDefaultPort},
        {"1", 1},
        {"99999999999999999999", INT_MAX},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(PortFromCommandLine(each.line), each.port) << '"' << each.line << '"';
    }
}

TEST(CommandLineTest, ReadDecimalStopsAtTheFirstOtherCharacter) {
    EXPECT_EQ(ReadDecimal("12ab34"), 12);
    EXPECT_EQ(ReadDecimal("\t-7"), -7);
    EXPECT_EQ(ReadDecimal("- 7"), 0);
    EXPECT_EQ(ReadDecimal("-99999999999999999999"), INT_MIN);
}

TEST(CommandLineTest, ArgumentsAreJoinedByBlanks) {
    const char* argv[] = {"Pushport", "a", "b c", nullptr};
    EXPECT_EQ(CommandLineAfterProgram(3, argv), "a b c");
    EXPECT_EQ(CommandLineAfterProgram(1, argv), "");
}

}  // namespace
