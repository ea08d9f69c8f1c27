/*
 * Decodes a PNG file through libpng's two-step simplified reading: the header's size is checked
 * first, and only then are the pixels allocated and read.
 */
#include <png.h>

#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/PictureBound.h"
#include "platform/Raster.h"

namespace platform {

bool Raster::loadPng(const std::string& path, Raster& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    std::error_code error;
    const std::uintmax_t length = std::filesystem::file_size(path, error);
    // For example, 1000 x 1000 pixels need at least 1000 * 126 = 126,000 unpacked bytes, so a file
    // under 123 bytes is refused.
    if (error || !PictureSizeFits(image.width, image.height) ||
        !PngDataCanHold(image.width, image.height, length)) {
        png_image_free(&image);
        return false;
    }
    Raster picture(static_cast<int>(image.width), static_cast<int>(image.height));
    if (png_image_finish_read(&image, nullptr, picture.data(), static_cast<png_int_32>(picture.stride()),
                              nullptr) == 0) {
        png_image_free(&image);
        return false;
    }
    // Replaced only after a full decode, so a failed read leaves the caller's raster alone.
    out = std::move(picture);
    return true;
}

}  // namespace platform
