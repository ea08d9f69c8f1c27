#include "platform/JpegDecodeTrap.h"

#include <algorithm>

#include "platform/PictureBound.h"

namespace platform {

namespace {

constexpr std::uint64_t kBytesPerBlock = DCTSIZE2 * sizeof(JCOEF);

void JumpOut(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegDecodeTrap*>(info->err)->jump, 1);
}

// Level -1 is a warning (the data is damaged); higher levels are trace messages, dropped.
void JumpOutOnWarning(j_common_ptr info, int level) {
    if (level < 0) {
        JumpOut(info);
    }
}

void Silence(j_common_ptr) {}

std::uint64_t RoundUp(std::uint64_t value, std::uint64_t step) {
    return step == 0 ? value : (value + step - 1) / step * step;
}

// The fewest blocks a scan of this picture can code: one component alone.
std::uint64_t FewestBlocksOfAScan(const jpeg_decompress_struct& info) {
    std::uint64_t fewest = UINT64_MAX;
    for (int i = 0; i < info.num_components; ++i) {
        const jpeg_component_info& component = info.comp_info[i];
        fewest = std::min(fewest, std::uint64_t{component.width_in_blocks} * component.height_in_blocks);
    }
    return fewest;
}

}  // namespace

jpeg_error_mgr* TrapJpegErrors(JpegDecodeTrap& trap) {
    jpeg_std_error(&trap.manager);
    trap.manager.error_exit = JumpOut;
    trap.manager.emit_message = JumpOutOnWarning;
    trap.manager.output_message = Silence;
    return &trap.manager;
}

std::uint64_t JpegWorkBytes(const jpeg_decompress_struct& info) {
    // The main, context and upsampling rows: a few lines of the tallest block row of each component.
    const std::uint64_t rowLines = std::uint64_t{DCTSIZE} * std::max(info.max_v_samp_factor, 1) * 4;
    std::uint64_t bytes = std::uint64_t{info.image_width} * std::max(info.num_components, 1) * rowLines;
    if (!jpeg_has_multiple_scans(const_cast<jpeg_decompress_struct*>(&info)) && !info.buffered_image) {
        return bytes;
    }
    for (int i = 0; i < info.num_components; ++i) {
        const jpeg_component_info& component = info.comp_info[i];
        bytes += RoundUp(component.width_in_blocks, component.h_samp_factor) *
                 RoundUp(component.height_in_blocks, component.v_samp_factor) * kBytesPerBlock;
    }
    return bytes;
}

bool JpegDecodeFits(jpeg_decompress_struct& info, std::size_t length) {
    if (!PictureSizeFits(info.image_width, info.image_height) || info.num_components <= 0 ||
        JpegWorkBytes(info) > kLargestDecodeWorkBytes) {
        return false;
    }
    // An arithmetic-coded block can take less than a bit; only Huffman coding gives a floor.
    if (!info.arith_code && std::uint64_t{length} * 8 < FewestBlocksOfAScan(info)) {
        return false;
    }
    info.mem->max_memory_to_use = static_cast<long>(kLargestDecodeWorkBytes);
    return true;
}

}  // namespace platform
