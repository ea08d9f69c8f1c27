/*
 * Exercises CCodeConverter between UTF-8, wide, UTF-16 and code-page text, and IsValidUtf8 on
 * malformed input. The conversions return pointers, so each test keeps its converter alive while
 * it reads them.
 */
#include "media/core/utils/CCodeConverter.h"

#include <gtest/gtest.h>

#include <string>

TEST(CCodeConverterTest, Utf8AndWideRoundTrip) {
    CCodeConverter converter;
    const char* text = "a\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80";  // a, e-acute, a CJK character, an emoji
    const wchar_t* wide = converter.Utf8ToWide(text);
    ASSERT_NE(wide, nullptr);
    // The emoji is expected as one element, which needs a 32-bit wchar_t.
    EXPECT_EQ(std::wstring(wide), (std::wstring{L'a', 0xE9, 0x4E2D, 0x1F600}));
    EXPECT_STREQ(converter.WideToUtf8(wide), text);
    EXPECT_EQ(converter.Utf8ToWide(nullptr), nullptr);
}

TEST(CCodeConverterTest, Utf16UsesSurrogatePairs) {
    CCodeConverter converter;
    const char* text = "x\xf0\x9f\x98\x80";
    const char16_t* utf16 = converter.Utf8ToUtf16(text);
    // 0x1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give 0xD83D and its lower ten,
    // 0x200, give 0xDE00.
    EXPECT_EQ(std::u16string(utf16), (std::u16string{u'x', 0xD83D, 0xDE00}));
    EXPECT_STREQ(converter.Utf16ToUtf8(utf16), text);
    // A high surrogate without its partner should become U+FFFD, bytes EF BF BD. The expected
    // literal is split because 'b' would otherwise extend the hex escape.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    EXPECT_STREQ(converter.Utf16ToUtf8(lone),
                 "a\xef\xbf\xbd"
                 "b");
}

TEST(CCodeConverterTest, AnsiCodePageRoundTrip) {
    CCodeConverter converter;
    // The CJK character U+4E2D is D6 D0 in the Chinese code page.
    int bytes = 0;
    const char* ansi = converter.Utf8ToAnsi("A\xe4\xb8\xad", &bytes);
    EXPECT_STREQ(ansi, "A\xd6\xd0");
    // Counts 'A', the two bytes D6 D0 and the terminator.
    EXPECT_EQ(bytes, 4);
    EXPECT_STREQ(converter.AnsiToUtf8("A\xd6\xd0"), "A\xe4\xb8\xad");
    EXPECT_STREQ(converter.AnsiToUtf8("\xa1\xe6"), "\xe2\x84\x83");  // degree Celsius sign
}

TEST(CCodeConverterTest, NamedCodePageWhateverTheAnsiOneIs) {
    // Selects a page other than CP936, so the next conversion must follow its own argument.
    CCodeConverter::SetAnsiCodePage("CP1252");
    CCodeConverter converter;
    EXPECT_STREQ(converter.Utf8ToCodePage("A\xe4\xb8\xad", "CP936"), "A\xd6\xd0");
    EXPECT_STREQ(converter.Utf8ToCodePage(nullptr, "CP936"), nullptr);
    CCodeConverter::SetAnsiCodePage("");
}

TEST(CCodeConverterTest, UnconvertibleCharactersBecomeQuestionMarks) {
    CCodeConverter converter;
    EXPECT_STREQ(converter.Utf8ToAnsi("a\xf0\x9f\x98\x80"
                                      "b"),
                 "a?b");
    EXPECT_STREQ(converter.Utf8ToAnsi("a\xff"
                                      "b"),
                 "a?b");
}

TEST(CCodeConverterTest, EachKindKeepsItsOwnBuffer) {
    CCodeConverter converter;
    // Both pointers are taken before either is read, so one shared buffer would show up here.
    const wchar_t* wide = converter.Utf8ToWide("wide");
    const char* narrow = converter.Utf8ToAnsi("narrow");
    EXPECT_EQ(std::wstring(wide), L"wide");
    EXPECT_STREQ(narrow, "narrow");
}

// C0 AF would decode to 0x2F, which fits in one byte, and F4 90 80 80 to 0x110000, one past the
// limit.
TEST(IsValidUtf8Test, StrictDecoder) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"\xe4\xb8\xad\xf0\x9f\x98\x80", true},
        {"\xc0\xaf", false},          // overlong
        {"\xed\xa0\x80", false},      // surrogate
        {"\xf4\x90\x80\x80", false},  // above U+10FFFF
        {"\xe4\xb8", false},          // cut
        {"\x80", false},              // stray continuation
        {"\xd6\xd0", false},          // the Chinese code page, not UTF-8
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
    }
}
