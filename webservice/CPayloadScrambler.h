#pragma once
// The WebSocket payload form shared with the page: the message as base64 text, the whole combined by
// exclusive or with the 32-character key (byte i with key character i modulo 32). Outgoing payloads
// carry the text's terminating zero, scrambled alike; incoming ones may come with or without it.
// The key only obscures the traffic; it protects nothing.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace HttpServer {

class CPayloadScrambler {
  public:
    explicit CPayloadScrambler(std::string key);

    // XOR with the key, in place; applying it twice gives the original bytes back.
    void Scramble(uint8_t* data, size_t n) const;

    // Message bytes -> frame payload (base64 text, zero, scrambled).
    std::vector<uint8_t> Encode(const uint8_t* data, size_t n) const;
    // The same payload written into out, which has EncodedSize(n) bytes; returns that size.
    size_t EncodeTo(const uint8_t* data, size_t n, uint8_t* out) const;
    static size_t EncodedSize(size_t n);
    // Frame payload -> message bytes. Works on a copy; the input is left as it is.
    std::string Decode(const uint8_t* payload, size_t n) const;

    const std::string& Key() const { return key_; }

  private:
    std::string key_;
};

}  // namespace HttpServer
