/*
 * Converts bytes to base64 text and back, using one alphabet string and a reverse table derived
 * from it, so the two directions cannot disagree. Decoding first measures the leading run of
 * alphabet characters and then reads only that run, which is why its table lookups need no check
 * for -1. The caller sizes the output buffers; only the string-returning form allocates its own.
 */
#include "webservice/PayloadBase64.h"

#include <array>

namespace HttpServer {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// -1 marks bytes outside the alphabet, so 'A' gives 0, '/' gives 63 and '=' gives -1. The signed
// element type lets one test for >= 0 tell them apart.
constexpr std::array<int8_t, 256> MakeReverseTable() {
    std::array<int8_t, 256> table{};
    for (auto& entry : table) {
        entry = -1;
    }
    for (int i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    }
    return table;
}

constexpr std::array<int8_t, 256> kReverse = MakeReverseTable();

}  // namespace

size_t Base64Encode(const uint8_t* data, size_t n, char* out) {
    size_t written = 0;
    size_t i = 0;
    for (; i + 2 < n; i += 3) {
        const uint32_t triple = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
        out[written++] = kAlphabet[(triple >> 18) & 63];
        out[written++] = kAlphabet[(triple >> 12) & 63];
        out[written++] = kAlphabet[(triple >> 6) & 63];
        out[written++] = kAlphabet[triple & 63];
    }
    const size_t rest = n - i;
    // One or two bytes are left. A single 'M' (0x4D) becomes the values 19 and 16, so the text is
    // "TQ==" and the returned count 5.
    if (rest > 0) {
        uint32_t triple = uint32_t{data[i]} << 16;
        if (rest == 2) {
            triple |= uint32_t{data[i + 1]} << 8;
        }
        out[written++] = kAlphabet[(triple >> 18) & 63];
        out[written++] = kAlphabet[(triple >> 12) & 63];
        out[written++] = rest == 2 ? kAlphabet[(triple >> 6) & 63] : '=';
        out[written++] = '=';
    }
    out[written++] = '\0';
    return written;
}

size_t Base64AlphabetPrefix(const char* text, size_t length) {
    size_t count = 0;
    while (count < length && kReverse[static_cast<unsigned char>(text[count])] >= 0) {
        ++count;
    }
    return count;
}

size_t Base64DecodeTo(std::string_view text, char* out) {
    const size_t valid = Base64AlphabetPrefix(text.data(), text.size());
    const auto value = [&text](size_t at) {
        return static_cast<uint32_t>(kReverse[static_cast<unsigned char>(text[at])]);
    };
    size_t written = 0;
    size_t i = 0;
    // Whole groups of four characters: all four are read before their three bytes are written.
    for (; i + 4 <= valid; i += 4) {
        const uint32_t group = (value(i) << 18) | (value(i + 1) << 12) | (value(i + 2) << 6) | value(i + 3);
        out[written++] = static_cast<char>(group >> 16);
        out[written++] = static_cast<char>((group >> 8) & 0xFF);
        out[written++] = static_cast<char>(group & 0xFF);
    }
    uint32_t bits = 0;
    int bitCount = 0;
    // Two or three characters left give one or two bytes: "TQ" collects 12 bits, the top 8 are 'M'
    // and the low 4 are dropped. A lone character has only 6 bits and writes nothing.
    for (; i < valid; ++i) {
        bits = (bits << 6) | static_cast<uint32_t>(kReverse[static_cast<unsigned char>(text[i])]);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            out[written++] = static_cast<char>((bits >> bitCount) & 0xFF);
        }
    }
    return written;
}

std::string Base64Decode(std::string_view text) {
    std::string decoded(Base64DecodedCapacity(text.size()), '\0');
    decoded.resize(Base64DecodeTo(text, decoded.data()));
    return decoded;
}

}  // namespace HttpServer
