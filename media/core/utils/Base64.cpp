/*
 * Turns bytes into base64 text and back, writing into buffers that the caller has sized. Encoding
 * packs three bytes into 24 bits and cuts them into four 6-bit digits; decoding collects digits in
 * a bit store and takes a byte out whenever eight bits are there.
 */
#include "media/core/utils/Base64.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int valueOf(unsigned char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

}  // namespace

int Base64Encode(const unsigned char* data, char* out, int n) {
    if (out == nullptr) {
        return 0;
    }
    int o = 0;
    int i = 0;
    // Null data skips both this loop and the tail, so the result is an empty text and the return
    // value 1.
    for (; data != nullptr && i + 2 < n; i += 3) {
        const unsigned v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = kAlphabet[(v >> 6) & 63];
        out[o++] = kAlphabet[v & 63];
    }
    if (data != nullptr && i < n) {
        const bool two = i + 1 < n;
        // One or two bytes are left and the missing ones count as zero. The single byte 0x4D gives
        // the digits 19 and 16, so "TQ==".
        const unsigned v = (data[i] << 16) | (two ? data[i + 1] << 8 : 0);
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = two ? kAlphabet[(v >> 6) & 63] : '=';
        out[o++] = '=';
    }
    out[o] = '\0';
    return o + 1;
}

int Base64Decode(const char* text, unsigned char* out) {
    if (text == nullptr || out == nullptr) {
        return 0;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    int written = 0;
    unsigned bits = 0;
    int bitCount = 0;
    for (int value = valueOf(*p); value >= 0; value = valueOf(*++p)) {
        bits = (bits << 6) | static_cast<unsigned>(value);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            out[written++] = static_cast<unsigned char>(bits >> bitCount);
            // Only the bits not yet written are kept, so the store never holds more than 12. For
            // "TQ==" twelve bits come in, 0x4D goes out, and the last four are dropped at "=".
            bits &= (1u << bitCount) - 1;
        }
    }
    out[written] = '\0';
    return written;
}
