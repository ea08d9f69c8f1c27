#include "sdkshelf/streamformat/JpegCodec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "platform/PictureBound.h"

namespace Streamformat {

namespace {

// libjpeg reports fatal errors through error_exit; jump back out of the library instead of exiting.
struct ErrorTrap {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void TrapError(j_common_ptr info) {
    auto* trap = reinterpret_cast<ErrorTrap*>(info->err);
    std::longjmp(trap->jump, 1);
}

void SilenceMessage(j_common_ptr) {}

// The library's error manager with fatal errors trapped and messages silenced.
jpeg_error_mgr* TrappingErrors(ErrorTrap& trap) {
    jpeg_std_error(&trap.manager);
    trap.manager.error_exit = TrapError;
    trap.manager.output_message = SilenceMessage;
    return &trap.manager;
}

// Rows of pixels as the library reads them: `components` bytes a pixel in `colourSpace`.
struct SourceRows {
    const unsigned char* pixels;
    int width;
    int height;
    int components;
    J_COLOR_SPACE colourSpace;
};

// Kept free of objects with destructors: longjmp may leave it.
bool EncodeInto(const SourceRows& source, int quality, unsigned char** out, unsigned long* outSize) {
    jpeg_compress_struct info;
    ErrorTrap trap;
    info.err = TrappingErrors(trap);
    if (setjmp(trap.jump) != 0) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, outSize);
    info.image_width = static_cast<JDIMENSION>(source.width);
    info.image_height = static_cast<JDIMENSION>(source.height);
    info.input_components = source.components;
    info.in_color_space = source.colourSpace;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const size_t stride = static_cast<size_t>(source.width) * static_cast<size_t>(source.components);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(source.pixels + info.next_scanline * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

std::vector<uint8_t> EncodeRows(const SourceRows& source, int quality) {
    if (source.pixels == nullptr || source.width <= 0 || source.height <= 0) {
        return {};
    }
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    const bool done = EncodeInto(source, quality, &out, &outSize);
    std::vector<uint8_t> bytes;
    if (done && out != nullptr) {
        bytes.assign(out, out + outSize);
    }
    std::free(out);
    return bytes;
}

// Reads the header and holds the size it claims against the picture bound, before anything of the
// picture's size is allocated.
bool ReadHeader(jpeg_decompress_struct& info, const uint8_t* data, size_t length) {
    jpeg_mem_src(&info, data, static_cast<unsigned long>(length));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK ||
        !platform::PictureSizeFits(info.image_width, info.image_height)) {
        return false;
    }
    info.out_color_space = JCS_RGB;
    return true;
}

// Kept free of objects with destructors: longjmp may leave it.
bool ReadSizeOf(const uint8_t* data, size_t length, int* width, int* height) {
    jpeg_decompress_struct info;
    ErrorTrap trap;
    info.err = TrappingErrors(trap);
    if (setjmp(trap.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    const bool read = ReadHeader(info, data, length);
    *width = static_cast<int>(info.image_width);
    *height = static_cast<int>(info.image_height);
    jpeg_destroy_decompress(&info);
    return read;
}

bool DecodeInto(const uint8_t* data, size_t length, unsigned char** pixels, int* width, int* height) {
    jpeg_decompress_struct info;
    ErrorTrap trap;
    info.err = TrappingErrors(trap);
    unsigned char* volatile buffer = nullptr;
    if (setjmp(trap.jump) != 0) {
        jpeg_destroy_decompress(&info);
        std::free(buffer);
        return false;
    }
    jpeg_create_decompress(&info);
    if (!ReadHeader(info, data, length)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    const size_t stride = static_cast<size_t>(info.output_width) * 3;
    buffer = static_cast<unsigned char*>(std::malloc(stride * info.output_height));
    if (buffer == nullptr) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = buffer + info.output_scanline * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    // A picture cut short is padded by the library with a warning; count it as damaged.
    const bool complete = trap.manager.num_warnings == 0;
    jpeg_finish_decompress(&info);
    *width = static_cast<int>(info.output_width);
    *height = static_cast<int>(info.output_height);
    jpeg_destroy_decompress(&info);
    if (!complete) {
        std::free(buffer);
        return false;
    }
    *pixels = buffer;
    return true;
}

}  // namespace

std::vector<uint8_t> JpegCodec::Encode(const Picture& picture, int quality) {
    return EncodeRows(SourceRows{picture.Pixels().data(), picture.Width(), picture.Height(), 3, JCS_RGB},
                      quality);
}

std::vector<uint8_t> JpegCodec::EncodeRgbx(const uint8_t* pixels, int width, int height, int quality) {
    return EncodeRows(SourceRows{pixels, width, height, 4, JCS_EXT_RGBX}, quality);
}

bool JpegCodec::ReadSize(const uint8_t* data, size_t length, int& width, int& height) {
    if (data == nullptr || length < 4) {
        return false;
    }
    return ReadSizeOf(data, length, &width, &height);
}

bool JpegCodec::Decode(const uint8_t* data, size_t length, Picture& picture) {
    if (data == nullptr || length < 4) {
        return false;
    }
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    if (!DecodeInto(data, length, &pixels, &width, &height)) {
        return false;
    }
    picture = Picture(width, height, {0, 0, 0});
    std::copy(pixels, pixels + static_cast<size_t>(width) * height * 3, picture.Pixels().begin());
    std::free(pixels);
    return true;
}

}  // namespace Streamformat
