#pragma once
// The exports of the point-matching library, as the point-matching program binds them by name.
#include <cstdint>

extern "C" {

// Passed by value; the pictures belong to the caller.
struct MatchParam {
    std::int32_t fullWidthA;   // picture A (one sensor view) at full resolution
    std::int32_t fullHeightA;
    std::int32_t fullWidthB;   // picture B (the PTZ frame) at full resolution
    std::int32_t fullHeightB;
    const std::uint8_t* imageA;  // working resolution, 8-bit grey, stride widthA
    const std::uint8_t* imageB;  // working resolution, stride widthB
    std::int32_t widthA;
    std::int32_t heightA;
    std::int32_t widthB;
    std::int32_t heightB;
    std::int32_t sensorNum;
    std::int32_t viewNumber;  // viewNumber / sensorNum consecutive view indices belong to one sensor
};
static_assert(sizeof(MatchParam) == 56, "MatchParam: ten 32-bit fields and two pointers, 64-bit layout");

constexpr int kMatchResultCapacity = 50;

// The caller's record; the library allocates the targets with malloc and frees them in
// Pairkernel_Free.
struct MatchResult {
    float* main_x;  // kMatchResultCapacity values each: picture A, full resolution, panorama-wide
    float* main_y;
    float* sub_x;   // picture B, full resolution
    float* sub_y;
    std::int32_t* feature_num;  // the number of valid entries
};
static_assert(sizeof(MatchResult) == 40, "MatchResult: five pointers");

using PairkernelScaleFunction = std::int32_t (*)(const std::uint8_t* source, std::uint8_t* destination,
                                                 std::int32_t width, std::int32_t height, std::int32_t step);
using PairkernelProcessFunction = std::int32_t (*)(MatchParam param, MatchResult** result, std::int32_t viewIndex);
using PairkernelFreeFunction = void (*)(MatchResult** result);

}  // extern "C"

namespace Pairkernel {

constexpr const char* kModuleName = "Pairkernel";
constexpr const char* kScaleName = "Pairkernel_Scale";
constexpr const char* kProcessName = "Pairkernel_Process";
constexpr const char* kFreeName = "Pairkernel_Free";

}  // namespace Pairkernel
