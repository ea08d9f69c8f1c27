/*
 * Checks the Base64 encoder's text, its returned count and its length calculation against fixed
 * examples.
 */
#include "infra/base/Base64.h"

#include <gtest/gtest.h>

#include <string>

using General::Utils::base64Encode;
using General::Utils::base64EncodeLen;

TEST(Base64Test, EncodeLengthIncludesTheTerminator) {
    // Each started group of three bytes gives four characters, plus one terminator: 20 bytes are 7
    // groups, so 28 + 1 = 29.
    const int cases[][2] = {{0, 1}, {1, 5}, {2, 5}, {3, 5}, {4, 9}, {20, 29}};
    for (const auto& c : cases) {
        EXPECT_EQ(base64EncodeLen(c[0]), c[1]) << c[0];
    }
}

TEST(Base64Test, EncodeWritesTextAndReturnsCountWithTerminator) {
    struct Case {
        std::string data;
        std::string text;
    };
    // The last case uses bytes above 127, which would give other text if they were sign-extended.
    const Case cases[] = {
        {"abc", "YWJj"}, {"ab", "YWI="}, {"a", "YQ=="}, {"abcd", "YWJjZA=="}, {"\xff\xfe", "//4="}};
    for (const auto& c : cases) {
        char out[32];
        const int written = base64Encode(out, reinterpret_cast<const unsigned char*>(c.data.data()),
                                         static_cast<int>(c.data.size()));
        EXPECT_EQ(written, static_cast<int>(c.text.size()) + 1) << c.text;
        EXPECT_EQ(written, base64EncodeLen(static_cast<int>(c.data.size())));
        EXPECT_STREQ(out, c.text.c_str());
    }
}

TEST(Base64Test, NothingForNoBytes) {
    char out[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(base64Encode(out, reinterpret_cast<const unsigned char*>("abc"), 0), 0);
    // The marker shows that not even a terminator is written for empty input.
    EXPECT_EQ(out[0], '#');
}
