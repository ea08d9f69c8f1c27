#include "platform/Raster.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/WholeFile.h"

namespace platform {

namespace {

// The rows as an RGBA PNG into the open file. Apart from its own library it keeps no object across
// the library's jump back on an error, so nothing is lost or left when it jumps.
bool WritePng(FILE* out, unsigned width, unsigned height, png_bytep* rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng reports errors by jumping back here.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

Raster::Raster(int width, int height) {
    resize(width, height);
}

void Raster::resize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == width_ && height == height_) {
        return;
    }
    std::vector<std::uint8_t> resized(static_cast<std::size_t>(width) * height * 4, 0);
    const int keepWidth = std::min(width, width_);
    const int keepHeight = std::min(height, height_);
    for (int y = 0; y < keepHeight; ++y) {
        std::copy_n(pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_ * 4, keepWidth * 4,
                    resized.begin() + static_cast<std::ptrdiff_t>(y) * width * 4);
    }
    pixels_.swap(resized);
    width_ = width;
    height_ = height;
}

void Raster::fill(ColorRef color, std::uint8_t alpha) {
    if (pixels_.empty()) {
        return;
    }
    // One pixel, then the filled part copied over the rest in doubling blocks: a handful of block
    // copies instead of a store per byte (which is what a debug or thread-checked build would do).
    const std::uint8_t pixel[4] = {redOf(color), greenOf(color), blueOf(color), alpha};
    std::uint8_t* to = pixels_.data();
    std::memcpy(to, pixel, sizeof(pixel));
    for (std::size_t filled = sizeof(pixel); filled < pixels_.size(); filled *= 2) {
        std::memcpy(to + filled, to, std::min(filled, pixels_.size() - filled));
    }
}

void Raster::setPixel(int x, int y, ColorRef color, std::uint8_t alpha) {
    if (!contains(x, y)) {
        return;
    }
    std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    p[0] = redOf(color);
    p[1] = greenOf(color);
    p[2] = blueOf(color);
    p[3] = alpha;
}

void Raster::fillRow(int y, int fromX, int toX, ColorRef color, std::uint8_t alpha) {
    fromX = std::max(fromX, 0);
    toX = std::min(toX, width_);
    if (y < 0 || y >= height_ || fromX >= toX) {
        return;
    }
    // As fill: one pixel, then doubling block copies, not a call per pixel.
    const std::uint8_t pixel[4] = {redOf(color), greenOf(color), blueOf(color), alpha};
    std::uint8_t* to = &pixels_[(static_cast<std::size_t>(y) * width_ + fromX) * 4];
    const std::size_t bytes = static_cast<std::size_t>(toX - fromX) * 4;
    std::memcpy(to, pixel, sizeof(pixel));
    for (std::size_t filled = sizeof(pixel); filled < bytes; filled *= 2) {
        std::memcpy(to + filled, to, std::min(filled, bytes - filled));
    }
}

ColorRef Raster::pixel(int x, int y) const {
    if (!contains(x, y)) {
        return 0;
    }
    const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    return rgb(p[0], p[1], p[2]);
}

std::uint8_t Raster::alpha(int x, int y) const {
    if (!contains(x, y)) {
        return 0;
    }
    return pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4 + 3];
}

bool Raster::savePng(const std::string& path) const {
    if (empty()) {
        return false;
    }
    WholeFile file(path);
    if (!file.Open()) {
        return false;
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(height_));
    for (int y = 0; y < height_; ++y) {
        rows[y] = const_cast<png_bytep>(&pixels_[static_cast<std::size_t>(y) * stride()]);
    }
    return WritePng(file.Handle(), static_cast<unsigned>(width_), static_cast<unsigned>(height_),
                    rows.data()) &&
           file.Commit();
}

}  // namespace platform
