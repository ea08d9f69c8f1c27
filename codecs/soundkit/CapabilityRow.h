#pragma once

#include <cstdint>
#include <vector>

namespace Soundkit {

// The values a codec accepts per parameter, the first being the one put in for a refused value. An
// empty list is not checked. Each list has its fixed number of entries; one that is not full also
// accepts 0 (except channels, offset and frequency).
struct CapabilityRow {
    std::vector<int32_t> channels{};
    std::vector<int32_t> depth{};
    std::vector<int32_t> offset{};
    std::vector<int32_t> frequency{};
    std::vector<int32_t> bitrate{};
    std::vector<int32_t> bitrate2{};
    std::vector<int32_t> code_format{};
    std::vector<int32_t> standard{};
    std::vector<int32_t> module_enable{};
    std::vector<int32_t> profile{};
    std::vector<int32_t> block_size{};
    std::vector<int32_t> block_switch{};
    std::vector<int32_t> frame_size{};
    std::vector<int32_t> mode{};
    std::vector<int32_t> max_payload{};
    std::vector<int32_t> complexity{};
    std::vector<int32_t> packet_loss{};
    std::vector<int32_t> bandwidth{};
    std::vector<int32_t> bitrate_mode{};
    std::vector<int32_t> inbandfec{};
    std::vector<int32_t> package_format{};
    std::vector<int32_t> variable_duration{};
    std::vector<int32_t> enc_mode{};
    std::vector<int32_t> quality{};
    std::vector<int32_t> vad_mode{};
};

// The row of a type id (0 to 69); an empty row for ids no codec checks.
const CapabilityRow& CapabilityOf(int32_t type);

}  // namespace Soundkit
