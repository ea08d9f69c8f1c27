/*
 * Converts ids to and from their 38-character braced text, in which each digit and dash has a
 * fixed position, so Parse reads what ToString writes back to an equal id.
 */
#include "platform/com/Guid.h"

#include <cstdio>

#include "platform/HexDigit.h"

namespace platform::com {

namespace {

// Reads `digits` hexadecimal digits at `at`; false when one is not a digit.
bool ReadHex(std::string_view text, std::size_t at, int digits, std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < digits; ++i) {
        int digit = HexDigitValue(text[at + i]);
        if (digit < 0) {
            return false;
        }
        // Each digit enters as the low four bits: "1F" gives 1, then 1 * 16 + 15 = 31.
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return true;
}

}  // namespace

std::string Guid::ToString() const {
    // Room for 38 characters and the terminating null.
    char text[39];
    std::snprintf(text, sizeof(text), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", data1, data2,
                  data3, data4[0], data4[1], data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
    return text;
}

std::optional<Guid> Guid::Parse(std::string_view text) {
    // The length is tested first: the fixed indexes here and in ReadHex, which checks no bounds
    // itself, are valid only for 38 characters.
    if (text.size() != 38 || text.front() != '{' || text.back() != '}' || text[9] != '-' || text[14] != '-' ||
        text[19] != '-' || text[24] != '-') {
        return std::nullopt;
    }
    Guid guid;
    std::uint32_t value = 0;
    if (!ReadHex(text, 1, 8, guid.data1)) {
        return std::nullopt;
    }
    if (!ReadHex(text, 10, 4, value)) {
        return std::nullopt;
    }
    guid.data2 = static_cast<std::uint16_t>(value);
    if (!ReadHex(text, 15, 4, value)) {
        return std::nullopt;
    }
    guid.data3 = static_cast<std::uint16_t>(value);
    // Two digits per byte; the step from 22 to 25 skips the dash at 24.
    const std::size_t starts[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(text, starts[i], 2, value)) {
            return std::nullopt;
        }
        guid.data4[i] = static_cast<std::uint8_t>(value);
    }
    return guid;
}

}  // namespace platform::com
