/*
 * Holds stateless text helpers: three encoders that differ in which bytes they keep, a splitter,
 * HTTP header readers and a date conversion. The two GetHttpHeaderInt variants share a lenient
 * path, in which findHeaderValue locates the text behind the colon and parseDecimal takes the
 * digits at its front. GetStrictContentLength instead walks the head line by line and refuses what
 * is not a plain number. The header readers need the blank line that ends a head before they
 * report a value from it.
 */
#include "media/core/utils/StringUtils.h"

#include <cctype>
#include <cstring>
#include <ctime>
#include <string_view>

namespace {

// The header block and the text behind "name ... :", or false when either is missing.
bool findHeaderValue(const char* name, const char* buffer, int length, std::string_view& value) {
    const std::string_view text(buffer, static_cast<size_t>(length));
    if (text.find("\r\n\r\n") == std::string_view::npos || name == nullptr || name[0] == '\0') {
        return false;
    }
    const size_t at = text.find(name);
    if (at == std::string_view::npos) {
        return false;
    }
    const size_t colon = text.find(':', at + std::strlen(name));
    if (colon == std::string_view::npos) {
        return false;
    }
    // The view runs to the end of the buffer, not of the line; parseDecimal ends the number at the
    // first character that is not a digit, such as the '\r'.
    value = text.substr(colon + 1);
    return true;
}

// Leading blanks, an optional sign, then digits; stops at the first other character.
int64_t parseDecimal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        // The bound is the largest value that can be multiplied by 10 and still take a 9 without
        // passing INT64_MAX. Beyond it the remaining digits are dropped.
        if (value > (INT64_MAX - 9) / 10) {
            break;  // too many digits: keep what fits
        }
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

}  // namespace

std::string UrlEncode(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            // The high four bits come first: '/' is 0x2F and becomes "%2F".
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

namespace {

void AppendEscaped(std::string& out, unsigned char c) {
    static const char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

// Compares ASCII ranges directly, so the answer does not follow the C locale as std::isalnum does.
bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '~';
}

}  // namespace

bool HasControlCharacter(const std::string& text) {
    // The bytes are read as unsigned; as signed chars, those above 0x7F would be negative and
    // count as below 0x20.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

std::string PercentEncodePath(const std::string& path) {
    std::string out;
    for (unsigned char c : path) {
        // Keeping '/' preserves the folder boundaries: "a b/c" becomes "a%20b/c". A '%' is encoded
        // too, so a path that is already encoded would be encoded twice.
        if (IsUnreserved(c) || c == '/') {
            out += static_cast<char>(c);
        } else {
            AppendEscaped(out, c);
        }
    }
    return out;
}

std::string EncodeRequestTarget(const std::string& target) {
    static constexpr std::string_view kUnsafe = " \"<>\\^`{|}";
    std::string out;
    for (unsigned char c : target) {
        // '%' is not in the set, so "%20" passes unchanged, while the bytes C3 A9 become "%C3%A9".
        if (c >= 0x80 || kUnsafe.find(static_cast<char>(c)) != std::string_view::npos) {
            AppendEscaped(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool EraseChar(std::string& text, char c) {
    std::erase(text, c);
    return true;
}

bool SplitString(std::vector<std::string>& parts, const std::string& text, char delimiter) {
    if (text.empty()) {
        return false;
    }
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(delimiter, start);
        if (at == std::string::npos) {
            // For "a,,b," the last pass starts at 5, the size of the text, so just "a", "" and "b"
            // are appended.
            if (start < text.size()) {
                parts.push_back(text.substr(start));
            }
            return true;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

int GetHttpHeaderInt(const char* name, const char* buffer, int length) {
    if (buffer == nullptr || length <= 0) {
        return 0;
    }
    std::string_view value;
    if (!findHeaderValue(name, buffer, length, value)) {
        return -1;
    }
    return static_cast<int>(parseDecimal(value));
}

bool GetHttpHeaderInt64(int64_t& out, const char* name, const char* buffer, int length) {
    if (buffer == nullptr || length <= 0) {
        out = 0;
        return true;
    }
    // Set before the search, so a failed lookup leaves -1 in out along with the false result.
    out = -1;
    std::string_view value;
    if (!findHeaderValue(name, buffer, length, value)) {
        return false;
    }
    out = parseDecimal(value);
    return true;
}

namespace {

constexpr size_t kMaxLengthDigits = 18;  // every such number fits in 63 bits

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool IsContentLengthName(std::string_view name) {
    constexpr std::string_view kName = "content-length";
    // Equal sizes keep the index below inside kName, and a name with a blank before its colon does
    // not match.
    if (name.size() != kName.size()) {
        return false;
    }
    for (size_t i = 0; i < name.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(name[i])) != kName[i]) {
            return false;
        }
    }
    return true;
}

// A plain decimal number of at most kMaxLengthDigits digits; -1 for any other text.
int64_t PlainDecimal(std::string_view digits) {
    // Checking the digit count first means the sum below cannot overflow. Signs are refused as
    // well: "+5" gives -1.
    if (digits.empty() || digits.size() > kMaxLengthDigits) {
        return -1;
    }
    int64_t value = 0;
    for (const char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

int64_t GetStrictContentLength(const char* buffer, int length) {
    if (buffer == nullptr || length <= 0) {
        return -1;
    }
    const std::string_view text(buffer, static_cast<size_t>(length));
    const size_t headEnd = text.find("\r\n\r\n");
    if (headEnd == std::string_view::npos) {
        return -1;
    }
    // The lines after the status line, each ending in "\r\n".
    const std::string_view head = text.substr(0, headEnd + 2);
    int64_t found = -1;
    // Starts behind the status line. The head keeps the "\r\n" of its last line, so each search
    // for a line end inside the loop succeeds.
    for (size_t start = head.find("\r\n") + 2; start < head.size();) {
        const size_t end = head.find("\r\n", start);
        const std::string_view line = head.substr(start, end - start);
        start = end + 2;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || !IsContentLengthName(line.substr(0, colon))) {
            continue;
        }
        const int64_t value = PlainDecimal(TrimBlanks(line.substr(colon + 1)));
        // found stays -1 until the first matching line, so values are compared from the second one
        // on: 5 and 5 give 5, while 5 and 6 give -1.
        if (value < 0 || (found >= 0 && value != found)) {
            return -1;
        }
        found = value;
    }
    return found;
}

int GetHttpHeaderLength(const char* buffer) {
    if (buffer == nullptr) {
        return 0;
    }
    // No length is passed, so the buffer must be null-terminated. In "A\r\n\r\nx" the match is at
    // offset 1 and the result is 5.
    const char* end = std::strstr(buffer, "\r\n\r\n");
    return end != nullptr ? static_cast<int>(end - buffer) + 4 : 0;
}

int64_t DateTimeToTime(const DateTimeRecord& date) {
    tm local{};
    // tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
    local.tm_year = date.year - 1900;
    local.tm_mon = date.month - 1;
    local.tm_mday = date.day;
    local.tm_hour = date.hour;
    local.tm_min = date.minute;
    local.tm_sec = date.second;
    local.tm_isdst = -1;
    // mktime normalises fields out of range, so January 32 counts as February 1. It reports a time
    // it cannot represent as -1, which also ends as 0 below.
    const time_t seconds = mktime(&local);
    return seconds < 0 ? 0 : static_cast<int64_t>(seconds);
}
