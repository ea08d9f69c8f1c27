#pragma once
// One entry of a folder search, or the result of stat.
#include <cstdint>

namespace General::Infra {

struct FileInfo {
    char name[260];
    // Search results: bit 0 read-only, bit 1 hidden, bit 4 folder, 0 normal. stat: the mode word.
    uint16_t attributes;
    int64_t creationTime;  // for stat: the status-change time
    int64_t accessTime;
    int64_t writeTime;
    int64_t size;  // a search result fills only the low 32 bits
};

constexpr uint16_t kFileAttributeReadOnly = 0x01;
constexpr uint16_t kFileAttributeHidden = 0x02;
constexpr uint16_t kFileAttributeDirectory = 0x10;

}  // namespace General::Infra
