/*
 * Checks Base64Encode and Base64Decode against fixed pairs and with a round trip of all byte
 * values. The encode helper also verifies the returned count on each call.
 */
#include "media/core/utils/Base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string encode(const std::string& data) {
    // Three bytes make four characters, rounded up to whole groups, plus a terminator: 4 bytes
    // give 6 / 3 * 4 + 1 = 9.
    std::string out((data.size() + 2) / 3 * 4 + 1, '#');
    const int n = Base64Encode(reinterpret_cast<const unsigned char*>(data.data()), out.data(),
                               static_cast<int>(data.size()));
    EXPECT_EQ(n, static_cast<int>(out.size()));
    return out.c_str();
}

}  // namespace

TEST(Base64Test, EncodeAnswersTextLengthPlusOne) {
    EXPECT_EQ(encode("abc"), "YWJj");
    EXPECT_EQ(encode("ab"), "YWI=");
    EXPECT_EQ(encode("a"), "YQ==");
    EXPECT_EQ(encode(""), "");
    // The explicit length keeps the leading zero byte from ending the string.
    EXPECT_EQ(encode(std::string("\0\xff\x10", 3)), "AP8Q");
}

TEST(Base64Test, DecodeStopsAtTheFirstByteOutsideTheAlphabet) {
    struct Case {
        const char* text;
        int bytes;
        std::string decoded;
    };
    const Case cases[] = {
        {"QUJD", 3, "ABC"},    {"QUI=", 2, "AB"},          {"QQ==", 1, "A"}, {"", 0, ""},
        {"QUJDRA", 4, "ABCD"}, {"QUJD\r\nRA==", 3, "ABC"}, {"Q", 0, ""},     {"YWJj*YWJj", 3, "abc"},
    };
    for (const auto& c : cases) {
        unsigned char out[32];
        // The nonzero filling lets the check of out[c.bytes] prove that the decoder writes a zero
        // behind the data.
        std::memset(out, '#', sizeof(out));
        EXPECT_EQ(Base64Decode(c.text, out), c.bytes) << c.text;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), c.bytes), c.decoded) << c.text;
        EXPECT_EQ(out[c.bytes], 0) << c.text;
    }
}

TEST(Base64Test, RoundTripOfEveryByte) {
    std::string data;
    for (int i = 0; i < 256; ++i) {
        data += static_cast<char>(i);
    }
    const std::string text = encode(data);
    // One byte more than the data, for that zero.
    std::string back(256 + 1, '\0');
    EXPECT_EQ(Base64Decode(text.c_str(), reinterpret_cast<unsigned char*>(back.data())), 256);
    EXPECT_EQ(back.substr(0, 256), data);
}
