// How page numbers become method arguments: a number beyond the argument's type is held at the
// type's end, whether the page wrote it as an integer or as a real.
#include "framework/ParamTraits.h"

#include <gtest/gtest.h>

#include <climits>

#include "framework/JsonText.h"

namespace {

// Uses EXPECT because ASSERT cannot stand in a function that returns a value; a text that fails to
// parse is reported and the test goes on.
Json::Value Parsed(const char* text) {
    Json::Value value;
    EXPECT_TRUE(Foundation::ParseJson(text, value)) << text;
    return value;
}

TEST(ParamTraitsTest, AnIntArgumentIsHeldInsideItsRange) {
    struct Case {
        const char* json;
        int expected;
    };
    // 2147483648 is the first integer past INT_MAX, 3e9 is the same kind of overflow written as a
    // real, and 1e20 is too large even for 64 bits. 18446744073709551615 fits an unsigned 64-bit
    // integer alone. -7.9 is cut towards zero and gives -7, not -8.
    const Case cases[] = {
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"3000000000", INT_MAX},
        {"3e9", INT_MAX},
        {"3000000000.0", INT_MAX},
        {"-3e9", INT_MIN},
        {"-3000000000", INT_MIN},
        {"1e20", INT_MAX},
        {"-1e20", INT_MIN},
        {"18446744073709551615", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-7.9", -7},
        {"12", 12},
    };
    for (const Case& each : cases) {
        const Json::Value value = Parsed(each.json);
        // A value out of range must be accepted and then held at the limit, not refused.
        ASSERT_TRUE(Foundation::Detail::ParamTraits<int>::Accepts(value)) << each.json;
        EXPECT_EQ(Foundation::Detail::ParamTraits<int>::Read(value), each.expected) << each.json;
    }
}

TEST(ParamTraitsTest, AnUnsignedArgumentTakesNoNegativeValue) {
    struct Case {
        const char* json;
        unsigned int expected;
    };
    // Negative numbers become 0 and do not wrap round, so -1 must not turn into 4294967295.
    // 4294967296 is the first value past the upper end.
    const Case cases[] = {
        {"-1", 0u},
        {"-1.5", 0u},
        {"-3e9", 0u},
        {"4294967295", UINT_MAX},
        {"4294967296", UINT_MAX},
        {"1e20", UINT_MAX},
        {"18446744073709551615", UINT_MAX},
        {"7", 7u},
    };
    for (const Case& each : cases) {
        const Json::Value value = Parsed(each.json);
        EXPECT_EQ(Foundation::Detail::ParamTraits<unsigned int>::Read(value), each.expected) << each.json;
    }
}

TEST(ParamTraitsTest, ALongLongArgumentKeepsEverySigned64BitValue) {
    EXPECT_EQ(Foundation::Detail::ParamTraits<long long>::Read(Parsed("-9223372036854775808")), LLONG_MIN);
    // This is the largest unsigned 64-bit value, about twice LLONG_MAX, so it is held at LLONG_MAX
    // and does not turn into -1.
    EXPECT_EQ(Foundation::Detail::ParamTraits<long long>::Read(Parsed("18446744073709551615")), LLONG_MAX);
    EXPECT_EQ(Foundation::Detail::ParamTraits<long long>::Read(Parsed("3000000000")), 3000000000LL);
}

}  // namespace
