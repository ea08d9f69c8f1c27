#pragma once
// The device SDK's record of one recorded file, as record searches return it and playback and
// downloads take it. No pointers: laid out byte for byte.
#include <cstddef>
#include <cstdint>

#include "interfaces/types/RecordTime.h"

namespace Devlink {

struct RecordFileInfo {
    int32_t channel;
    char filePath[124];  // zero-terminated
    uint8_t reserved1[4];
    uint32_t length;  // in units of 1024 bytes
    RecordTime startTime;
    RecordTime endTime;
    int32_t disk;
    int32_t startCluster;
    uint8_t reserved2[4];
};
static_assert(sizeof(RecordFileInfo) == 196);
static_assert(offsetof(RecordFileInfo, filePath) == 4);
static_assert(offsetof(RecordFileInfo, length) == 132);
static_assert(offsetof(RecordFileInfo, startTime) == 136);
static_assert(offsetof(RecordFileInfo, endTime) == 160);
static_assert(offsetof(RecordFileInfo, disk) == 184);
static_assert(offsetof(RecordFileInfo, startCluster) == 188);

}  // namespace Devlink
