/*
 * Converts pictures between packed RGB and planar YUV 4:2:0, builds BMP files in memory, resizes
 * pictures and draws them into a raster of four bytes per pixel. The functions share no state:
 * each works from its arguments with integer arithmetic, so equal input gives equal bytes. RGB is
 * the form in the middle, from which the YUV, BMP and drawing paths start and to which I420ToRgb
 * returns. Drawing and clearing both cut their destination with CutToRaster first, which keeps the
 * row loops inside the raster's memory.
 */
#include "sdkshelf/reelcast/Pictures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/WholeFile.h"

namespace Reelcast {

namespace {

// Rounding can carry a result one past the byte range: pure blue gives a U of ((128 * 255 + 128)
// >> 8) + 128 = 256, which a bare cast would turn into 0 instead of 255.
uint8_t Clamp(int value) {
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

void PutLe16(std::vector<uint8_t>& out, size_t at, uint16_t value) {
    out[at] = static_cast<uint8_t>(value);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}

void PutLe32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// Rounds the three bytes per pixel up to a multiple of four, as BMP rows require: width 5 gives
// (15 + 3) & ~3 = 16, width 4 stays at 12.
size_t BmpRowBytes(int width) {
    return (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
}

}  // namespace

// Odd sizes round the chroma planes up, so the last column and row still have a sample: 5 x 3
// needs 15 luma bytes and two planes of 3 x 2, together 27.
size_t I420Picture::ByteCount(int width, int height) {
    const size_t chroma = static_cast<size_t>((width + 1) / 2) * static_cast<size_t>((height + 1) / 2);
    return static_cast<size_t>(width) * static_cast<size_t>(height) + 2 * chroma;
}

// The cast to const picks the other overload; without it this would call itself without end.
// Casting the const away again is allowed because the object itself is not const here.
uint8_t* I420Picture::Plane(int index) {
    return const_cast<uint8_t*>(static_cast<const I420Picture*>(this)->Plane(index));
}

// Index 0 is luma, 1 is U, and every other index gives V. For 5 x 3 the planes start at bytes 0,
// 15 and 21. bytes must already have ByteCount bytes for the pointers to be usable.
const uint8_t* I420Picture::Plane(int index) const {
    const size_t luma = static_cast<size_t>(width) * static_cast<size_t>(height);
    const size_t chroma = static_cast<size_t>(ChromaWidth()) * static_cast<size_t>(ChromaHeight());
    if (index == 0) {
        return bytes.data();
    }
    return bytes.data() + luma + (index == 1 ? 0 : chroma);
}

I420Picture RgbToI420(const Streamformat::Picture& picture) {
    I420Picture out;
    out.width = picture.Width();
    out.height = picture.Height();
    out.bytes.assign(I420Picture::ByteCount(out.width, out.height), 128);
    const uint8_t* rgb = picture.Pixels().data();
    uint8_t* luma = out.Plane(0);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const uint8_t* p = rgb + (static_cast<size_t>(y) * out.width + x) * 3;
            // The weights add up to 256, so the shift by 8 keeps the scale and the 128 rounds:
            // white gives (256 * 255 + 128) >> 8 = 255.
            luma[static_cast<size_t>(y) * out.width + x] =
                Clamp((77 * p[0] + 150 * p[1] + 29 * p[2] + 128) >> 8);
        }
    }
    uint8_t* u = out.Plane(1);
    uint8_t* v = out.Plane(2);
    for (int cy = 0; cy < out.ChromaHeight(); ++cy) {
        for (int cx = 0; cx < out.ChromaWidth(); ++cx) {
            int r = 0;
            int g = 0;
            int b = 0;
            int count = 0;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const int x = cx * 2 + dx;
                    const int y = cy * 2 + dy;
                    // At an odd right or bottom edge the 2 x 2 block reaches past the picture, and
                    // those pixels are left out of the average. The block's first pixel is always
                    // inside (width 5: cx 2 starts at x 4), so count is at least 1 and the
                    // divisions below hold.
                    if (x >= out.width || y >= out.height) {
                        continue;
                    }
                    const uint8_t* p = rgb + (static_cast<size_t>(y) * out.width + x) * 3;
                    r += p[0];
                    g += p[1];
                    b += p[2];
                    ++count;
                }
            }
            r /= count;
            g /= count;
            b /= count;
            const size_t at = static_cast<size_t>(cy) * out.ChromaWidth() + cx;
            // The three weights of each chroma line add up to zero, so a grey pixel gives exactly
            // 128, the neutral value, at every brightness.
            u[at] = Clamp(((-43 * r - 85 * g + 128 * b + 128) >> 8) + 128);
            v[at] = Clamp(((128 * r - 107 * g - 21 * b + 128) >> 8) + 128);
        }
    }
    return out;
}

// Fails before touching picture when the data is null, too short or has no size; extra bytes after
// the three planes are ignored.
bool I420ToRgb(const uint8_t* data, size_t length, int width, int height, Streamformat::Picture& picture) {
    if (data == nullptr || width <= 0 || height <= 0 || length < I420Picture::ByteCount(width, height)) {
        return false;
    }
    picture = Streamformat::Picture(width, height, Streamformat::Rgb{0, 0, 0});
    const int chromaWidth = (width + 1) / 2;
    const uint8_t* luma = data;
    const uint8_t* u = data + static_cast<size_t>(width) * height;
    const uint8_t* v = u + static_cast<size_t>(chromaWidth) * ((height + 1) / 2);
    uint8_t* rgb = picture.Pixels().data();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int c = luma[static_cast<size_t>(y) * width + x];
            // Four pixels share one chroma sample: with width 5 the pixel (4, 3) reads row 1,
            // column 2, so index 1 * 3 + 2 = 5.
            const size_t at = static_cast<size_t>(y / 2) * chromaWidth + x / 2;
            const int d = u[at] - 128;
            const int e = v[at] - 128;
            uint8_t* p = rgb + (static_cast<size_t>(y) * width + x) * 3;
            // The inverse of RgbToI420 in 256ths, exact only to rounding. Pure red is stored as Y
            // 77, U 85, V 255 and comes back as 77 + 178 = 255, 77 - 76 = 1 and 77 - 76 = 1.
            p[0] = Clamp(c + ((359 * e + 128) >> 8));
            p[1] = Clamp(c - ((88 * d + 183 * e + 128) >> 8));
            p[2] = Clamp(c + ((454 * d + 128) >> 8));
        }
    }
    return true;
}

size_t BmpByteCount(int width, int height) {
    return 54 + BmpRowBytes(width) * static_cast<size_t>(height);
}

// The buffer starts zeroed, which already gives the row padding and the header fields not set
// below, among them the compression field, where 0 means plain pixels.
std::vector<uint8_t> EncodeBmp(const Streamformat::Picture& picture) {
    const int width = picture.Width();
    const int height = picture.Height();
    const size_t rowBytes = BmpRowBytes(width);
    std::vector<uint8_t> out(BmpByteCount(width, height), 0);
    out[0] = 'B';
    out[1] = 'M';
    PutLe32(out, 2, static_cast<uint32_t>(out.size()));
    // The pixels start after the 14-byte file header and the 40-byte info header. A positive
    // height in the info header is what tells readers that the rows run from bottom to top.
    PutLe32(out, 10, 54);
    PutLe32(out, 14, 40);
    PutLe32(out, 18, static_cast<uint32_t>(width));
    PutLe32(out, 22, static_cast<uint32_t>(height));
    PutLe16(out, 26, 1);
    PutLe16(out, 28, 24);
    PutLe32(out, 34, static_cast<uint32_t>(rowBytes * height));
    const uint8_t* rgb = picture.Pixels().data();
    for (int y = 0; y < height; ++y) {
        // The top picture row goes last in the file: with height 3, y 0 lands in file row 2 and y
        // 2 in file row 0.
        uint8_t* row = out.data() + 54 + rowBytes * static_cast<size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = rgb + (static_cast<size_t>(y) * width + x) * 3;
            row[x * 3] = p[2];
            row[x * 3 + 1] = p[1];
            row[x * 3 + 2] = p[0];
        }
    }
    return out;
}

// An unchanged size returns a plain copy, and an empty source gives a black picture of the asked
// size instead of reading pixels that do not exist.
Streamformat::Picture Resample(const Streamformat::Picture& picture, int width, int height) {
    if (width == picture.Width() && height == picture.Height()) {
        return picture;
    }
    Streamformat::Picture out(width, height, Streamformat::Rgb{0, 0, 0});
    if (picture.Width() <= 0 || picture.Height() <= 0) {
        return out;
    }
    for (int y = 0; y < height; ++y) {
        // Multiplying before dividing keeps the fraction, and 64 bits keep the product from
        // overflowing. Going from 4 rows to 2, rows 0 and 1 read source rows 0 and 2; the result
        // stays below the source height because y is below height.
        const int sy = static_cast<int>(static_cast<int64_t>(y) * picture.Height() / height);
        for (int x = 0; x < width; ++x) {
            const int sx = static_cast<int>(static_cast<int64_t>(x) * picture.Width() / width);
            std::memcpy(out.Pixels().data() + (static_cast<size_t>(y) * width + x) * 3,
                        picture.Pixels().data() + (static_cast<size_t>(sy) * picture.Width() + sx) * 3, 3);
        }
    }
    return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    // A picture the disk does not take whole leaves no file and the earlier one as it was.
    return platform::WriteWholeFile(path, bytes.data(), bytes.size());
}

void RenderInto(const Streamformat::Picture& picture, const int* source, platform::Raster& raster) {
    const int whole[4] = {0, 0, raster.width(), raster.height()};
    RenderInto(picture, source, raster, whole);
}

namespace {

// The destination cut to the raster: false when nothing of it is left.
bool CutToRaster(const platform::Raster& raster, const int* destination, int* cut) {
    cut[0] = std::clamp(destination[0], 0, raster.width());
    cut[1] = std::clamp(destination[1], 0, raster.height());
    // The lower bound is the left edge already cut, so a reversed rectangle becomes an empty one:
    // left 50 and right 30 in a wide enough raster give 50 and 50, and the function returns false.
    cut[2] = std::clamp(destination[2], cut[0], raster.width());
    cut[3] = std::clamp(destination[3], cut[1], raster.height());
    return cut[2] > cut[0] && cut[3] > cut[1];
}

}  // namespace

// A null or empty source stands for the whole picture, but a source that is not empty and lies
// wholly outside the picture is cut to nothing and draws nothing.
void RenderInto(const Streamformat::Picture& picture, const int* source, platform::Raster& raster,
                const int* destination) {
    int left = 0;
    int top = 0;
    int right = picture.Width();
    int bottom = picture.Height();
    if (source != nullptr && source[2] > source[0] && source[3] > source[1]) {
        left = std::clamp(source[0], 0, picture.Width());
        top = std::clamp(source[1], 0, picture.Height());
        right = std::clamp(source[2], left, picture.Width());
        bottom = std::clamp(source[3], top, picture.Height());
    }
    const int sourceWidth = right - left;
    const int sourceHeight = bottom - top;
    int cut[4];
    if (sourceWidth <= 0 || sourceHeight <= 0 || !CutToRaster(raster, destination, cut)) {
        return;
    }
    // Scale over the whole destination; only the part inside the raster is written.
    const int width = destination[2] - destination[0];
    const int height = destination[3] - destination[1];
    // The byte offset of each source column is worked out once and reused for every row. With
    // destination left -10, width 100 and a source 200 wide, raster column 0 reads source column
    // 10 * 200 / 100 = 20, byte 60, so a picture hanging over the edge keeps its scale.
    std::vector<int> columns(static_cast<size_t>(cut[2] - cut[0]));
    for (int x = cut[0]; x < cut[2]; ++x) {
        const int64_t offset = static_cast<int64_t>(x - destination[0]) * sourceWidth / width;
        columns[static_cast<size_t>(x - cut[0])] = (left + static_cast<int>(offset)) * 3;
    }
    const uint8_t* pixels = picture.Pixels().data();
    for (int y = cut[1]; y < cut[3]; ++y) {
        const int sy = top + static_cast<int>(static_cast<int64_t>(y - destination[1]) * sourceHeight / height);
        const uint8_t* sourceRow = pixels + static_cast<size_t>(sy) * picture.Width() * 3;
        uint8_t* row = raster.data() + raster.stride() * static_cast<size_t>(y);
        for (int x = cut[0]; x < cut[2]; ++x) {
            const uint8_t* p = sourceRow + columns[static_cast<size_t>(x - cut[0])];
            row[x * 4] = p[0];
            row[x * 4 + 1] = p[1];
            row[x * 4 + 2] = p[2];
            row[x * 4 + 3] = 255;
        }
    }
}

// Writes the same fourth byte, 255, as RenderInto does, so a cleared part and a drawn part differ
// in colour alone. A destination outside the raster changes nothing.
void ClearPart(platform::Raster& raster, const int* destination) {
    int cut[4];
    if (!CutToRaster(raster, destination, cut)) {
        return;
    }
    for (int y = cut[1]; y < cut[3]; ++y) {
        uint8_t* row = raster.data() + raster.stride() * static_cast<size_t>(y);
        for (int x = cut[0]; x < cut[2]; ++x) {
            row[x * 4] = 0;
            row[x * 4 + 1] = 0;
            row[x * 4 + 2] = 0;
            row[x * 4 + 3] = 255;
        }
    }
}

}  // namespace Reelcast
