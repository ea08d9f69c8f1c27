#pragma once
// The payload of an on-screen display frame of record type 13: the texts a camera lays over its
// picture. Little-endian: int32 count, then per text int32 alignment, int32 font size, int32 y,
// int32 x (video pixels), uint32 text length and the UTF-8 text ("\n" between lines).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Streamformat {

struct OsdText {
    int32_t alignment = 0;  // 1: right-aligned
    int32_t fontSize = 0;
    int32_t x = 0;
    int32_t y = 0;
    std::string text;
};

std::vector<uint8_t> WriteOsdTexts(const std::vector<OsdText>& texts);
// False for a payload cut short or longer than its texts; `texts` then holds what was read.
bool ReadOsdTexts(const uint8_t* data, size_t length, std::vector<OsdText>& texts);

}  // namespace Streamformat
