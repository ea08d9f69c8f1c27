/*
 * Turns BMP, JPEG and PNG data into one packed array of three-byte pixels and back, and cuts or
 * scales that array. Load reads a bounded file and passes it to Decode, which picks a decoder by
 * the given or detected type; Save runs through Encode, writes the buffer and releases it. The
 * decoders check the size a header names before they allocate pixels for it. width_, height_ and
 * pixels_ must change together, since pixel offsets are computed from them, and nothing here
 * locks.
 */
#include "media/core/CxImage.h"

#include <png.h>
#include <stdio.h>

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "media/core/BmpHeaders.h"
#include "platform/FileUtf8.h"
#include "platform/JpegDecodeTrap.h"
#include "platform/PictureBound.h"
#include "platform/WholeFile.h"

namespace {

// Caps each side of a Resample target at 32768; decoded pictures are held by SidesFit instead.
constexpr int kMaxSide = 1 << 15;

// A picture's pixels are allocated before its data is read, and a header of a few bytes can name a
// picture of gigabytes: beyond the picture bound decoding fails instead.
bool SidesFit(uint64_t width, uint64_t height) {
    return platform::PictureSizeFits(width, height);
}

// Built from shifts, so neither alignment nor the host's byte order matters. The top byte is
// widened to unsigned first, as 128 or more shifted by 24 would reach the sign bit of an int.
uint32_t Le32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Each signature is compared only after the size shows that its bytes exist. Data that matches
// none ends in Decode's default case, a failure.
uint32_t DetectType(const uint8_t* buffer, uint32_t size) {
    if (size >= 2 && buffer[0] == 'B' && buffer[1] == 'M') {
        return CXIMAGE_FORMAT_BMP;
    }
    if (size >= 3 && buffer[0] == 0xFF && buffer[1] == 0xD8 && buffer[2] == 0xFF) {
        return CXIMAGE_FORMAT_JPG;
    }
    if (size >= 8 && png_sig_cmp(buffer, 0, 8) == 0) {
        return CXIMAGE_FORMAT_PNG;
    }
    return CXIMAGE_FORMAT_UNKNOWN;
}

}  // namespace

// Negative sides become 0, which leaves the picture invalid; the pixels start black. type_ and
// quality_ keep their values.
void CxImage::Create(int width, int height) {
    width_ = width > 0 ? width : 0;
    height_ = height > 0 ? height : 0;
    pixels_.assign(static_cast<std::size_t>(width_) * height_ * 3, 0);
}

void CxImage::GetPixel(int x, int y, uint8_t& red, uint8_t& green, uint8_t& blue) const {
    // The product is taken in size_t so that a large picture cannot overflow an int. In a picture
    // 4 wide, pixel (1, 2) starts at (2 * 4 + 1) * 3 = 27.
    const std::size_t at = (static_cast<std::size_t>(y) * width_ + x) * 3;
    blue = pixels_[at];
    green = pixels_[at + 1];
    red = pixels_[at + 2];
}

void CxImage::SetPixel(int x, int y, uint8_t red, uint8_t green, uint8_t blue) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return;
    }
    const std::size_t at = (static_cast<std::size_t>(y) * width_ + x) * 3;
    pixels_[at] = blue;
    pixels_[at + 1] = green;
    pixels_[at + 2] = red;
}

bool CxImage::Decode(const uint8_t* buffer, uint32_t size, uint32_t imageType) {
    if (buffer == nullptr || size == 0) {
        return false;
    }
    // A type given by the caller is taken at its word: PNG data passed as CXIMAGE_FORMAT_JPG goes
    // to DecodeJpeg without a look at its signature.
    const uint32_t type = imageType == CXIMAGE_FORMAT_UNKNOWN ? DetectType(buffer, size) : imageType;
    bool decoded = false;
    switch (type) {
        case CXIMAGE_FORMAT_BMP:
            decoded = DecodeBmp(buffer, size);
            break;
        case CXIMAGE_FORMAT_JPG:
            decoded = DecodeJpeg(buffer, size);
            break;
        case CXIMAGE_FORMAT_PNG:
            decoded = DecodePng(buffer, size);
            break;
        default:
            break;
    }
    if (decoded) {
        type_ = type;
    }
    return decoded;
}

bool CxImage::Encode(uint8_t*& buffer, int32_t& size, uint32_t imageType) const {
    // Cleared first, so after a failure the caller holds null and 0, which FreeMemory accepts.
    buffer = nullptr;
    size = 0;
    if (!IsValid()) {
        return false;
    }
    std::vector<uint8_t> out;
    bool encoded = false;
    switch (imageType) {
        case CXIMAGE_FORMAT_BMP:
            encoded = EncodeBmp(out);
            break;
        case CXIMAGE_FORMAT_JPG:
            encoded = EncodeJpeg(out);
            break;
        case CXIMAGE_FORMAT_PNG:
            encoded = EncodePng(out);
            break;
        default:
            break;
    }
    if (!encoded || out.empty()) {
        return false;
    }
    // Must be malloc, because FreeMemory releases the buffer with free.
    buffer = static_cast<uint8_t*>(std::malloc(out.size()));
    if (buffer == nullptr) {
        return false;
    }
    std::memcpy(buffer, out.data(), out.size());
    size = static_cast<int32_t>(out.size());
    return true;
}

bool CxImage::Load(const char* path, uint32_t imageType) {
    if (path == nullptr) {
        return false;
    }
    // A file past the picture file bound is refused before anything of it is read.
    std::vector<uint8_t> bytes;
    // The order of the checks keeps Decode away from a failed or empty read, so the picture then
    // stays as it was.
    return ReadFileUpTo(path, platform::kLargestPictureFileBytes, bytes) == BoundedFileRead::Read &&
           !bytes.empty() && Decode(bytes.data(), static_cast<uint32_t>(bytes.size()), imageType);
}

bool CxImage::Crop(int left, int top, int right, int bottom) {
    // Clips to the picture: on 100 x 80, a cut of (-10, 20, 50, 200) becomes x 0 to 50 and y 20 to
    // 80, so 50 x 60. A reversed rectangle ends as x0 >= x1 or y0 >= y1 and is refused.
    const int x0 = std::max(left, 0);
    const int y0 = std::max(top, 0);
    const int x1 = std::min(right, width_);
    const int y1 = std::min(bottom, height_);
    if (!IsValid() || x0 >= x1 || y0 >= y1) {
        return false;
    }
    const int width = x1 - x0;
    const int height = y1 - y0;
    std::vector<uint8_t> cut(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (int y = 0; y < height; ++y) {
        // Rows lie width_ pixels apart in the source but width apart in the cut, so each is copied
        // by itself. The members may change only after the loop, which still needs the old width_.
        const uint8_t* from = &pixels_[(static_cast<size_t>(y0 + y) * width_ + x0) * 3];
        std::memcpy(&cut[static_cast<size_t>(y) * width * 3], from, static_cast<size_t>(width) * 3);
    }
    pixels_ = std::move(cut);
    width_ = width;
    height_ = height;
    return true;
}

bool CxImage::Crop(int left, int top, int right, int bottom, CxImage* out) const {
    if (out == nullptr) {
        return false;
    }
    // Cutting a copy carries type and quality along and leaves out untouched until the cut has
    // succeeded.
    CxImage cut = *this;
    if (!cut.Crop(left, top, right, bottom)) {
        return false;
    }
    *out = std::move(cut);
    return true;
}

bool CxImage::Resample(int width, int height, int mode, CxImage* out) const {
    if (out == nullptr || !IsValid() || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        return false;
    }
    CxImage scaled;
    scaled.Create(width, height);
    // A new picture starts at the default quality, so the source's setting is carried over by
    // hand.
    scaled.quality_ = quality_;
    // Source pixels per target pixel: 1920 scaled to 640 gives 3.0.
    const float stepX = static_cast<float>(width_) / static_cast<float>(width);
    const float stepY = static_cast<float>(height_) / static_cast<float>(height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = &scaled.pixels_[static_cast<size_t>(y) * width * 3];
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = row + static_cast<size_t>(x) * 3;
            if (mode != 1) {
                // Truncation picks the source pixel: 4 columns scaled to 2 give a step of 2, so x
                // = 1 reads column 2. The min holds the index inside should the float product
                // round up.
                const int sx = std::min(static_cast<int>(static_cast<float>(x) * stepX), width_ - 1);
                const int sy = std::min(static_cast<int>(static_cast<float>(y) * stepY), height_ - 1);
                std::memcpy(pixel, &pixels_[(static_cast<size_t>(sy) * width_ + sx) * 3], 3);
                continue;
            }
            // The centre of the target pixel in source pixels, between the four around it.
            const float fx = std::clamp((static_cast<float>(x) + 0.5f) * stepX - 0.5f, 0.0f,
                                        static_cast<float>(width_ - 1));
            // With 2 rows scaled to 4 the step is 0.5: y = 0 gives -0.25, clamped to 0, and y = 1
            // gives 0.25, three quarters of row 0 and one quarter of row 1.
            const float fy = std::clamp((static_cast<float>(y) + 0.5f) * stepY - 0.5f, 0.0f,
                                        static_cast<float>(height_ - 1));
            const int x0 = static_cast<int>(fx);
            const int y0 = static_cast<int>(fy);
            // In the last column or row the neighbour is the pixel itself, so nothing past the
            // edge is read.
            const int x1 = std::min(x0 + 1, width_ - 1);
            const int y1 = std::min(y0 + 1, height_ - 1);
            const float ax = fx - static_cast<float>(x0);
            const float ay = fy - static_cast<float>(y0);
            for (int c = 0; c < 3; ++c) {
                auto at = [&](int px, int py) {
                    return static_cast<float>(pixels_[(static_cast<size_t>(py) * width_ + px) * 3 + c]);
                };
                // Blends along x in both rows, then along y: 100 and 200 with ax 0.25 give 125; a
                // lower row at 165 and ay 0.5 give 145. The result stays between the source bytes,
                // so it fits a byte.
                const float top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * ax;
                const float bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * ax;
                pixel[c] = static_cast<uint8_t>(std::lround(top + (bottom - top) * ay));
            }
        }
    }
    *out = std::move(scaled);
    return true;
}

bool CxImage::Save(const char* path, uint32_t imageType) const {
    if (path == nullptr || path[0] == '\0') {
        return false;
    }
    uint8_t* buffer = nullptr;
    int32_t size = 0;
    if (!Encode(buffer, size, imageType)) {
        return false;
    }
    const bool written = size > 0 && platform::WriteWholeFile(path, buffer, static_cast<std::size_t>(size));
    // Released whether or not the write succeeded.
    FreeMemory(buffer);
    return written;
}

void CxImage::FreeMemory(void* buffer) {
    std::free(buffer);
}

bool CxImage::DecodeBmp(const uint8_t* buffer, uint32_t size) {
    // The letters are checked again because a caller's explicit type skips DetectType; the size
    // comes first, as the fields below sit at fixed offsets.
    if (size < static_cast<uint32_t>(Avcore::kBmpHeadersSize) || buffer[0] != 'B' || buffer[1] != 'M') {
        return false;
    }
    const uint32_t offset = Le32(buffer + 10);
    const int width = static_cast<int32_t>(Le32(buffer + 18));
    const int rawHeight = static_cast<int32_t>(Le32(buffer + 22));
    const int bits = Le16(buffer + 28);
    const uint32_t compression = Le32(buffer + 30);
    // A top-down picture has a negative height; the smallest int has no positive one, so the side
    // is taken in 64 bits before it is checked.
    const int64_t side = rawHeight < 0 ? -static_cast<int64_t>(rawHeight) : rawHeight;
    // Only uncompressed data passes, so 16-bit pixels are always 5-5-5; palette depths such as 8
    // are refused.
    if (width <= 0 || !SidesFit(static_cast<uint64_t>(width), static_cast<uint64_t>(side)) || compression != 0 ||
        (bits != 24 && bits != 32 && bits != 16)) {
        return false;
    }
    const int height = static_cast<int>(side);
    // BMP rows are padded to four bytes: three 24-bit pixels take 12 bytes, not 9.
    const uint64_t rowBytes = static_cast<uint64_t>(Avcore::BmpRowBytes(width, bits));
    // offset is compared first so that size - offset cannot wrap; the product is taken in 64 bits.
    if (offset > size || rowBytes * height > size - offset) {
        return false;
    }
    Create(width, height);
    for (int row = 0; row < height; ++row) {
        // A positive height means bottom row first: with 3 rows, row 0 of the data lands at y = 2.
        const int y = rawHeight < 0 ? row : height - 1 - row;
        const uint8_t* source = buffer + offset + rowBytes * row;
        for (int x = 0; x < width; ++x) {
            if (bits == 16) {
                const uint16_t pixel = Le16(source + 2 * x);
                // Five bits are moved to the top of a byte, so a full channel of 31 becomes 248.
                SetPixel(x, y, static_cast<uint8_t>(((pixel >> 10) & 0x1F) << 3),
                         static_cast<uint8_t>(((pixel >> 5) & 0x1F) << 3),
                         static_cast<uint8_t>((pixel & 0x1F) << 3));
                continue;
            }
            // Stored blue, green, red; the fourth byte of a 32-bit pixel is ignored.
            const uint8_t* p = source + x * (bits / 8);
            SetPixel(x, y, p[2], p[1], p[0]);
        }
    }
    return true;
}

bool CxImage::EncodeBmp(std::vector<uint8_t>& out) const {
    const int rowBytes = Avcore::BmpRowBytes(width_, 24);
    // The zero fill also supplies the padding at the end of each row.
    out.assign(static_cast<std::size_t>(rowBytes) * height_ + Avcore::kBmpHeadersSize, 0);
    Avcore::WriteBmpHeaders(out.data(), width_, height_, 24);
    for (int y = 0; y < height_; ++y) {
        uint8_t* row =
            out.data() + Avcore::kBmpHeadersSize + static_cast<std::size_t>(rowBytes) * (height_ - 1 - y);
        std::memcpy(row, pixels_.data() + static_cast<std::size_t>(y) * width_ * 3,
                    static_cast<std::size_t>(width_) * 3);
    }
    return true;
}

bool CxImage::DecodeJpeg(const uint8_t* buffer, uint32_t size) {
    // Only objects in memory (this picture, the decoder state) change after the jump point. A
    // damaged picture ends at the library's first warning: a progressive one before its pixels are
    // allocated, as the whole data is read by jpeg_start_decompress.
    jpeg_decompress_struct info{};
    platform::JpegDecodeTrap trap{};
    info.err = platform::TrapJpegErrors(trap);
    // Returns a second time, non-zero, when the trap jumps. The pixels may be half filled by then,
    // so the picture is emptied and its memory released.
    if (setjmp(trap.jump) != 0) {
        jpeg_destroy_decompress(&info);
        width_ = 0;
        height_ = 0;
        pixels_ = std::vector<uint8_t>();
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, buffer, size);
    // A refusal here comes before any member changes, so the former picture survives.
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || !platform::JpegDecodeFits(info, size)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Must stand between jpeg_read_header, which sets a default, and jpeg_start_decompress, which
    // applies it. It gives the byte order of pixels_.
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    width_ = static_cast<int>(info.output_width);
    height_ = static_cast<int>(info.output_height);
    pixels_.assign(static_cast<std::size_t>(width_) * height_ * 3, 0);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels_.data() + static_cast<std::size_t>(info.output_scanline) * width_ * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

bool CxImage::EncodeJpeg(std::vector<uint8_t>& out) const {
    jpeg_compress_struct info{};
    platform::JpegDecodeTrap trap{};
    info.err = platform::TrapJpegErrors(trap);
    unsigned char* memory = nullptr;
    unsigned long memorySize = 0;
    if (setjmp(trap.jump) != 0) {
        jpeg_destroy_compress(&info);
        std::free(memory);
        return false;
    }
    jpeg_create_compress(&info);
    // The library allocates the output with malloc. Address and size are final only after
    // jpeg_finish_compress, and freeing the memory is left to this method.
    jpeg_mem_dest(&info, &memory, &memorySize);
    info.image_width = static_cast<JDIMENSION>(width_);
    info.image_height = static_cast<JDIMENSION>(height_);
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    // Reads in_color_space, so that is set before; it also resets the quality tables, so
    // jpeg_set_quality follows.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality_, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row =
            const_cast<uint8_t*>(pixels_.data()) + static_cast<std::size_t>(info.next_scanline) * width_ * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    out.assign(memory, memory + memorySize);
    std::free(memory);
    return true;
}

bool CxImage::DecodePng(const uint8_t* buffer, uint32_t size) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, buffer, size) == 0) {
        return false;
    }
    // Set before PNG_IMAGE_SIZE, which depends on the format.
    image.format = PNG_FORMAT_BGR;
    if (!SidesFit(image.width, image.height) || !platform::PngDataCanHold(image.width, image.height, size)) {
        png_image_free(&image);
        return false;
    }
    // A buffer of its own keeps the former picture when the read fails. Its zeros also count:
    // without a background colour, libpng blends transparent pixels onto what the buffer holds,
    // here black.
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return false;
    }
    width_ = static_cast<int>(image.width);
    height_ = static_cast<int>(image.height);
    pixels_.swap(pixels);
    return true;
}

bool CxImage::EncodePng(std::vector<uint8_t>& out) const {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width_);
    image.height = static_cast<png_uint_32>(height_);
    image.format = PNG_FORMAT_BGR;
    png_alloc_size_t size = 0;
    // With a null buffer this call only finds the size; the second one writes and sets size to the
    // bytes used. Stride 0 means rows without padding, as in pixels_.
    if (png_image_write_to_memory(&image, nullptr, &size, 0, pixels_.data(), 0, nullptr) == 0 || size == 0) {
        return false;
    }
    out.resize(size);
    if (png_image_write_to_memory(&image, out.data(), &size, 0, pixels_.data(), 0, nullptr) == 0) {
        return false;
    }
    out.resize(size);
    return true;
}
