/*
 * Builds a table of accepted parameter values, indexed by codec type id, and hands out read-only
 * references to its rows. The table is made once, on the first lookup, and lives until the program
 * ends. Ids without an assignment keep a row of empty lists. Order matters inside a list, since
 * the first entry is the one that replaces a refused value. Designated initialisers must follow
 * the order in which CapabilityRow declares its fields.
 */
#include <array>
#include <cstddef>

#include "codecs/soundkit/CapabilityRow.h"

namespace Soundkit {

namespace {

using L = std::vector<int32_t>;

const L kMono = {1};
const L kDepth = {16};
const L kMonoOffset = {2};
// Runs downwards so that 10 comes first and is the replacement; sorting it upwards would make that
// 0.
const L kTenToZero = {10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};

// The array is value-initialised, so a row that is not assigned below has only empty lists. Its
// size, 70, is repeated in CapabilityOf and must change together with it.
std::array<CapabilityRow, 70> MakeTable() {
    std::array<CapabilityRow, 70> t{};
    t[0] = {
        .channels = kMono, .depth = kDepth, .offset = kMonoOffset, .frequency = {8000}, .bitrate = {64000}};
    // A copy, so row 0 must be filled before this line, and a later change to row 0 would not
    // reach row 2.
    t[2] = t[0];
    // profile and block_size have seven entries each, and 4096 appears twice among the block
    // sizes. The replacements are profile 0 and block size 1010.
    t[4] = {.channels = kMono,
            .depth = kDepth,
            .offset = kMonoOffset,
            .frequency = {8000, 16000, 11025, 22050, 44100},
            .profile = {0, 1, 2, 3, 4, 5, 6},
            .block_size = {1010, 320, 4082, 128, 4096, 4072, 4096}};
    // Unlike row 4 this one has no frequency list, so the frequency is left unchecked, and its
    // first block size is 256.
    t[5] = {.channels = kMono,
            .depth = kDepth,
            .offset = kMonoOffset,
            .profile = {0, 1, 2, 3, 4, 5, 6},
            .block_size = {256, 84, 1024, 34, 1027, 1024, 1024}};
    t[6] = {.channels = kMono,
            .depth = kDepth,
            .offset = kMonoOffset,
            .frequency = {8000},
            .bitrate = {16000, 24000, 32000, 40000},
            .code_format = {0, 1},
            .standard = {0, 1}};
    t[7] = t[6];
    t[20] = {
        .channels = kMono, .depth = kDepth, .offset = kMonoOffset, .frequency = {8000}, .bitrate = {16000}};
    t[22] = {.channels = kMono,
             .depth = kDepth,
             .offset = kMonoOffset,
             .frequency = {8000},
             .bitrate = {8000},
             .vad_mode = {0, 1}};
    t[24] = {.channels = kMono,
             .depth = kDepth,
             .offset = kMonoOffset,
             .frequency = {8000},
             .bitrate = {5300, 6300}};
    t[26] = {.channels = kMono,
             .depth = kDepth,
             .offset = kMonoOffset,
             .frequency = {16000},
             .bitrate = {48000, 56000, 64000}};
    // Row 26 without the frequency list; the bitrates are the same.
    t[27] = {.channels = kMono, .depth = kDepth, .offset = kMonoOffset, .bitrate = {48000, 56000, 64000}};
    // The two bitrate lists overlap in 24000 and 32000, but their first entries differ: 16000 for
    // bitrate and 24000 for bitrate2.
    t[28] = {.channels = kMono,
             .depth = kDepth,
             .offset = kMonoOffset,
             .frequency = {16000, 32000},
             .bitrate = {16000, 24000, 32000},
             .bitrate2 = {24000, 32000, 48000},
             .code_format = {0, 1},
             .standard = {0}};
    t[29] = t[28];
    // 96000 stands ahead of the rising values 32000 to 80000 because the first place makes it the
    // replacement. No value appears in both bitrate lists.
    t[30] = {.channels = kMono,
             .depth = kDepth,
             .offset = kMonoOffset,
             .frequency = {48000},
             .bitrate = {96000, 32000, 36000, 40000, 44000, 48000, 52000, 56000, 60000, 64000, 68000, 72000,
                         76000, 80000},
             .bitrate2 = {84000, 88000, 104000, 112000, 120000, 128000},
             .standard = {0, 2}};
    t[31] = {.channels = kMono, .depth = kDepth, .offset = kMonoOffset, .standard = {0, 2}};
    // The bitrates fall from the highest, so a refused one becomes 12200; row 52 does the same
    // with 23850.
    t[50] = {.channels = kMono,
             .depth = kDepth,
             .offset = kMonoOffset,
             .frequency = {8000},
             .bitrate = {12200, 10200, 7950, 7400, 6700, 5900, 5150, 4750},
             .module_enable = {0, 1}};
    t[52] = {.channels = kMono,
             .depth = kDepth,
             .offset = kMonoOffset,
             .frequency = {16000},
             .bitrate = {23850, 23050, 19850, 18250, 15850, 14250, 12650, 8850, 6600},
             .module_enable = {0, 1}};
    t[56] = {.channels = kMono,
             .depth = kDepth,
             .offset = kMonoOffset,
             .frequency = {8000, 16000, 32000},
             .bitrate = {2000, 44000},
             .module_enable = {0, 1},
             .complexity = kTenToZero,
             .bitrate_mode = {0, 1},
             .package_format = {0, 1},
             .quality = kTenToZero,
             .vad_mode = {0, 1}};
    // No depth or offset list, so neither is checked for this type.
    t[57] = {.channels = kMono, .frequency = {8000, 16000, 32000}, .package_format = {0, 1}};
    // Each offset is two bytes, one 16-bit sample, times the channel count in the same place: 6
    // channels go with 12. Frequency 16000 and package format 2 come first as replacements, not in
    // numeric order.
    t[58] = {.channels = {1, 2, 3, 4, 5, 6},
             .depth = kDepth,
             .offset = {2, 4, 6, 8, 10, 12},
             .frequency = {16000, 8000, 11025, 12000, 22050, 24000, 32000, 44100, 48000, 64000},
             .bitrate = {8000, 384000},
             .module_enable = {0, 1},
             .profile = {2, 5, 23, 29, 39},
             .frame_size = {0, 1},
             .bitrate_mode = {0, 1},
             .package_format = {2, 10, 0, 1}};
    t[60] = {.channels = {1, 2},
             .depth = kDepth,
             .offset = {2, 4},
             .frequency = {16000, 22050, 24000, 32000, 44100, 48000},
             .bitrate = {8000, 16000, 24000, 32000, 40000, 48000, 56000, 64000, 80000, 96000, 112000, 128000,
                         144000, 160000},
             .bitrate2 = {32000, 48000, 56000, 64000, 80000, 96000, 112000, 128000, 160000, 192000, 224000,
                          256000, 320000, 384000}};
    // Compared with row 60, bitrate2 also takes 40000 but stops at 320000 instead of 384000.
    t[62] = {.channels = {1, 2},
             .depth = kDepth,
             .offset = {2, 4},
             .frequency = {16000, 24000, 22050, 11025, 12000, 8000, 44100, 48000, 32000},
             .bitrate = {8000, 16000, 24000, 32000, 40000, 48000, 56000, 64000, 80000, 96000, 112000, 128000,
                         144000, 160000},
             .bitrate2 = {32000, 40000, 48000, 56000, 64000, 80000, 96000, 112000, 128000, 160000, 192000,
                          224000, 256000, 320000},
             .standard = {0, 3}};
    // The frequencies rise from 8000, which makes 8000 the replacement here, whereas row 58 uses
    // 16000.
    t[64] = {.channels = {1, 2, 3, 4, 5, 6},
             .depth = kDepth,
             .offset = {2, 4, 6, 8, 10, 12},
             .frequency = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200, 96000},
             .bitrate = {8000, 384000},
             .profile = {0, 1, 3},
             .block_switch = {0, 1, 2}};
    // The complexity list is written out because it also takes -1, which kTenToZero lacks; 10 is
    // still the replacement.
    t[66] = {.channels = {1, 2},
             .depth = kDepth,
             .offset = {2, 4},
             .frequency = {16000, 8000, 32000, 44100, 48000},
             .bitrate = {32000, 500000},
             .complexity = {10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, -1},
             .package_format = {0, 1},
             .enc_mode = {0, 1}};
    // Frame size 200 and frequency 16000 are moved to the front as replacements.
    t[68] = {.channels = {1, 2},
             .depth = kDepth,
             .offset = {2, 4},
             .frequency = {16000, 8000, 12000, 24000, 48000},
             .bitrate = {6000, 510000},
             .module_enable = {0, 1},
             .frame_size = {200, 25, 50, 100, 400, 600},
             .mode = {0, 1, 2},
             .max_payload = {1024},
             .complexity = kTenToZero,
             .packet_loss = {0, 100},
             .bandwidth = {1, 2, 3, 4, 5},
             .bitrate_mode = {0, 1},
             .inbandfec = {0, 1},
             .package_format = {0, 1},
             .variable_duration = {0, 1}};
    t[69] = {.channels = {1, 2}, .frequency = {16000, 8000, 12000, 24000, 48000}, .package_format = {0, 1}};
    return t;
}

}  // namespace

// An id outside 0 to 69, such as -1 or 70, gets the shared empty row, so the caller has a valid
// reference for any id. Both statics are initialised once, even when threads make the first call
// together.
const CapabilityRow& CapabilityOf(int32_t type) {
    static const std::array<CapabilityRow, 70> table = MakeTable();
    static const CapabilityRow none{};
    return type >= 0 && type < 70 ? table[static_cast<size_t>(type)] : none;
}

}  // namespace Soundkit
