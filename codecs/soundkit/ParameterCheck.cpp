/*
 * Corrects a configuration in place against the lists its codec type allows, and tells the caller
 * by one code what kind of value had to change. An empty list leaves its parameter unchecked, and
 * so does a leading -1 in the bitrate list and those that go through CheckList. The PCM fields
 * come first because the later steps build on the corrected values: the offset on the channels,
 * the bitrate on the frequency. Replacements are reported on standard error as they happen.
 */
#include "codecs/soundkit/ParameterCheck.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "codecs/soundkit/CapabilityRow.h"

namespace Soundkit {

namespace {

using List = std::vector<int32_t>;

// A list holds `capacity` entries; the ones not given are 0 and are accepted too.
bool Accepts(const List& list, size_t capacity, int32_t value) {
    if (std::find(list.begin(), list.end(), value) != list.end()) {
        return true;
    }
    // A list with all its places taken has no implied zero. With capacity 2, a list of one entry
    // accepts 0 and a list of two does not, unless 0 is one of them.
    return value == 0 && list.size() < capacity;
}

// Both ends count. The comparison is unsigned, so -1 becomes 4294967295 and falls above a normal
// upper bound. The list must hold at least two entries.
bool InRange(const List& list, int32_t value) {
    return static_cast<uint32_t>(value) >= static_cast<uint32_t>(list[0]) &&
           static_cast<uint32_t>(value) <= static_cast<uint32_t>(list[1]);
}

void Replace(const char* name, int32_t& field, int32_t value) {
    field = value;
    std::fprintf(stderr, "The %s seted by yourself is not support!!!; So we has setted %s to %d \n", name,
                 name, value);
}

// One of the list's entries, else its first; true when the value was replaced.
bool CheckList(const char* name, const List& list, size_t capacity, int32_t& field) {
    // The order matters: list[0] may be read only once the list is known not to be empty.
    if (list.empty() || list[0] == -1 || Accepts(list, capacity, field)) {
        return false;
    }
    Replace(name, field, list[0]);
    return true;
}

// Looks at no more than the first count entries, or fewer when the list is shorter; a value found
// further on is refused.
bool OneOfFirst(const List& list, size_t count, int32_t value) {
    return std::find(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(std::min(count, list.size())),
                     value) != list.begin() + static_cast<std::ptrdiff_t>(std::min(count, list.size()));
}

bool CheckBitrate(const CapabilityRow& row, AUDIO_CODEC_Config& config) {
    const List& first = row.bitrate;
    const List& second = row.bitrate2;
    if (first.empty() || first[0] == -1) {
        return false;
    }
    int32_t& bitrate = config.bitrate;
    const int32_t frequency = config.frequency;
    switch (config.type) {
        case 28:
        case 29: {
            // The third entry is the replacement, so the list needs three. At 16000 Hz a bitrate
            // of 48000 becomes 32000; at 32000 Hz, 16000 becomes 48000.
            const List& list = frequency == 32000 ? second : first;
            if (OneOfFirst(list, 3, bitrate)) {
                return false;
            }
            Replace("bitrate", bitrate, list[2]);
            return true;
        }
        case 58:
        case 64: {
            // The bitrate must lie in the row's range and also between one and six times the
            // frequency. At 8000 Hz that second limit is 8000 to 48000, and a bitrate of 0 becomes
            // 16000.
            const uint32_t value = static_cast<uint32_t>(bitrate);
            if (InRange(first, bitrate) && value >= static_cast<uint32_t>(frequency) &&
                value <= 6u * static_cast<uint32_t>(frequency)) {
                return false;
            }
            Replace("bitrate", bitrate, 2 * frequency);
            return true;
        }
        case 56:
        case 66:
        case 68:
            if (InRange(first, bitrate)) {
                return false;
            }
            Replace("bitrate", bitrate, 2 * frequency);
            return true;
        case 60:
        case 62: {
            // The two types split differently: 8000 Hz uses the second list for type 60 but the
            // first for type 62.
            const bool low = config.type == 60
                                 ? (frequency == 16000 || frequency == 22050 || frequency == 24000)
                                 : frequency <= 24000;
            const List& list = low ? first : second;
            if (Accepts(list, 14, bitrate)) {
                return false;
            }
            // The fourth entry is the replacement, so both lists need at least four.
            Replace("bitrate", bitrate, list[3]);
            return true;
        }
        default:
            if (Accepts(first, 14, bitrate) || (!second.empty() && Accepts(second, 14, bitrate))) {
                return false;
            }
            Replace("bitrate", bitrate, first[0]);
            return true;
    }
}

}  // namespace

int32_t CheckParameters(AUDIO_CODEC_Config& config) {
    const CapabilityRow& row = CapabilityOf(config.type);
    bool pcmChanged = false;
    bool otherChanged = false;

    // The lower bound shuts out the zero that Accepts would let through for a list that is not
    // full; offset and frequency below do the same.
    if (!row.channels.empty() && !(config.channels >= 1 && Accepts(row.channels, 6, config.channels))) {
        Replace("channels", config.channels, 1);
        pcmChanged = true;
    }
    // Only the first depth is accepted. A change here does not count as a PCM change, so it alone
    // never leads to kCheckResample.
    if (!row.depth.empty() && config.depth != row.depth[0]) {
        Replace("depth", config.depth, row.depth[0]);
        otherChanged = true;
    }
    if (!row.offset.empty() && !(config.offset >= 2 && Accepts(row.offset, 6, config.offset))) {
        // Two bytes for each channel's 16-bit sample, from the channel count already corrected
        // above: 2 for mono, 4 for stereo.
        Replace("offset", config.offset, config.channels * 2);
        pcmChanged = true;
    }
    if (!row.frequency.empty() &&
        !(config.frequency >= 8000 && Accepts(row.frequency, 12, config.frequency))) {
        Replace("frequency", config.frequency, row.frequency[0]);
        pcmChanged = true;
    }
    // The |= runs every check even when an earlier one has replaced something; a || would stop at
    // the first and leave later values uncorrected.
    otherChanged |= CheckBitrate(row, config);
    otherChanged |= CheckList("code_format", row.code_format, 2, config.code_format);
    otherChanged |= CheckList("standard", row.standard, 4, config.standard);
    otherChanged |= CheckList("Module_Enable", row.module_enable, 2, config.Module_Enable);
    otherChanged |= CheckList("profile", row.profile, 8, config.profile);
    otherChanged |= CheckList("block_switch", row.block_switch, 9, config.block_switch);
    otherChanged |= CheckList("block_size", row.block_size, 9, config.block_size);
    otherChanged |= CheckList("frame_size", row.frame_size, 6, config.frame_size);
    otherChanged |= CheckList("mode", row.mode, 4, config.mode);
    otherChanged |= CheckList("max_payload", row.max_payload, 1, config.max_payload);
    otherChanged |= CheckList("complexity", row.complexity, 12, config.complexity);
    if (!row.packet_loss.empty() && !InRange(row.packet_loss, config.packet_loss_perc)) {
        Replace("packet_loss_perc", config.packet_loss_perc, row.packet_loss[0]);
        otherChanged = true;
    }
    otherChanged |= CheckList("package_format", row.package_format, 4, config.package_format);
    otherChanged |= CheckList("bandwidth", row.bandwidth, 6, config.bandwidth);
    otherChanged |= CheckList("bitrate_Mode", row.bitrate_mode, 2, config.bitrate_Mode);
    otherChanged |= CheckList("inbandfec", row.inbandfec, 2, config.inbandfec);
    otherChanged |= CheckList("variable_duration", row.variable_duration, 2, config.variable_duration);
    otherChanged |= CheckList("enc_mode", row.enc_mode, 2, config.enc_mode);
    otherChanged |= CheckList("quality", row.quality, 12, config.quality);
    otherChanged |= CheckList("vad_Mode", row.vad_mode, 2, config.vad_Mode);

    const bool encoder = (config.type & 1) == 0;
    // Resampling outranks the other changes, so an encoder with both gets only -14. A decoder
    // whose channels, offset or frequency alone were replaced gets 0.
    if (encoder && pcmChanged) {
        return kCheckResample;
    }
    return otherChanged ? kCheckFixed : 0;
}

}  // namespace Soundkit
