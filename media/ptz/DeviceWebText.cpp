/*
 * Builds and reads small pieces of HTTP text without keeping any state. Titles are percent-encoded
 * for a request path, and other text can be tested for bytes that would break a line. For replies,
 * HeaderLength tells when the header is complete, and ReadContentLength then expects that whole
 * header.
 */
#include "media/ptz/DeviceWebText.h"

#include <openssl/rand.h>

#include <cctype>
#include <climits>

namespace Avcore {
namespace {

bool IsKeptInTitle(unsigned char byte) {
    return std::isalnum(byte) != 0 || byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '|';
}

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr std::string_view kContentLength = "content-length:";

}  // namespace

std::string EncodeTitleText(std::string_view title) {
    std::string encoded;
    encoded.reserve(title.size());
    for (const char c : title) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // The 0x80 test keeps non-ASCII bytes encoded even where the locale's isalnum would accept
        // them: 0xC3 becomes "%C3".
        if (byte < 0x80 && IsKeptInTitle(byte)) {
            encoded += c;
            continue;
        }
        encoded += '%';
        encoded += kHexDigits[byte >> 4];
        encoded += kHexDigits[byte & 0x0F];
    }
    return encoded;
}

bool HasLineBreak(std::string_view text) {
    // The explicit length 3 keeps the zero byte in the set; a plain literal would end before it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

size_t HeaderLength(std::string_view reply) {
    const size_t end = reply.find("\r\n\r\n");
    return end == std::string_view::npos ? 0 : end + 4;
}

std::string LowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

int ReadContentLength(std::string_view header) {
    const std::string lower = LowerCase(header);
    // A header line's name: at the start of a line after the status line.
    size_t at = 0;
    while ((at = lower.find(kContentLength, at)) != std::string::npos) {
        // A match counts only right after a line break, so "X-Content-Length:" is passed over and
        // the search continues behind it.
        if (at >= 2 && lower.compare(at - 2, 2, "\r\n") == 0) {
            break;
        }
        at += kContentLength.size();
    }
    if (at == std::string::npos) {
        return -1;
    }
    size_t position = at + kContentLength.size();
    while (position < lower.size() && (lower[position] == ' ' || lower[position] == '\t')) {
        ++position;
    }
    long long value = 0;
    size_t digits = 0;
    for (; position < lower.size() && std::isdigit(static_cast<unsigned char>(lower[position])) != 0;
         ++position) {
        value = value * 10 + (lower[position] - '0');
        // Checked after each digit, so value cannot grow far enough to overflow long long.
        if (value > INT_MAX) {
            return -1;
        }
        ++digits;
    }
    // The digits must be followed by a carriage return or a space: "12\r" gives 12, while "12a"
    // gives -1.
    const bool lineEnds = position < lower.size() && (lower[position] == '\r' || lower[position] == ' ');
    return digits > 0 && lineEnds ? static_cast<int>(value) : -1;
}

std::string MakeClientNonce() {
    unsigned char bytes[8];
    if (RAND_bytes(bytes, sizeof(bytes)) != 1) {
        return "";
    }
    static constexpr char kLowerHex[] = "0123456789abcdef";
    std::string nonce;
    for (const unsigned char byte : bytes) {
        nonce += kLowerHex[byte >> 4];
        nonce += kLowerHex[byte & 0x0F];
    }
    return nonce;
}

}  // namespace Avcore
