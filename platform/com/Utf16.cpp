/*
 * Converts text between UTF-8 and UTF-16 one code point at a time, replacing malformed input
 * instead of reporting it. Going to UTF-16, DecodeUtf8 takes the next code point off the text and
 * the caller writes it as one or two units. Going back, surrogate pairs are joined and AppendUtf8
 * writes the bytes. The ANSI functions are built from these two directions, and nothing is kept
 * between calls.
 */
#include "platform/com/Utf16.h"

#include <cstdint>

namespace platform::com {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Length of the sequence a lead byte starts, 0 for a byte that cannot lead.
int SequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    // C0 and C1 are left out because they could only begin overlong forms of ASCII; above F4 the
    // code point would pass U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

// Decodes one code point at `at`, moving past it; a malformed sequence gives the replacement and
// moves one byte.
char32_t DecodeUtf8(std::string_view text, std::size_t& at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    const int length = SequenceLength(lead);
    // Also catches a sequence cut off by the end of the text, so the loop below can read its
    // following bytes without a bounds check.
    if (length == 0 || at + length > text.size()) {
        ++at;
        return kReplacement;
    }
    if (length == 1) {
        ++at;
        return lead;
    }
    // Keeps the payload bits of the lead byte: the mask is 1F for two bytes, 0F for three and 07
    // for four.
    char32_t point = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) {
            ++at;
            return kReplacement;
        }
        point = (point << 6) | (next & 0x3F);
    }
    // Indexed by sequence length. E0 80 80 has a valid shape but decodes to 0, below 0x800, and is
    // refused as overlong.
    const char32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        ++at;
        return kReplacement;
    }
    at += length;
    return point;
}

void AppendUtf8(std::string& out, char32_t point) {
    if (point < 0x80) {
        out += static_cast<char>(point);
        return;
    }
    if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
        return;
    }
    if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
        return;
    }
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const char32_t point = DecodeUtf8(text, at);
        if (point < 0x10000) {
            out += static_cast<char16_t>(point);
            continue;
        }
        // U+1F600 gives the offset F600, split into D800 + 3D = D83D and DC00 + 200 = DE00.
        const char32_t offset = point - 0x10000;
        out += static_cast<char16_t>(0xD800 + (offset >> 10));
        out += static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit < 0xD800 || unit > 0xDFFF) {
            AppendUtf8(out, unit);
            continue;
        }
        const bool high = unit <= 0xDBFF;
        // An unpaired high surrogate uses up only itself, so the unit after it is still converted
        // on its own.
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            AppendUtf8(out,
                       0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
            continue;
        }
        AppendUtf8(out, kReplacement);
    }
    return out;
}

std::string AnsiToUtf8(std::string_view text) {
    return Utf16ToUtf8(Utf8ToUtf16(text));
}

std::string Utf16ToAnsi(std::u16string_view text) {
    return Utf16ToUtf8(text);
}

}  // namespace platform::com
