#include "webservice/CPayloadScrambler.h"

#include <utility>

#include "webservice/CServiceConfig.h"
#include "webservice/PayloadBase64.h"

namespace HttpServer {

CPayloadScrambler::CPayloadScrambler(std::string key) : key_(std::move(key)) {
    if (key_.empty()) {
        key_ = CServiceConfig::kDefaultScrambleKey;
    }
}

void CPayloadScrambler::Scramble(uint8_t* data, size_t n) const {
    const size_t keyLength = key_.size();
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
        data[i] ^= static_cast<uint8_t>(key_[k]);
        if (++k == keyLength) {
            k = 0;
        }
    }
}

size_t CPayloadScrambler::EncodedSize(size_t n) {
    return Base64EncodedCapacity(n);
}

size_t CPayloadScrambler::EncodeTo(const uint8_t* data, size_t n, uint8_t* out) const {
    const size_t used = Base64Encode(data, n, reinterpret_cast<char*>(out));
    Scramble(out, used);
    return used;
}

std::vector<uint8_t> CPayloadScrambler::Encode(const uint8_t* data, size_t n) const {
    std::vector<uint8_t> payload(EncodedSize(n), 0);
    payload.resize(EncodeTo(data, n, payload.data()));
    return payload;
}

std::string CPayloadScrambler::Decode(const uint8_t* payload, size_t n) const {
    // One buffer: the text is unscrambled into it and decoded where it lies, since decoding never
    // writes ahead of what it has read.
    std::string text(reinterpret_cast<const char*>(payload), n);
    Scramble(reinterpret_cast<uint8_t*>(text.data()), text.size());
    text.resize(Base64DecodeTo(text, text.data()));
    return text;
}

}  // namespace HttpServer
