#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "codecs/soundkit/Accumulator.h"
#include "codecs/soundkit/CodecListing.h"
#include "interfaces/types/AudioRecords.h"
#include "platform/DynamicLibrary.h"

namespace Soundkit {

// What an adaptor keeps for one configured handle: the loaded codec library and its bound entry
// points, the library's own handle, the buffers and the sizes of the codec's frames.
struct CodecInstance {
    const CodecListing* listing = nullptr;
    platform::DynamicLibrary library;
    std::string path;
    char lib_name[64] = {};
    std::array<void*, kRoleCount> entry{};
    void* codec = nullptr;
    int32_t configured = 0;
    int32_t frame_in = 0;
    int32_t frame_out = 0;
    std::vector<uint8_t> frame_buf;
    Accumulator acc;
    int32_t chunk = 0;
    int32_t buf_mode = 0;
    int32_t limit = 0;
    int32_t room = 0;          // the configured outLen: what a call may write when the caller sets no limit
    bool vorbis_full = false;  // Quillsound's last output filled what it was given: it may hold more
    // The format last reported with decoded output, or the configured one.
    int32_t frequency = 0;
    int32_t channels = 0;
    int32_t depth = 16;
    int32_t offset = 2;
    // Settings that coding calls need.
    int32_t bitrate = 0;
    int32_t block_size = 0;
    int32_t profile = 0;
    int32_t ima_coded_block = 0;   // as the IMA ADPCM library last reported it
    int32_t speex_frame = 0;       // PCM bytes of one Speex frame
    std::vector<uint8_t> partial;  // G.729: the frame the last call did not complete

    int32_t type() const { return listing->type; }
    bool decoder() const { return listing->decoder(); }
    // The bound entry point of a role, as the function type the codec's call takes.
    template <typename Function>
    Function Entry(Role role) const {
        return reinterpret_cast<Function>(entry[role]);
    }
    // The library's handle as its calls take it: H or &H.
    void* Handle() const { return codec; }
    void** HandleAddress() { return &codec; }
};

}  // namespace Soundkit
