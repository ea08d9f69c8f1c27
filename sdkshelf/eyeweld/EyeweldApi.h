#pragma once
// The blending library's records, shared by the library and its callers. Laid out for 64 bits: a
// pointer is 8 bytes and sits on an 8-byte boundary. All records are zero-filled by the caller.
#include <cstddef>
#include <cstdint>

namespace Eyeweld {

constexpr const char* kModule = "Eyeweld";
constexpr const char* kBlendFunction = "Eyeweld_ImgAutoBlending_V2";
constexpr int kSensorCount = 2;
constexpr int kBlockSize = 16;

// One sensor picture: I420, the Y plane and the chroma bytes (U plane followed by V plane).
struct SpliceImage {
    int32_t kind;
    int32_t width;
    int32_t height;
    int32_t unused;
    unsigned char* y;
    unsigned char* chroma;
};
static_assert(sizeof(SpliceImage) == 32);

// The splice parameters; the library reads the lens fields from offset 4 and the image and match
// fields from offset 32.
struct SpliceParams {
    int32_t reserved;
    float radius;
    float scaleH;
    float scaleV;
    float ratioAngleH;
    float ratioAngleV;
    int32_t xyFlag;
    int16_t centreOffsetX;
    int16_t centreOffsetY;
    int32_t srcWidth;
    int32_t srcHeight;
    int32_t dstWidth;
    int32_t dstHeight;
    uint16_t minMatchSizeX;
    uint16_t maxMatchSizeX;
    uint16_t maxOffsetY;
    uint16_t reserved2;
    SpliceImage images[kSensorCount];
    int32_t yaw[kSensorCount];
    int32_t pitch[kSensorCount];
    int32_t roll[kSensorCount];
};
static_assert(offsetof(SpliceParams, radius) == 4);
static_assert(offsetof(SpliceParams, srcWidth) == 32);
static_assert(offsetof(SpliceParams, minMatchSizeX) == 48);
static_assert(offsetof(SpliceParams, images) == 56);
static_assert(sizeof(SpliceParams) == 144);

// The part of SpliceParams from offset 4 (lens correction) and from offset 32 (images and match).
struct LensParams {
    float radius;
    float scaleH;
    float scaleV;
    float ratioAngleH;
    float ratioAngleV;
    int32_t xyFlag;
    int16_t centreOffsetX;
    int16_t centreOffsetY;
};
static_assert(sizeof(LensParams) == 28);
struct ImageParams {
    int32_t srcWidth;
    int32_t srcHeight;
    int32_t dstWidth;
    int32_t dstHeight;
    uint16_t minMatchSizeX;
    uint16_t maxMatchSizeX;
    uint16_t maxOffsetY;
    uint16_t reserved2;
    SpliceImage images[kSensorCount];
    int32_t yaw[kSensorCount];
    int32_t pitch[kSensorCount];
    int32_t roll[kSensorCount];
};
static_assert(sizeof(ImageParams) == sizeof(SpliceParams) - 32);

// The joined picture: Y and chroma buffers of destination width x destination height bytes each.
struct SpliceOutputImage {
    int32_t library;
    int32_t width;
    int32_t height;
    int32_t unused;
    unsigned char* y;
    unsigned char* chroma;
};
static_assert(sizeof(SpliceOutputImage) == 32);

// Per sensor: a map of source coordinates (two int32 per 16 x 16 block of the joined picture, -1
// outside the sensor) and an info map of blend weights (one byte per block, 0..255).
struct SensorMaps {
    unsigned char* map;
    int32_t mapCapacity;
    int32_t mapLength;
    unsigned char* info;
    int32_t infoCapacity;
    int32_t infoLength;
    int32_t library;
    int32_t unused;
};
static_assert(sizeof(SensorMaps) == 40);

struct SpliceResult {
    int32_t stitchMode;
    int16_t rectLeft;
    int16_t rectTop;
    int16_t rectWidth;
    int16_t rectHeight;
    unsigned char library[8];
    SensorMaps sensors[kSensorCount];
};
static_assert(offsetof(SpliceResult, sensors) == 24);

// The map capacity the caller gives each sensor for a source of width x height.
constexpr int MapCapacity(int width, int height) {
    return ((height / kBlockSize) + 18) * ((width / kBlockSize) + 18) * 8;
}

// > 0 on success; 0 for pictures too small, without overlap, or buffers too small.
using BlendFn = int (*)(const LensParams* lens, const ImageParams* images, SpliceOutputImage* output,
                        SpliceResult* result);

}  // namespace Eyeweld
