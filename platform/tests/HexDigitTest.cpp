// The escape reader the request paths share: only a "%" with two hexadecimal digits after it is
// an escape, at the end of the text as anywhere else.
#include "platform/HexDigit.h"

#include <gtest/gtest.h>

namespace {

struct EscapeCase {
    const char* text;
    std::size_t at;
    int byte;
};

class EscapedByteAtTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapedByteAtTest, ReadsTheEscape) {
    EXPECT_EQ(platform::EscapedByteAt(GetParam().text, GetParam().at), GetParam().byte) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Cases, EscapedByteAtTest,
                         ::testing::Values(EscapeCase{"%2F", 0, 0x2F}, EscapeCase{"a%2fb", 1, 0x2F},
                                           EscapeCase{"%00", 0, 0}, EscapeCase{"%FF", 0, 255},
                                           EscapeCase{"%4", 0, -1}, EscapeCase{"100%", 3, -1},
                                           EscapeCase{"%zz", 0, -1}, EscapeCase{"%4g", 0, -1},
                                           EscapeCase{"x41", 0, -1}, EscapeCase{"%41", 1, -1}));

TEST(HexDigitValueTest, DigitsOfBothCasesAndNothingElse) {
    EXPECT_EQ(platform::HexDigitValue('0'), 0);
    EXPECT_EQ(platform::HexDigitValue('9'), 9);
    EXPECT_EQ(platform::HexDigitValue('a'), 10);
    EXPECT_EQ(platform::HexDigitValue('F'), 15);
    EXPECT_EQ(platform::HexDigitValue('g'), -1);
    EXPECT_EQ(platform::HexDigitValue('/'), -1);
}

}  // namespace
