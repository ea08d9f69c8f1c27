/*
 * Tables of command lines are run through PortFromCommandLine, one for accepted ports and one for
 * the exact refusal sentences. ReadDecimal and CommandLineAfterProgram are checked by themselves,
 * since they are more lenient: the first stops at a stray character instead of refusing it, the
 * second joins without judging.
 */
#include "hosts/pushport/CommandLine.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(CommandLineTest, PortFromCommandLine) {
    struct Case {
        const char* line;
        int port;
    };
    // After a scheme, text from a "/" or "?" behind the number is expected to be ignored. Blanks
    // may surround the number, a plus sign may lead it, and an absent number gives the default; 1
    // and 65535 are the ends of the range.
    const Case cases[] = {
        {"pushport://23500/", 23500},
        {"pushport://41234/?from=page", 41234},
        {"pushport://41234/start", 41234},
        {"pushport://41234?from=page", 41234},
        {"x://23500", 23500},
        {"23500", 23500},
        {"  +23501 ", 23501},
        {"scheme://  23503", 23503},
        {"", kDefaultPort},
        {"  ", kDefaultPort},
        {"scheme://", kDefaultPort},
        {"scheme:///", kDefaultPort},
        {"1", 1},
        {"65535", 65535},
    };
    for (const Case& each : cases) {
        const PortRequest request = PortFromCommandLine(each.line);
        EXPECT_FALSE(request.refused()) << '"' << each.line << "\": " << request.refusal;
        EXPECT_EQ(request.port, each.port) << '"' << each.line << '"';
    }
}

// A port that a socket cannot have, or a text that is no number, is refused with a sentence that
// names it, instead of being cut to 16 bits or replaced by the default.
TEST(CommandLineTest, PortsOutsideTheRangeAndNonNumbersAreRefused) {
    struct Case {
        const char* line;
        const char* refusal;
    };
    const Case cases[] = {
        {"70000", "port 70000 is outside 1 to 65535"},
        {"65536", "port 65536 is outside 1 to 65535"},
        {"0", "port 0 is outside 1 to 65535"},
        {"99999999999999999999", "port 99999999999999999999 is outside 1 to 65535"},
        {"abc", "\"abc\" is not a port number (1 to 65535)"},
        {"-5", "\"-5\" is not a port number (1 to 65535)"},
        {"23501 trailing", "\"23501 trailing\" is not a port number (1 to 65535)"},
        {"a://b://23502", "\"b://23502\" is not a port number (1 to 65535)"},
        {"12ab34", "\"12ab34\" is not a port number (1 to 65535)"},
        {"+", "\"+\" is not a port number (1 to 65535)"},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(PortFromCommandLine(each.line).refusal, each.refusal) << '"' << each.line << '"';
    }
}

TEST(CommandLineTest, ReadDecimalStopsAtTheFirstOtherCharacter) {
    EXPECT_EQ(ReadDecimal("12ab34"), 12);
    EXPECT_EQ(ReadDecimal("\t-7"), -7);
    // A blank between sign and digits ends the reading before any digit, hence 0.
    EXPECT_EQ(ReadDecimal("- 7"), 0);
    EXPECT_EQ(ReadDecimal("-99999999999999999999"), INT_MIN);
}

TEST(CommandLineTest, ArgumentsAreJoinedByBlanks) {
    const char* argv[] = {"Pushport", "a", "b c", nullptr};
    // The count includes the program name, so 3 covers two arguments. The blank inside "b c" can
    // no longer be told from the joining ones.
    EXPECT_EQ(CommandLineAfterProgram(3, argv), "a b c");
    EXPECT_EQ(CommandLineAfterProgram(1, argv), "");
}

}  // namespace
