/*
 * Checks the text helpers that build HTTP requests and read their answers, along with splitting,
 * character removal and date conversion. The cases feed literal input and compare the result, so
 * the expected values state the contract, failure values included. The plain and the strict header
 * readers answer bad input differently, and the cases keep them apart. The date case changes the
 * time zone of the whole process.
 */
#include "media/core/utils/StringUtils.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(StringUtilsTest, UrlEncode) {
    EXPECT_EQ(UrlEncode("Az09-_.~"), "Az09-_.~");
    // A space becomes a plus and the slash is escaped, whereas PercentEncodePath below keeps
    // slashes and writes %20.
    EXPECT_EQ(UrlEncode("a b/c"), "a+b%2Fc");
    EXPECT_EQ(UrlEncode("\xe4\xb8\xad"), "%E4%B8%AD");
    EXPECT_EQ(UrlEncode(""), "");
}

TEST(StringUtilsTest, RequestTexts) {
    EXPECT_FALSE(HasControlCharacter("/mnt/sd/a b.dav"));
    EXPECT_TRUE(HasControlCharacter("a.dav\r\nX-Injected: 1"));
    // The explicit length of 3 is needed: built from the literal alone, the string would end at
    // the zero byte and hold just "a".
    EXPECT_TRUE(HasControlCharacter(std::string("a\0b", 3)));
    EXPECT_TRUE(HasControlCharacter("a\x7f"));
    EXPECT_EQ(PercentEncodePath("/mnt/sd/10.00.00-10.10.00[R][0@0][0].dav"),
              "/mnt/sd/10.00.00-10.10.00%5BR%5D%5B0%400%5D%5B0%5D.dav");
    EXPECT_EQ(PercentEncodePath("a b%?&\xe4"), "a%20b%25%3F%26%E4");
    // An escape already in the target stays as it is; PercentEncodePath would turn its percent
    // sign into %25.
    EXPECT_EQ(EncodeRequestTarget("/dir/f.bin?a=1&b=%41"), "/dir/f.bin?a=1&b=%41");
    EXPECT_EQ(EncodeRequestTarget("/a b/\"q\"<>\\^`{|}\xe4"), "/a%20b/%22q%22%3C%3E%5C%5E%60%7B%7C%7D%E4");
}

TEST(StringUtilsTest, EraseChar) {
    std::string text = "a-b--c-";
    EXPECT_TRUE(EraseChar(text, '-'));
    EXPECT_EQ(text, "abc");
}

TEST(StringUtilsTest, SplitString) {
    struct Case {
        std::string text;
        bool result;
        std::vector<std::string> parts;
    };
    // An empty part before or between separators counts, one after the last separator does not:
    // "a," gives one part, ",a" gives two.
    const Case cases[] = {
        {"a,,b", true, {"a", "", "b"}}, {"a,", true, {"a"}}, {",a", true, {"", "a"}},
        {"abc", true, {"abc"}},         {"", false, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> parts;
        EXPECT_EQ(SplitString(parts, c.text, ','), c.result) << c.text;
        EXPECT_EQ(parts, c.parts) << c.text;
    }
    std::vector<std::string> parts{"kept"};
    SplitString(parts, "x;y", ';');
    EXPECT_EQ(parts, (std::vector<std::string>{"kept", "x", "y"}));
}

TEST(StringUtilsTest, HttpHeaderIntegers) {
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 1234\r\nX-Big:9876543210\r\n\r\nbody";
    const int length = static_cast<int>(head.size());
    EXPECT_EQ(GetHttpHeaderInt("Content-Length", head.c_str(), length), 1234);
    EXPECT_EQ(GetHttpHeaderInt("content-length", head.c_str(), length), -1);  // case matters
    EXPECT_EQ(GetHttpHeaderInt("Missing", head.c_str(), length), -1);
    EXPECT_EQ(GetHttpHeaderInt("Content-Length", nullptr, 10), 0);
    EXPECT_EQ(GetHttpHeaderInt("Content-Length", head.c_str(), 0), 0);
    // Without the blank line that ends the headers, even a complete Content-Length line is not
    // read.
    const std::string partial = "HTTP/1.1 200 OK\r\nContent-Length: 1234\r\n";
    EXPECT_EQ(GetHttpHeaderInt("Content-Length", partial.c_str(), static_cast<int>(partial.size())), -1);
    const std::string noColon = "HTTP/1.1 200 OK\r\nContent-Length\r\n\r\n";
    EXPECT_EQ(GetHttpHeaderInt("Content-Length", noColon.c_str(), static_cast<int>(noColon.size())), -1);

    int64_t value = 7;
    EXPECT_TRUE(GetHttpHeaderInt64(value, "X-Big", head.c_str(), length));
    EXPECT_EQ(value, 9876543210LL);
    // Failure overwrites the value with -1 rather than keeping the number from the call before.
    EXPECT_FALSE(GetHttpHeaderInt64(value, "Missing", head.c_str(), length));
    EXPECT_EQ(value, -1);
    EXPECT_TRUE(GetHttpHeaderInt64(value, "X-Big", nullptr, 0));
    EXPECT_EQ(value, 0);

    EXPECT_EQ(GetHttpHeaderLength(head.c_str()), length - 4);
    EXPECT_EQ(GetHttpHeaderLength(partial.c_str()), 0);
}

// The length of a file download: one plain number, past 32 bits too; anything a server could mean
// two ways is no length.
TEST(StringUtilsTest, StrictContentLength) {
    struct Case {
        const char* head;
        int64_t length;
    };
    // 4294967301 is 2^32 + 5, which 32 bits would cut to 5. Repeated equal lengths agree and pass;
    // 5 and 6 conflict and do not. The last row lacks the closing blank line.
    const Case cases[] = {
        {"HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello", 5},
        {"HTTP/1.0 200 OK\r\ncontent-LENGTH:\t 4294967301 \r\n\r\n", 4294967301LL},
        {"HTTP/1.0 200 OK\r\nContent-Length: 3000000000\r\nContent-Length: 3000000000\r\n\r\n", 3000000000LL},
        {"HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", 0},
        {"HTTP/1.0 200 OK\r\nContent-Length: 5abc\r\n\r\n", -1},
        {"HTTP/1.0 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n", -1},
        {"HTTP/1.0 200 OK\r\nContent-Length: -5\r\n\r\n", -1},
        {"HTTP/1.0 200 OK\r\nContent-Length: +5\r\n\r\n", -1},
        {"HTTP/1.0 200 OK\r\nContent-Length: 5 5\r\n\r\n", -1},
        {"HTTP/1.0 200 OK\r\nContent-Length: \r\n\r\n", -1},
        {"HTTP/1.0 200 OK\r\nContent-Length: 9999999999999999999\r\n\r\n", -1},
        {"HTTP/1.0 200 OK\r\nX-Content-Length: 5\r\n\r\n", -1},
        {"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nContent-Length: 5\r\n\r\n", -1},
        {"HTTP/1.0 200 OK\r\nContent-Length: 5\r\n", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetStrictContentLength(c.head, static_cast<int>(std::strlen(c.head))), c.length) << c.head;
    }
    EXPECT_EQ(GetStrictContentLength(nullptr, 10), -1);
}

TEST(StringUtilsTest, DateTimeToTime) {
    // The zone is set for the whole process, and tzset makes the C library take it up; the
    // expected seconds hold for UTC.
    setenv("TZ", "UTC", 1);
    tzset();
    // The fourth field, 99, has no effect on the result: 20801 days and 14:03:07 give 20801 *
    // 86400 + 50587 = 1797256987.
    EXPECT_EQ(DateTimeToTime(DateTimeRecord{2026, 12, 14, 99, 14, 3, 7}), 1797256987);
    EXPECT_EQ(DateTimeToTime(DateTimeRecord{1970, 1, 1, 0, 0, 0, 0}), 0);
    // One hour before the epoch would be -3600; the expected answer is 0.
    EXPECT_EQ(DateTimeToTime(DateTimeRecord{1969, 12, 31, 0, 23, 0, 0}), 0);
}
