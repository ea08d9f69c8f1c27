#pragma once
// Hexadecimal digits and "%XY" escapes, for the readers of ids and of escaped request paths.
#include <cstddef>
#include <string_view>

namespace platform {

// 0..15 for '0'..'9', 'a'..'f' and 'A'..'F'; -1 for anything else.
constexpr int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The byte of the escape "%XY" (two hexadecimal digits) at `at` of `text`; -1 when none starts there.
constexpr int EscapedByteAt(std::string_view text, std::size_t at) {
    if (at + 2 >= text.size() || text[at] != '%') {
        return -1;
    }
    const int high = HexDigitValue(text[at + 1]);
    const int low = HexDigitValue(text[at + 2]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

}  // namespace platform
