// Texts, variants, dispatch arguments and ids at the object-model edge.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/com/Apartment.h"
#include "platform/com/DispParams.h"
#include "platform/com/Guid.h"
#include "platform/com/IDispatch.h"
#include "platform/com/Utf16.h"
#include "platform/com/Variant.h"

namespace platform::com {
namespace {

struct Utf8Case {
    std::string utf8;
    std::u16string utf16;
};

TEST(Utf16Test, ConvertsBothWaysIncludingSurrogatePairs) {
    // The cases cover sequences of one to four bytes. The last, U+1F600, takes four bytes in UTF-8
    // and the pair D83D DE00 in UTF-16.
    const Utf8Case cases[] = {
        {"", u""},
        {"plain", u"plain"},
        {"caf\xC3\xA9", u"caf\u00E9"},
        {"\xE6\x97\xA5\xE6\x9C\xAC", u"\u65E5\u672C"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
    };
    for (const Utf8Case& c : cases) {
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
    }
}

TEST(Utf16Test, MalformedInputBecomesReplacementCharacters) {
    // The literal is split because "b" is a hexadecimal digit and would otherwise be read as part
    // of the escape.
    EXPECT_EQ(Utf8ToUtf16("a\xFF"
                          "b"),
              u"a\uFFFDb");
    EXPECT_EQ(Utf8ToUtf16("\xC3"), u"\uFFFD");                      // cut sequence
    // Neither C0 nor AF can lead a sequence, so each byte is replaced separately. In the next case
    // ED A0 80 decodes to D800, is refused, and the decoder moves on by one byte at a time, which
    // gives three replacements.
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");            // overlong form
    EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // encoded surrogate
    // The closing 0 ends the string when the array is turned into a view, so three units are
    // converted and the lone high surrogate in the middle becomes EF BF BD.
    const char16_t lone[] = {u'x', 0xD800, u'y', 0};
    EXPECT_EQ(Utf16ToUtf8(lone), "x\xEF\xBF\xBDy");
}

// Counts the references the variants take and give back.
class CountingDispatch final : public IDispatch {
  public:
    HRESULT QueryInterface(const Guid&, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return ++count; }
    std::uint32_t Release() override { return --count; }
    HRESULT GetTypeInfoCount(std::uint32_t* n) override {
        *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(std::uint32_t, LocaleId, void**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const Guid&, const std::vector<std::u16string>&, LocaleId, DispId*) override {
        return E_NOTIMPL;
    }
    HRESULT Invoke(DispId, const Guid&, LocaleId, std::uint16_t, DispParams&, Variant*) override {
        return S_OK;
    }
    // Starts at 1 for the test itself. Release never deletes, so the object can live on the stack
    // and its count can be read after the last variant has gone.
    std::atomic<std::uint32_t> count{1};
};

TEST(VariantTest, CopiesHoldTheirOwnReferenceAndClearGivesItBack) {
    CountingDispatch object;
    {
        Variant first = Variant::Dispatch(&object);
        EXPECT_EQ(object.count, 2u);
        Variant copy = first;
        EXPECT_EQ(object.count, 3u);
        // A move hands the reference over, so the count stays at 3. The source is read afterwards
        // on purpose: it must be left as VT_EMPTY.
        Variant moved = std::move(copy);
        EXPECT_EQ(object.count, 3u);
        EXPECT_EQ(copy.Type(), VT_EMPTY);
        EXPECT_EQ(moved.AsDispatch(), &object);
        // Assigning a number releases the object held before, which leaves the test's reference
        // and the one in moved.
        first = Variant::I4(7);
        EXPECT_EQ(object.count, 2u);
    }
    EXPECT_EQ(object.count, 1u);
}

TEST(VariantTest, ValuesKeepTheirTypeAndBits) {
    EXPECT_EQ(Variant::Bool(true).AsBool(), -1);
    EXPECT_EQ(Variant::Bool(false).AsBool(), 0);
    EXPECT_EQ(Variant::I2(-2).AsI2(), -2);
    // With all 32 bits set, a mix-up between signed and unsigned storage would show.
    EXPECT_EQ(Variant::UI4(0xFFFFFFFFu).AsUI4(), 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(Variant::R4(1.5f).AsR4(), 1.5f);
    EXPECT_DOUBLE_EQ(Variant::R8(-0.25).AsR8(), -0.25);
    EXPECT_EQ(Variant::Error(E_OUTOFMEMORY).AsError(), E_OUTOFMEMORY);
    // A null text and an empty text share the type VT_BSTR and must still be told apart.
    EXPECT_TRUE(Variant::NullText().IsNullText());
    EXPECT_FALSE(Variant::Text(u"").IsNullText());
}

TEST(VariantTest, DatesIntegersAndArraysOfValues) {
    EXPECT_EQ(Variant::Int(-3).Type(), VT_INT);
    EXPECT_EQ(Variant::Int(-3).AsI4(), -3);
    EXPECT_EQ(Variant::Date(45000.5).Type(), VT_DATE);
    EXPECT_DOUBLE_EQ(Variant::Date(45000.5).AsDate(), 45000.5);

    // Declared before the variants so that it outlives them; they release it when they are
    // destroyed.
    CountingDispatch object;
    VariantGrid grid;
    grid.rows = 2;
    grid.columns = 2;
    // Only two of the four elements are given; Array adds the other two.
    grid.values = {Variant::Text(u"a"), Variant::Dispatch(&object)};
    Variant array = Variant::Array(std::move(grid));
    EXPECT_EQ(array.Type(), VT_ARRAY | VT_VARIANT);
    ASSERT_NE(array.AsArray(), nullptr);
    EXPECT_EQ(array.AsArray()->values.size(), 4u) << "missing elements are empty values";
    EXPECT_EQ(array.AsArray()->values[3].Type(), VT_EMPTY);
    Variant copy = array;
    EXPECT_EQ(copy.AsArray(), array.AsArray()) << "copies share the array";
    // The two variants share one grid, whose single element holds the only extra reference.
    // Clearing the first variant leaves the grid alive through the second.
    EXPECT_EQ(object.count, 2u);
    array.Clear();
    EXPECT_EQ(array.AsArray(), nullptr);
    copy = Variant::I4(1);
    EXPECT_EQ(object.count, 1u) << "the last copy gone, the elements are released";
    EXPECT_EQ(Variant::I4(1).AsArray(), nullptr);
}

TEST(ApartmentTest, InitialisationCountsPerThread) {
    EXPECT_FALSE(IsOleInitialized());
    EXPECT_EQ(OleInitialize(), S_OK);
    // A repeated call on the same thread answers S_FALSE but still counts, so it takes two
    // OleUninitialize calls to get back to the start.
    EXPECT_EQ(OleInitialize(), S_FALSE);
    OleUninitialize();
    EXPECT_TRUE(IsOleInitialized());
    // Starts as true so that the check fails unless the thread really writes its answer; the join
    // makes reading it here well defined.
    bool other = true;
    std::thread([&] { other = IsOleInitialized(); }).join();
    EXPECT_FALSE(other);
    OleUninitialize();
    EXPECT_FALSE(IsOleInitialized());
}

TEST(DispParamsTest, PositionalArgumentsAreStoredLastFirst) {
    DispParams params = DispParams::Positional({Variant::I4(1), Variant::I4(2), Variant::I4(3)});
    ASSERT_EQ(params.Count(), 3u);
    // Storage is reversed to 3, 2, 1, while Argument counts from the first parameter: index 0
    // finds the last stored element, and an index past the end gives null.
    EXPECT_EQ(params.args[0].AsI4(), 3);
    EXPECT_EQ(params.Argument(0)->AsI4(), 1);
    EXPECT_EQ(params.Argument(2)->AsI4(), 3);
    EXPECT_EQ(params.Argument(3), nullptr);
}

TEST(DispParamsTest, NamedArgumentsAreFoundByParameterId) {
    // f(first, second := "b"): the named argument comes first in storage.
    DispParams params;
    params.args = {Variant::Text(u"b"), Variant::I4(10)};
    // The id pairs with args[0], making "b" parameter 1. The remaining element, 10, is positional
    // and becomes parameter 0.
    params.namedIds = {1};
    EXPECT_EQ(params.Argument(0)->AsI4(), 10);
    EXPECT_EQ(params.Argument(1)->AsText(), u"b");
    EXPECT_EQ(params.Argument(2), nullptr);
}

TEST(GuidTest, FormatsAndParsesTheRegistryForm) {
    const Guid id{0x1A2B3C4D, 0x5E6F, 0x7081, {0x92, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7, 0xF8, 0x09}};
    // The last eight bytes are printed in order, the first two of them as the fourth group.
    EXPECT_EQ(id.ToString(), "{1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F809}");
    EXPECT_EQ(Guid::Parse("{1a2b3c4d-5e6f-7081-92a3-b4c5d6e7f809}"), id);
    // The braces are required, and G is not a hexadecimal digit; lower-case digits are accepted,
    // as the line above shows.
    EXPECT_FALSE(Guid::Parse("1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F809"));
    EXPECT_FALSE(Guid::Parse("{1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F80G}"));
}

}  // namespace
}  // namespace platform::com
