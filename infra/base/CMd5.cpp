#include "infra/base/CMd5.h"

#include <cstdint>
#include <cstring>

#include "infra/base/PrintLog.h"

namespace General::Utils {

struct CMd5::State {
    uint32_t words[4];
    uint64_t bitCount;
    unsigned char buffer[64];
    unsigned char digest[16];
    bool finished;

    State() { reset(); }

    void reset() {
        words[0] = 0x67452301u;
        words[1] = 0xefcdab89u;
        words[2] = 0x98badcfeu;
        words[3] = 0x10325476u;
        bitCount = 0;
        std::memset(buffer, 0, sizeof(buffer));
        std::memset(digest, 0, sizeof(digest));
        finished = false;
    }
};

namespace {

constexpr uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
constexpr int kShifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                             5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                             4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                             6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

uint32_t rotateLeft(uint32_t value, int bits) {
    return (value << bits) | (value >> (32 - bits));
}

void transform(uint32_t words[4], const unsigned char block[64]) {
    uint32_t m[16];
    for (int i = 0; i < 16; ++i) {
        m[i] = static_cast<uint32_t>(block[i * 4]) | (static_cast<uint32_t>(block[i * 4 + 1]) << 8) |
               (static_cast<uint32_t>(block[i * 4 + 2]) << 16) |
               (static_cast<uint32_t>(block[i * 4 + 3]) << 24);
    }
    uint32_t a = words[0];
    uint32_t b = words[1];
    uint32_t c = words[2];
    uint32_t d = words[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f = 0;
        int g = 0;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const uint32_t next = d;
        d = c;
        c = b;
        b = b + rotateLeft(a + f + kSines[i] + m[g], kShifts[i]);
        a = next;
    }
    words[0] += a;
    words[1] += b;
    words[2] += c;
    words[3] += d;
}

void addBytes(CMd5::State& s, const unsigned char* data, size_t length) {
    size_t used = static_cast<size_t>((s.bitCount / 8) % 64);
    s.bitCount += static_cast<uint64_t>(length) * 8;
    while (length > 0) {
        const size_t take = std::min(length, 64 - used);
        std::memcpy(s.buffer + used, data, take);
        used += take;
        data += take;
        length -= take;
        if (used == 64) {
            transform(s.words, s.buffer);
            used = 0;
        }
    }
}

void finish(CMd5::State& s) {
    const uint64_t bits = s.bitCount;
    static const unsigned char kPadding[64] = {0x80};
    const size_t used = static_cast<size_t>((bits / 8) % 64);
    const size_t padLength = used < 56 ? 56 - used : 120 - used;
    addBytes(s, kPadding, padLength);
    unsigned char length[8];
    for (int i = 0; i < 8; ++i) {
        length[i] = static_cast<unsigned char>(bits >> (8 * i));
    }
    addBytes(s, length, 8);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            s.digest[i * 4 + j] = static_cast<unsigned char>(s.words[i] >> (8 * j));
        }
    }
    s.finished = true;
}

}  // namespace

CMd5::CMd5() : m_state(std::make_unique<State>()) {}

CMd5::~CMd5() = default;

void CMd5::update(const char* data, int length) {
    if (data == nullptr || length <= 0) {
        return;
    }
    if (m_state->finished) {
        m_state->reset();
    }
    addBytes(*m_state, reinterpret_cast<const unsigned char*>(data), static_cast<size_t>(length));
}

void CMd5::hex(char* out) {
    if (out == nullptr) {
        General::Infra::printLog(General::Infra::kLogLevelError, "Unknown", "Md5",
                                 "General::Utils::CMd5::hex", __LINE__, "Unknown", "hash is NULL\n");
        return;
    }
    if (!m_state->finished) {
        finish(*m_state);
    }
    static const char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        out[i * 2] = kDigits[m_state->digest[i] >> 4];
        out[i * 2 + 1] = kDigits[m_state->digest[i] & 0x0f];
    }
}

}  // namespace General::Utils
