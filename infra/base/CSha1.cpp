/*
 * Computes SHA-1 over data that arrives in pieces of any size. Bytes collect in a 64-byte buffer,
 * and each time it fills, transform folds it into the five running words. The first call of final
 * pads the message and turns the words into the digest. From then on the state is marked finished,
 * so the next update with data resets it and starts a new hash.
 */
#include "infra/base/CSha1.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "infra/base/PrintLog.h"

namespace General::Utils {

struct CSha1::State {
    uint64_t bitCount;
    uint32_t words[5];
    // Bytes waiting in buffer. It is 0 to 63 whenever addBytes returns, because a full block is
    // transformed at once.
    unsigned used;
    unsigned char buffer[64];
    unsigned char digest[20];
    bool finished;

    State() { reset(); }

    void reset() {
        bitCount = 0;
        words[0] = 0x67452301u;
        words[1] = 0xEFCDAB89u;
        words[2] = 0x98BADCFEu;
        words[3] = 0x10325476u;
        words[4] = 0xC3D2E1F0u;
        used = 0;
        std::memset(buffer, 0, sizeof(buffer));
        std::memset(digest, 0, sizeof(digest));
        finished = false;
    }
};

namespace {

uint32_t rotateLeft(uint32_t value, int bits) {
    // bits must be 1 to 31: with 0 the right shift would be by 32, which is undefined for a 32-bit
    // value.
    return (value << bits) | (value >> (32 - bits));
}

void transform(uint32_t words[5], const unsigned char block[64]) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
        // Words are read high byte first on every platform: bytes 61 62 63 80 (hex) become
        // 0x61626380.
        w[i] = (static_cast<uint32_t>(block[i * 4]) << 24) | (static_cast<uint32_t>(block[i * 4 + 1]) << 16) |
               (static_cast<uint32_t>(block[i * 4 + 2]) << 8) | static_cast<uint32_t>(block[i * 4 + 3]);
    }
    for (int i = 16; i < 80; ++i) {
        w[i] = rotateLeft(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    }
    uint32_t a = words[0];
    uint32_t b = words[1];
    uint32_t c = words[2];
    uint32_t d = words[3];
    uint32_t e = words[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f = 0;
        uint32_t k = 0;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        const uint32_t next = rotateLeft(a, 5) + f + e + k + w[i];
        // The values move up from e to a in this order, so that each is read before it is
        // overwritten.
        e = d;
        d = c;
        c = rotateLeft(b, 30);
        b = a;
        a = next;
    }
    words[0] += a;
    words[1] += b;
    words[2] += c;
    words[3] += d;
    words[4] += e;
}

void addBytes(CSha1::State& s, const unsigned char* data, size_t length) {
    s.bitCount += static_cast<uint64_t>(length) * 8;
    while (length > 0) {
        const size_t take = std::min<size_t>(length, 64 - s.used);
        std::memcpy(s.buffer + s.used, data, take);
        s.used += static_cast<unsigned>(take);
        data += take;
        length -= take;
        if (s.used == 64) {
            transform(s.words, s.buffer);
            s.used = 0;
        }
    }
}

void finish(CSha1::State& s) {
    // Taken before the padding, because the addBytes calls below raise bitCount too.
    const uint64_t bits = s.bitCount;
    static const unsigned char kPadding[64] = {0x80};
    // Pads until 8 bytes are left in a block for the length. With 3 bytes used, 53 are added to
    // reach 56; with 60 used, 56 is already passed, so 60 are added, which completes this block
    // and fills the next one to 56.
    const unsigned padLength = s.used < 56 ? 56 - s.used : 120 - s.used;
    addBytes(s, kPadding, padLength);
    unsigned char length[8];
    for (int i = 0; i < 8; ++i) {
        // High byte first: a 3-byte message has 24 bits, stored as seven zero bytes and then 0x18.
        length[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    }
    addBytes(s, length, 8);
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 4; ++j) {
            s.digest[i * 4 + j] = static_cast<unsigned char>(s.words[i] >> (24 - 8 * j));
        }
    }
    s.finished = true;
}

}  // namespace

CSha1::CSha1() : m_state(std::make_unique<State>()) {}

CSha1::~CSha1() = default;

void CSha1::update(const char* data, int length) {
    if (data == nullptr || length <= 0) {
        return;
    }
    if (m_state->finished) {
        m_state->reset();
    }
    addBytes(*m_state, reinterpret_cast<const unsigned char*>(data), static_cast<size_t>(length));
}

void CSha1::final(unsigned char* out, unsigned length) {
    if (out == nullptr) {
        General::Infra::printLog(General::Infra::kLogLevelError, "Unknown", "Sha1cpp",
                                 "General::Utils::CSha1::final", __LINE__, "Unknown", "hash is NULL!\n");
        return;
    }
    // Refused before the hash is finished, so a caller can still add data or retry with a larger
    // buffer.
    if (length < kDigestLength) {
        General::Infra::printLog(General::Infra::kLogLevelError, "Unknown", "Sha1cpp",
                                 "General::Utils::CSha1::final", __LINE__, "Unknown", "len:%u is invalid!\n",
                                 length);
        return;
    }
    // A repeated call skips the padding and copies the same digest again.
    if (!m_state->finished) {
        finish(*m_state);
    }
    std::memcpy(out, m_state->digest, kDigestLength);
}

}  // namespace General::Utils
