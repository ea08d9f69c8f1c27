#pragma once
// The base64 of the WebSocket payloads: standard alphabet with "=" padding. Decoding stops at the
// first byte outside the alphabet ("=", the terminating zero, a line end), so anything after it is
// ignored, as the page client expects.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace HttpServer {

// Size of the buffer Base64Encode needs for n input bytes: the text and its terminating zero.
constexpr size_t Base64EncodedCapacity(size_t n) {
    return (n + 2) / 3 * 4 + 1;
}

// Encodes n bytes into out (Base64EncodedCapacity(n) bytes) and terminates the text with a zero.
// Returns the text length plus one (the zero counts).
size_t Base64Encode(const uint8_t* data, size_t n, char* out);

// Number of leading alphabet characters of a text of the given length.
size_t Base64AlphabetPrefix(const char* text, size_t length);

// Size of the buffer Base64DecodeTo needs for a text of the given length.
constexpr size_t Base64DecodedCapacity(size_t length) {
    return length / 4 * 3 + 3;
}

// Decodes the leading alphabet characters into out (Base64DecodedCapacity(text.size()) bytes);
// returns the number of bytes written, which may be any byte. Out may be the text itself: byte k of
// the result is written only after the characters it comes from were read.
size_t Base64DecodeTo(std::string_view text, char* out);

// Decodes the leading alphabet characters; the result may contain any byte.
std::string Base64Decode(std::string_view text);

}  // namespace HttpServer
