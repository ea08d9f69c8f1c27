/*
 * Encodes by lookup: PositiveALaw fills a table of 2048 codes at compile time, and G711AEncode
 * folds each sample to a magnitude, looks up its code and adjusts the sign bit.
 */
#include "media/core/G711AEncode.h"

#include <array>
#include <cstdint>

namespace Avcore {

namespace {

// The A-law code (even bits inverted, sign bit set) of a positive 16-bit linear value.
constexpr unsigned char PositiveALaw(int linear) {
    constexpr int kSegmentEnds[8] = {0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};
    const int value = linear >> 3;
    int segment = 0;
    while (segment < 8 && value > kSegmentEnds[segment]) {
        ++segment;
    }
    if (segment >= 8) {
        return static_cast<unsigned char>(0x7F ^ 0xD5);
    }
    int code = segment << 4;
    // Segments 0 and 1 share one step size, hence the fixed shift. Linear 992 gives value 124,
    // segment 2, code 0x2F and, after the XOR, 0xFA.
    code |= segment < 2 ? (value >> 1) & 0x0F : (value >> segment) & 0x0F;
    return static_cast<unsigned char>(code ^ 0xD5);
}

constexpr std::array<unsigned char, 2048> BuildTable() {
    std::array<unsigned char, 2048> table{};
    for (int k = 0; k < 2048; ++k) {
        table[static_cast<std::size_t>(k)] = PositiveALaw(16 * k);
    }
    return table;
}

constexpr std::array<unsigned char, 2048> kALaw = BuildTable();
static_assert(kALaw[0] == 0xD5 && kALaw[2047] == 0xAA);

}  // namespace

int G711AEncode(int byteCount, int* outLength, const short* samples, unsigned char* out) {
    // A trailing odd byte is dropped: 5 bytes make 2 samples.
    const int count = byteCount > 0 ? byteCount / 2 : 0;
    if (outLength != nullptr) {
        *outLength = count;
    }
    if (samples == nullptr || out == nullptr) {
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        const int sample = samples[i];
        // A negative sample's magnitude is its ones' complement (-sample - 1), as G.711 has it.
        const int magnitude = sample < 0 ? ~sample : sample;
        // The complement keeps -32768 at 32767, so the index never exceeds 2047.
        const unsigned char code = kALaw[static_cast<std::size_t>(magnitude >> 4)];
        out[i] = static_cast<unsigned char>(sample >= 0 ? (code & 0xFF) : (code & 0x7F));
    }
    return 1;
}

}  // namespace Avcore
