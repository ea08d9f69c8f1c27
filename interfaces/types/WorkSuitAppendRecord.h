#pragma once
// One work-suit picture for a device's work-suit library, filled by the media component and turned
// into a device request by the snap manager. Holds pointers, so it is laid out for 64 bits.
#include <cstddef>
#include <cstdint>

namespace Partsdeck {

// `size` carries sizeof(WorkSuitAppendRecord).
struct WorkSuitAppendRecord {
    uint32_t size;
    int32_t operation;
    const char* groupID;
    const char* groupName;
    const char* sourceUID;
    const char* sourceFileName;
    uint8_t textSizes[4];
    uint32_t pictureOffset;
    uint32_t pictureLength;
    uint16_t pictureWidth;
    uint16_t pictureHeight;
    uint8_t reserved1[16];
    int32_t token;
    uint8_t state;
    uint8_t reserved2[19];
    const unsigned char* pictureData;
    int32_t pictureDataLength;
};
static_assert(offsetof(WorkSuitAppendRecord, groupID) == 8);
static_assert(offsetof(WorkSuitAppendRecord, pictureOffset) == 44);
static_assert(offsetof(WorkSuitAppendRecord, token) == 72);
static_assert(offsetof(WorkSuitAppendRecord, pictureData) == 96);
static_assert(sizeof(WorkSuitAppendRecord) == 112);

}  // namespace Partsdeck
