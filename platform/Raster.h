#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Colours as the drawing layer takes them: red in the low byte, then green, then blue.
using ColorRef = std::uint32_t;
constexpr ColorRef rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<ColorRef>(r) | (static_cast<ColorRef>(g) << 8) | (static_cast<ColorRef>(b) << 16);
}
constexpr std::uint8_t redOf(ColorRef c) {
    return static_cast<std::uint8_t>(c & 0xFF);
}
constexpr std::uint8_t greenOf(ColorRef c) {
    return static_cast<std::uint8_t>((c >> 8) & 0xFF);
}
constexpr std::uint8_t blueOf(ColorRef c) {
    return static_cast<std::uint8_t>((c >> 16) & 0xFF);
}

// Width x height pixels of four bytes each, R, G, B, A, rows from the top.
class Raster {
  public:
    Raster() = default;
    Raster(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    std::uint8_t* data() { return pixels_.data(); }
    const std::uint8_t* data() const { return pixels_.data(); }
    std::size_t stride() const { return static_cast<std::size_t>(width_) * 4; }

    // Keeps the part that still fits; new pixels are transparent black.
    void resize(int width, int height);
    void fill(ColorRef color, std::uint8_t alpha = 255);

    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    void setPixel(int x, int y, ColorRef color, std::uint8_t alpha = 255);
    // Pixels [fromX, toX) of row y, clipped to the raster.
    void fillRow(int y, int fromX, int toX, ColorRef color, std::uint8_t alpha = 255);
    // Black for points outside.
    ColorRef pixel(int x, int y) const;
    std::uint8_t alpha(int x, int y) const;

    // False when the file cannot be written.
    bool savePng(const std::string& path) const;
    // Reads a PNG file (any colour type, as RGBA); false, with `out` unchanged, when it cannot.
    static bool loadPng(const std::string& path, Raster& out);

  private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace platform
