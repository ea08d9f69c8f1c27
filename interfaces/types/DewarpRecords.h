#pragma once
// The records the fisheye display hands the play library: the start parameters of a window, the
// display-size record behind them with its output-region table, and the e-PTZ command record. All
// little-endian; each 8-byte pointer sits in the reserved bytes at the offset the 32-bit layout gave
// it, so the sizes stay as the library expects them.
#include <cstddef>
#include <cstdint>

namespace Fisheye {

// Packed to 4 bytes: the pointers keep their places without padding the records at the end.
#pragma pack(push, 4)

// One output region the play library reports after it accepted parameters.
struct OutputRegion {
    int32_t reserved0;
    int32_t reserved1;
    int32_t width;
    int32_t height;
    int32_t reserved2[4];
};
static_assert(sizeof(OutputRegion) == 32);
inline constexpr int kOutputRegionCount = 9;
inline constexpr int kOutputRegionBytes = kOutputRegionCount * 32;  // 288

struct DisplaySize {
    int32_t width;
    int32_t height;
    uint8_t reserved0[16];
    OutputRegion* regions;  // owned by the window: kOutputRegionCount entries
    uint8_t reserved1[8];
};
static_assert(sizeof(DisplaySize) == 40);
static_assert(offsetof(DisplaySize, regions) == 24);

// One entry of the e-PTZ table: a window's position and whether to use it.
struct EptzTableEntry {
    int32_t position[4];
    int32_t valid;
    int32_t reserved[3];
};
static_assert(sizeof(EptzTableEntry) == 32);

// Entry 9: the original picture's and the panorama's value.
struct EptzTableValues {
    int32_t originalValue;
    int32_t panoramaValue;
    int32_t valid;
    int32_t reserved;
};
static_assert(sizeof(EptzTableValues) == 16);

struct EptzTable {
    EptzTableEntry windows[9];
    EptzTableValues values;
};
static_assert(sizeof(EptzTable) == 304);

struct DewarpParams {
    int32_t sourceWidth = 4000;
    int32_t sourceHeight = 3000;
    int32_t lensD = 4096;
    int32_t lensE = 4096;
    int32_t lensC = 4096;
    int32_t reserved0 = 0;
    int32_t installMode = 1;
    int32_t displayCode = 0;
    EptzTable eptz{};
    DisplaySize* displaySize = nullptr;
    uint8_t reserved1[12] = {};
    int32_t outputWidth = 0;
    int32_t outputHeight = 0;
    uint8_t reserved2[8] = {};
};
static_assert(sizeof(DewarpParams) == 372);
static_assert(offsetof(DewarpParams, installMode) == 24);
static_assert(offsetof(DewarpParams, displayCode) == 28);
static_assert(offsetof(DewarpParams, eptz) == 32);
static_assert(offsetof(DewarpParams, displaySize) == 336);
static_assert(offsetof(DewarpParams, outputWidth) == 356);
static_assert(offsetof(DewarpParams, outputHeight) == 360);

// A point of an e-PTZ outline on 0..8191 across the main picture.
struct OutlinePoint {
    int16_t x;
    int16_t y;
};
inline constexpr int kOutlinePoints = 160;

// The argument of the e-PTZ update; zeroed before every use.
struct EptzRecord {
    int32_t command;
    int32_t window;
    int32_t arg8;         // reference, kind, step or x
    int32_t position[4];  // +12..+24: position fields 1-4, delta x/y, y, point-test answer
    int32_t value;        // +28
    uint8_t reserved0[32];
    OutlinePoint* outline;  // +64: reply of the get command
    uint8_t reserved1[24];
    int32_t result;        // +96
    int32_t secondRegion;  // +100
    int32_t nodeIndex;     // +104
};
static_assert(sizeof(EptzRecord) == 108);
static_assert(offsetof(EptzRecord, arg8) == 8);
static_assert(offsetof(EptzRecord, position) == 12);
static_assert(offsetof(EptzRecord, value) == 28);
static_assert(offsetof(EptzRecord, outline) == 64);
static_assert(offsetof(EptzRecord, result) == 96);
static_assert(offsetof(EptzRecord, secondRegion) == 100);
static_assert(offsetof(EptzRecord, nodeIndex) == 104);

#pragma pack(pop)

// e-PTZ commands.
enum EptzCommand : int32_t {
    kEptzZoomIn = 1,
    kEptzZoomOut = 2,
    kEptzUp = 3,
    kEptzDown = 4,
    kEptzLeft = 5,
    kEptzRight = 6,
    kEptzRotate = 13,
    kEptzSet = 32,
    kEptzGet = 33,
    kEptzPointTest = 34,
};

}  // namespace Fisheye
