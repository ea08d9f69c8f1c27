// Fuzz target: any bytes as a JPEG, PNG or BMP picture for the picture services' decoder. The first
// byte picks the type the caller names (or none, so that the decoder finds it from the data). A
// picture that decodes is read at its corners, cropped and written back as a BMP of its size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/core/CxImage.h"

namespace {

constexpr uint32_t kTypes[] = {CXIMAGE_FORMAT_UNKNOWN, CXIMAGE_FORMAT_BMP, CXIMAGE_FORMAT_JPG, CXIMAGE_FORMAT_PNG};

void UseDecoded(CxImage& image) {
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    if (width <= 0 || height <= 0) {
        __builtin_trap();
    }
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    image.GetPixel(0, 0, red, green, blue);
    image.GetPixel(width - 1, height - 1, red, green, blue);
    uint8_t* encoded = nullptr;
    int32_t length = 0;
    if (image.Encode(encoded, length, CXIMAGE_FORMAT_BMP)) {
        if (encoded == nullptr || length <= 0) {
            __builtin_trap();
        }
        CxImage::FreeMemory(encoded);
    }
    if (image.Crop(width / 4, height / 4, width - width / 4, height - height / 4) &&
        (image.GetWidth() > width || image.GetHeight() > height)) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint32_t type = kTypes[data[0] % 4];
    CxImage image;
    if (image.Decode(data + 1, static_cast<uint32_t>(size - 1), type)) {
        UseDecoded(image);
    }
    return 0;
}
