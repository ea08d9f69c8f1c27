#pragma once
// The exports of the master-slave calibration library and the record they exchange, one
// declaration for the library and its callers.
#include <cstddef>
#include <cstdint>

extern "C" {

constexpr int kMasterSlavePairCapacity = 200;

// Filled by the caller (images, view, pan, tilt, sizes) and partly by the library (pairs, count).
struct MasterSlaveInput {
    const std::uint8_t* masterImage;  // 8-bit grey, rows packed (stride = width)
    const std::uint8_t* slaveImage;
    std::int32_t viewIndex;
    std::int32_t reserved0;
    double pan;   // of the slave when its image was taken, radians
    double tilt;
    std::int32_t masterWidth;
    std::int32_t masterHeight;
    std::int32_t slaveWidth;
    std::int32_t slaveHeight;
    // Pairs in the resolution of the camera models; entries beyond the count are left as they were.
    std::int32_t masterX[kMasterSlavePairCapacity];
    std::int32_t masterY[kMasterSlavePairCapacity];
    std::int32_t slaveX[kMasterSlavePairCapacity];
    std::int32_t slaveY[kMasterSlavePairCapacity];
    std::int32_t pairCount;
    std::int32_t reserved1;
};
static_assert(offsetof(MasterSlaveInput, masterImage) == 0);
static_assert(offsetof(MasterSlaveInput, slaveImage) == 8);
static_assert(offsetof(MasterSlaveInput, viewIndex) == 16);
static_assert(offsetof(MasterSlaveInput, reserved0) == 20);
static_assert(offsetof(MasterSlaveInput, pan) == 24);
static_assert(offsetof(MasterSlaveInput, tilt) == 32);
static_assert(offsetof(MasterSlaveInput, masterWidth) == 40);
static_assert(offsetof(MasterSlaveInput, masterHeight) == 44);
static_assert(offsetof(MasterSlaveInput, slaveWidth) == 48);
static_assert(offsetof(MasterSlaveInput, slaveHeight) == 52);
static_assert(offsetof(MasterSlaveInput, masterX) == 56);
static_assert(offsetof(MasterSlaveInput, masterY) == 856);
static_assert(offsetof(MasterSlaveInput, slaveX) == 1656);
static_assert(offsetof(MasterSlaveInput, slaveY) == 2456);
static_assert(offsetof(MasterSlaveInput, pairCount) == 3256);
static_assert(offsetof(MasterSlaveInput, reserved1) == 3260);
static_assert(sizeof(MasterSlaveInput) == 3264, "MasterSlaveInput: 64-bit pointers, fields in order");

using MasterSlaveCreateHandleFunction = std::int32_t (*)(std::int32_t masterEnabled, std::int32_t fitFlags,
                                                         std::int32_t slaveKind, double masterFocal,
                                                         std::int32_t masterWidth, std::int32_t masterHeight,
                                                         double slaveFocal, std::int32_t slaveWidth,
                                                         std::int32_t slaveHeight, std::int32_t viewCount,
                                                         std::int32_t maxPairs);
using MasterSlaveInputDataFunction = std::int32_t (*)(MasterSlaveInput* input);
using MasterSlaveDeinitFunction = std::int32_t (*)();

}  // extern "C"

namespace Lockstep {

constexpr const char* kModuleName = "Lockstep";
constexpr const char* kCreateHandleName = "MasterSlave_CreateHandle";
constexpr const char* kInputDataName = "MasterSlave_InputData";
constexpr const char* kDeinitName = "MasterSlave_Deinit";

}  // namespace Lockstep
