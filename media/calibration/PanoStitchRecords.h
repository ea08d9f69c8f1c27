#pragma once
// The panorama program's request: the lens block the page sets and the fixed 688-byte request the
// joining writes to the program's channel. Little-endian, zero-filled before use.
#include <cstddef>
#include <cstdint>

namespace Avcore {

struct PanoLensParams {
    int32_t imageCount;
    int32_t imageWidth;
    int32_t imageHeight;
    int32_t reserved0;
    int32_t targetWidth;
    int32_t targetHeight;
    double focus;
    double yawAngle;
    double pitchAngle;
    double distortion[5];
    int32_t reserved1;
    int32_t lensType;
    int32_t rotateMode;
    unsigned char reserved2[52];
};
static_assert(offsetof(PanoLensParams, focus) == 24);
static_assert(offsetof(PanoLensParams, distortion) == 48);
static_assert(offsetof(PanoLensParams, lensType) == 92);
static_assert(offsetof(PanoLensParams, rotateMode) == 96);
static_assert(sizeof(PanoLensParams) == 152);

struct PanoStitchRequest {
    int32_t bytesPerImage;
    int32_t width;
    int32_t height;
    int32_t channel;
    PanoLensParams lens;
    char outputFolder[260];
    char dataFolder[260];
};
static_assert(offsetof(PanoStitchRequest, lens) == 16);
static_assert(offsetof(PanoStitchRequest, outputFolder) == 168);
static_assert(offsetof(PanoStitchRequest, dataFolder) == 428);
static_assert(sizeof(PanoStitchRequest) == 688);

}  // namespace Avcore
