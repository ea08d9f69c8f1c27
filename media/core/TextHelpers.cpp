/*
 * Converts text between UTF-8 and the ANSI code page, names colours and checks bytes against code
 * page 936. The two conversions share one copy routine, which hands the caller memory of its own,
 * so the result does not depend on the local converter. Colours are found by a plain search
 * through a constant table.
 */
#include "media/core/TextHelpers.h"

#include <iconv.h>

#include <cstring>
#include <vector>

#include "media/core/utils/CCodeConverter.h"

namespace Avcore {

namespace {

// The array is two bytes longer than the text and starts as zeros, so "abc" takes 5 bytes and ends
// in two zeros. A null from the converter is passed on as null.
char* DupWithExtraZero(const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    const std::size_t length = std::strlen(text);
    char* copy = new char[length + 2]();
    std::memcpy(copy, text, length);
    return copy;
}

// (255, 69, 0) becomes 0x0045FF, with red lowest.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r | (g << 8) | (b << 16);
}

struct ColourKey {
    uint32_t colour;
    const char* key;
};

// The keys are returned exactly as spelled here, so changing a letter or its case changes what
// callers look up.
constexpr ColourKey kColourKeys[] = {
    {Rgb(0, 0, 0), "com.black"},
    {Rgb(128, 0, 0), "com.Maroon"},
    {Rgb(255, 0, 0), "com.RedColor"},
    {Rgb(255, 69, 0), "com.DarkOrange"},
    {Rgb(128, 128, 0), "com.Olive"},
    {Rgb(255, 215, 0), "com.Gold"},
    {Rgb(0, 255, 0), "com.GreenColor"},
    {Rgb(127, 255, 0), "com.ChartReuse"},
    {Rgb(255, 255, 0), "com.Yellow"},
    {Rgb(34, 139, 34), "com.ForestGreen"},
    {Rgb(165, 42, 42), "com.Brown"},
    {Rgb(85, 107, 47), "com.DarkOliveGreen"},
    {Rgb(173, 255, 47), "com.GreenYellow"},
    {Rgb(255, 99, 71), "com.Tomato"},
    {Rgb(46, 138, 87), "com.SeaGreen"},
    {Rgb(105, 105, 105), "com.DimGray"},
    {Rgb(128, 0, 128), "com.Purple"},
    {Rgb(128, 128, 128), "com.gray"},
    {Rgb(144, 238, 144), "com.ShadowGreen"},
    {Rgb(192, 192, 192), "ivs.ColorSliver"},
    {Rgb(255, 192, 203), "com.Pink"},
    {Rgb(148, 0, 211), "com.DarkViolet"},
    {Rgb(255, 228, 225), "com.MistyRose"},
    {Rgb(245, 245, 245), "com.WhiteSmoke"},
    {Rgb(0, 0, 255), "com.BlueColor"},
    {Rgb(0, 191, 255), "com.DeepSkyBlue"},
    {Rgb(0, 255, 255), "com.Cyan"},
    {Rgb(255, 255, 255), "com.white"},
};

}  // namespace

char* Utf8ToAnsiDup(const char* utf8) {
    if (utf8 == nullptr) {
        return nullptr;
    }
    CCodeConverter converter;
    return DupWithExtraZero(converter.Utf8ToAnsi(utf8));
}

char* AnsiToUtf8Dup(const char* ansi) {
    if (ansi == nullptr) {
        return nullptr;
    }
    CCodeConverter converter;
    return DupWithExtraZero(converter.AnsiToUtf8(ansi));
}

std::string ColorToTranslationKey(uint32_t colour) {
    for (const ColourKey& entry : kColourKeys) {
        if (entry.colour == colour) {
            return entry.key;
        }
    }
    return "Unknown";
}

bool IsValidCodePage936(const char* data, std::size_t length) {
    iconv_t conversion = ::iconv_open("UTF-8", "CP936");
    // False can therefore also mean that the system offers no such conversion.
    if (conversion == reinterpret_cast<iconv_t>(-1)) {
        return false;
    }
    // A character of one or two bytes needs at most three in UTF-8, so the output cannot run out
    // of room; the extra 4 keep the buffer from being empty.
    std::vector<char> out(length * 4 + 4);
    char* in = const_cast<char*>(data);
    std::size_t inLeft = length;
    char* outPointer = out.data();
    std::size_t outLeft = out.size();
    const std::size_t result = ::iconv(conversion, &in, &inLeft, &outPointer, &outLeft);
    ::iconv_close(conversion);
    // A lone first byte of a two-byte character at the end makes iconv fail, so cut text is
    // refused.
    return result != static_cast<std::size_t>(-1) && inLeft == 0;
}

}  // namespace Avcore
