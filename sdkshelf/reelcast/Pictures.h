#pragma once
// The picture work of the play library: planar YUV 4:2:0 from and to RGB, BMP files, JPEG files,
// and scaling a picture into a window's raster.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Raster.h"
#include "sdkshelf/streamformat/Picture.h"

namespace Reelcast {

// A picture as planar YUV 4:2:0 (BT.601, full range): a width x height luma plane, then the two
// chroma planes of ((width + 1) / 2) x ((height + 1) / 2).
struct I420Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;

    int ChromaWidth() const { return (width + 1) / 2; }
    int ChromaHeight() const { return (height + 1) / 2; }
    uint8_t* Plane(int index);
    const uint8_t* Plane(int index) const;
    int Pitch(int index) const { return index == 0 ? width : ChromaWidth(); }
    int PlaneHeight(int index) const { return index == 0 ? height : ChromaHeight(); }
    static size_t ByteCount(int width, int height);
};

I420Picture RgbToI420(const Streamformat::Picture& picture);
// False when `length` is shorter than the picture's planes.
bool I420ToRgb(const uint8_t* data, size_t length, int width, int height, Streamformat::Picture& picture);

// A whole BMP file (54-byte header, bottom-up 24-bit B, G, R rows padded to 4 bytes).
std::vector<uint8_t> EncodeBmp(const Streamformat::Picture& picture);
// Bytes of EncodeBmp for a picture of this size.
size_t BmpByteCount(int width, int height);
// The picture scaled (nearest pixel) to width x height.
Streamformat::Picture Resample(const Streamformat::Picture& picture, int width, int height);

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Draws the picture scaled over the whole raster (nearest pixel), or only its part `source`
// {left, top, right, bottom} when that is not empty.
void RenderInto(const Streamformat::Picture& picture, const int* source, platform::Raster& raster);
// The same into the part `destination` {left, top, right, bottom} of the raster (raster pixels).
void RenderInto(const Streamformat::Picture& picture, const int* source, platform::Raster& raster,
                const int* destination);
// Paints the part `destination` of the raster black.
void ClearPart(platform::Raster& raster, const int* destination);

}  // namespace Reelcast
