/*
 * Reads the codebooks at the front of a Vorbis setup packet bit by bit and stops at the first that
 * fails, building no tables. One SetupReader carries the position through the helpers, so each
 * must consume exactly its own fields or the next codebook would start at the wrong bit. Code
 * lengths are summed as integers in units of 2^-32, which keeps the test for a full code space
 * exact.
 */
#include "codecs/quillsound/SetupHeaderCheck.h"

#include <cstdint>
#include <cstring>

namespace Quill {

namespace {

constexpr long kCodebookSync = 0x564342;
constexpr int kLongestCode = 32;

// The width that holds `value` itself: 7 gives 3, 8 gives 4, and 0 gives 0.
int BitsFor(uint32_t value) {
    int bits = 0;
    for (; value != 0; value >>= 1) {
        ++bits;
    }
    return bits;
}

// The largest v with v to the power `dim` at most `entries`.
uint64_t LookupOneValues(uint64_t entries, uint64_t dim) {
    // For 81 entries and 4 dimensions the answer is 3, as 3^4 is 81 and 4^4 is 256. The product
    // stops growing once past `entries`, so it cannot overflow. `dim` must be at least 1, or the
    // search would not end.
    uint64_t values = 0;
    for (;;) {
        uint64_t power = 1;
        const uint64_t next = values + 1;
        for (uint64_t i = 0; i < dim && power <= entries; ++i) {
            power *= next;
        }
        if (power > entries) {
            return values;
        }
        values = next;
    }
}

class SetupReader {
  public:
    explicit SetupReader(const ogg_packet& packet) : bytes_(packet.bytes) {
        oggpack_readinit(&bits_, packet.packet, static_cast<int>(packet.bytes));
    }

    // -1 past the end of the packet.
    long Read(int bits) { return oggpack_read(&bits_, bits); }
    // The subtraction is unsigned, so callers must give up at a failed read before they skip.
    bool Skip(uint64_t bits) {
        if (bits > static_cast<uint64_t>(bytes_) * 8 - static_cast<uint64_t>(oggpack_bits(&bits_))) {
            return false;
        }
        for (; bits > 0;) {
            const int step = bits > 1u << 20 ? 1 << 20 : static_cast<int>(bits);
            oggpack_adv(&bits_, step);
            bits -= static_cast<uint64_t>(step);
        }
        return true;
    }

  private:
    oggpack_buffer bits_;
    long bytes_;
};

// Adds one code of `length` bits to the sum of 2^(32 - length); false when the length is no code's.
bool AddCode(long length, uint64_t& kraft, long& used) {
    if (length < 1 || length > kLongestCode) {
        return false;
    }
    kraft += uint64_t{1} << (kLongestCode - length);
    ++used;
    return true;
}

bool LengthsAreWhole(SetupReader& reader, long entries, uint64_t& kraft, long& used) {
    const long ordered = reader.Read(1);
    if (ordered < 0) {
        return false;
    }
    if (ordered == 0) {
        const long sparse = reader.Read(1);
        if (sparse < 0) {
            return false;
        }
        for (long e = 0; e < entries; ++e) {
            if (sparse == 1) {
                const long present = reader.Read(1);
                if (present < 0) {
                    return false;
                }
                if (present == 0) {
                    continue;
                }
            }
            const long length = reader.Read(5);
            if (length < 0 || !AddCode(length + 1, kraft, used)) {
                return false;
            }
        }
        return true;
    }
    // Ordered form: each round reads how many entries share the current length, in a field that
    // narrows as entries run out. With 8 left it takes 4 bits; after a count of 2, 6 are left and
    // it takes 3. A count of 0 just moves on to the next length.
    long length = reader.Read(5);
    if (length < 0) {
        return false;
    }
    ++length;
    for (long e = 0; e < entries; ++length) {
        const long count = reader.Read(BitsFor(static_cast<uint32_t>(entries - e)));
        if (count < 0 || count > entries - e) {
            return false;
        }
        for (long i = 0; i < count; ++i) {
            if (!AddCode(length, kraft, used)) {
                return false;
            }
        }
        e += count;
    }
    return true;
}

bool SkipLookup(SetupReader& reader, long entries, long dim) {
    const long type = reader.Read(4);
    if (type == 0) {
        return true;
    }
    if (type != 1 && type != 2) {
        return false;
    }
    if (reader.Read(32) < 0 || reader.Read(32) < 0) {
        return false;  // minimum and delta
    }
    const long valueBits = reader.Read(4);
    if (valueBits < 0 || reader.Read(1) < 0) {
        return false;
    }
    // With 81 entries of 4 dimensions, type 1 stores 3 values and type 2 stores 324.
    const uint64_t values = type == 1
                                ? LookupOneValues(static_cast<uint64_t>(entries), static_cast<uint64_t>(dim))
                                : static_cast<uint64_t>(entries) * static_cast<uint64_t>(dim);
    return reader.Skip(values * static_cast<uint64_t>(valueBits + 1));
}

bool CodebookIsSound(SetupReader& reader) {
    const long sync = reader.Read(24);
    const long dim = reader.Read(16);
    const long entries = reader.Read(24);
    if (sync != kCodebookSync || dim < 1 || entries < 0) {
        return false;
    }
    // Lengths 1, 2, 2 sum to 2^31 + 2^30 + 2^30 = 2^32 and pass; a codebook with no used entry
    // stays at 0 and fails.
    uint64_t kraft = 0;
    long used = 0;
    if (!LengthsAreWhole(reader, entries, kraft, used)) {
        return false;
    }
    // A whole prefix code fills the code space exactly; a single entry takes no bits at all.
    if (used != 1 && kraft != uint64_t{1} << kLongestCode) {
        return false;
    }
    return SkipLookup(reader, entries, dim);
}

}  // namespace

bool SetupCodebooksAreSound(const ogg_packet& packet) {
    if (packet.bytes < 7 || packet.packet[0] != 5 || std::memcmp(packet.packet + 1, "vorbis", 6) != 0) {
        return true;
    }
    SetupReader reader(packet);
    reader.Skip(7 * 8);
    const long books = reader.Read(8);
    if (books < 0) {
        return false;
    }
    // The field stores the number of codebooks less one, so 0 still means one to check.
    for (long book = 0; book <= books; ++book) {
        if (!CodebookIsSound(reader)) {
            return false;
        }
    }
    return true;
}

}  // namespace Quill
