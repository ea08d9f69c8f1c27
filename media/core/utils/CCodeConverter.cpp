/*
 * Converts text between UTF-8 and the wide form, UTF-16 and code pages. UTF-8 is read through one
 * strict decoder, and code pages go through iconv. Each result is copied into one of three buffers
 * that the converter owns; all results of type char share one, so the next of them ends the
 * previous. The ANSI code page is a setting of the whole process, kept behind a mutex.
 */
#include "media/core/utils/CCodeConverter.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

std::mutex g_codePageMutex;
std::string g_ansiCodePage = "CP936";

// Decodes one sequence strictly; false for an invalid one (then length is the bytes to skip).
bool decodeOne(const unsigned char* p, char32_t& codePoint, int& length) {
    // The lead byte gives the number of continuation bytes, and `minimum` the smallest code point
    // that needs this length. C0 80 decodes to 0, which is below 0x80, so it is refused as
    // overlong.
    const unsigned char lead = p[0];
    if (lead < 0x80) {
        codePoint = lead;
        length = 1;
        return true;
    }
    int count = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        count = 1;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        count = 2;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        count = 3;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        // A stray continuation byte or an impossible lead byte is skipped alone.
        length = 1;
        return false;
    }
    for (int i = 1; i <= count; ++i) {
        // The terminating zero fails this test too, so a cut sequence never reads past the end.
        // The byte that does not fit is not skipped: in E4 BD 41 the length is 2, and the 41 is
        // then read as "A".
        if ((p[i] & 0xC0) != 0x80) {
            length = i;
            return false;
        }
        // E4 B8 AD gives 4, then 0x138, then 0x4E2D.
        value = (value << 6) | (p[i] & 0x3F);
    }
    length = count + 1;
    // The bytes are well formed here but the value is not allowed, so the whole sequence is
    // skipped as one. ED A0 80 yields 0xD800, a surrogate, and becomes one replacement character.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return false;
    }
    codePoint = value;
    return true;
}

std::u32string decodeUtf8(const char* text) {
    std::u32string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        char32_t codePoint = 0;
        int length = 0;
        out.push_back(decodeOne(p, codePoint, length) ? codePoint : kReplacement);
        // The length is at least 1 even for an invalid sequence, so the loop always moves on.
        p += length;
    }
    return out;
}

void appendUtf8(std::string& out, char32_t c) {
    // Wide input can hold values that UTF-8 must not carry, so they are replaced before encoding.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        c = kReplacement;
    }
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Converts between UTF-8 and a code page; a character that cannot be converted becomes "?".
std::string convert(const char* from, const char* to, const char* text) {
    iconv_t cd = iconv_open(to, from);
    // With a code page name that iconv does not know, the text is returned unconverted.
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return text;
    }
    std::string out;
    char* in = const_cast<char*>(text);
    size_t inLeft = std::strlen(text);
    std::vector<char> chunk(256);
    while (inLeft > 0) {
        char* outPtr = chunk.data();
        size_t outLeft = chunk.size();
        // iconv moves `in` and `inLeft` past what it has converted, so the next round resumes
        // there. A full chunk is therefore no error: its content is kept and the loop goes on.
        const size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(chunk.data(), chunk.size() - outLeft);
        if (result != static_cast<size_t>(-1)) {
            continue;
        }
        if (errno == E2BIG) {
            continue;
        }
        // An unconvertible or cut sequence: one "?" for it, then go on behind it.
        out += '?';
        int skip = 1;
        // A valid character that the code page lacks is skipped with all its bytes, so it gives
        // one "?" and not one per byte.
        if (std::strcmp(from, "UTF-8") == 0) {
            char32_t ignored = 0;
            decodeOne(reinterpret_cast<const unsigned char*>(in), ignored, skip);
        } else if (static_cast<unsigned char>(*in) >= 0x80 && inLeft >= 2) {
            skip = 2;  // a double-byte character of the code page
        }
        // A double-byte skip must not pass the end, or the unsigned `inLeft` would wrap round and
        // the loop would run on.
        skip = std::min<int>(skip, static_cast<int>(inLeft));
        in += skip;
        inLeft -= static_cast<size_t>(skip);
    }
    iconv_close(cd);
    return out;
}

template <class Char>
Char* zeroFilledCopy(const std::basic_string<Char>& text) {
    // The empty parentheses zero the array, which supplies the terminator behind the copied text.
    auto* buffer = new Char[text.size() + 1]();
    std::copy(text.begin(), text.end(), buffer);
    return buffer;
}

}  // namespace

CCodeConverter::~CCodeConverter() {
    delete[] m_narrow;
    delete[] m_wide;
    delete[] m_utf16;
}

// The new text is complete before the old buffer is freed, so a caller may pass in a pointer that
// this converter returned earlier.
char* CCodeConverter::takeNarrow(const std::string& text) {
    delete[] m_narrow;
    m_narrow = zeroFilledCopy(text);
    return m_narrow;
}

wchar_t* CCodeConverter::Utf8ToWide(const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    const std::u32string decoded = decodeUtf8(text);
    delete[] m_wide;
    m_wide = zeroFilledCopy(std::wstring(decoded.begin(), decoded.end()));
    return m_wide;
}

char* CCodeConverter::WideToUtf8(const wchar_t* text) {
    if (text == nullptr) {
        return nullptr;
    }
    std::string out;
    for (const wchar_t* p = text; *p != 0; ++p) {
        appendUtf8(out, static_cast<char32_t>(*p));
    }
    return takeNarrow(out);
}

char16_t* CCodeConverter::Utf8ToUtf16(const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    std::u16string out;
    for (char32_t c : decodeUtf8(text)) {
        // Code points above 0xFFFF need two units: 0x1F600 less 0x10000 is 0xF600, which splits
        // into D83D and DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    delete[] m_utf16;
    m_utf16 = zeroFilledCopy(out);
    return m_utf16;
}

char* CCodeConverter::Utf16ToUtf8(const char16_t* text) {
    if (text == nullptr) {
        return nullptr;
    }
    std::string out;
    for (const char16_t* p = text; *p != 0; ++p) {
        char32_t c = *p;
        // Looking at p[1] is within bounds, since a surrogate is not zero and at worst the
        // terminator follows it.
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;  // a lone surrogate
        }
        appendUtf8(out, c);
    }
    return takeNarrow(out);
}

char* CCodeConverter::Utf8ToAnsi(const char* text, int* bytes) {
    if (text == nullptr) {
        return nullptr;
    }
    const std::string out = convert("UTF-8", GetAnsiCodePage().c_str(), text);
    // The count is that of the converted bytes, not of characters or of the UTF-8 input.
    if (bytes != nullptr) {
        *bytes = static_cast<int>(out.size()) + 1;
    }
    return takeNarrow(out);
}

char* CCodeConverter::Utf8ToCodePage(const char* text, const char* charset) {
    if (text == nullptr || charset == nullptr) {
        return nullptr;
    }
    return takeNarrow(convert("UTF-8", charset, text));
}

char* CCodeConverter::AnsiToUtf8(const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    return takeNarrow(convert(GetAnsiCodePage().c_str(), "UTF-8", text));
}

void CCodeConverter::SetAnsiCodePage(const std::string& charset) {
    std::lock_guard lock(g_codePageMutex);
    // An empty name restores the default instead of being stored.
    g_ansiCodePage = charset.empty() ? "CP936" : charset;
}

std::string CCodeConverter::GetAnsiCodePage() {
    // The name is returned as a copy made under the lock, so a later change cannot disturb a
    // conversion that is using it.
    std::lock_guard lock(g_codePageMutex);
    return g_ansiCodePage;
}

bool IsValidUtf8(const char* text) {
    // A null text counts as valid, like an empty one.
    if (text == nullptr) {
        return true;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        char32_t codePoint = 0;
        int length = 0;
        if (!decodeOne(p, codePoint, length)) {
            return false;
        }
        p += length;
    }
    return true;
}
