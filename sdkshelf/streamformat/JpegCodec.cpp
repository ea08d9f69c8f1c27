/*
 * Runs libjpeg on memory buffers, with its errors returning through setjmp instead of ending the
 * process. Both encoders share EncodeRows and both decoders share DecodeRows, differing only in
 * colour space and bytes a pixel, while ReadSize stops after the header. The functions that call
 * setjmp hold plain data only; vectors and pictures belong to their callers, whose destructors
 * then run normally after an error.
 */
#include "sdkshelf/streamformat/JpegCodec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "platform/JpegDecodeTrap.h"

namespace Streamformat {

namespace {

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
    platform::JpegDecodeTrap trap;
    info.err = platform::TrapJpegErrors(trap);
    // The jump target must be set before the first library call that can fail. An error inside the
    // library comes back here with a non-zero value, and the work is given up.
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
    // The defaults depend on in_color_space, so that field has to be set before this call.
    jpeg_set_defaults(&info);
    // TRUE keeps the quantisation values within the 8 bits that baseline JPEG allows.
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const size_t stride = static_cast<size_t>(source.width) * static_cast<size_t>(source.components);
    while (info.next_scanline < info.image_height) {
        // The library advances next_scanline itself, so it serves as the row counter. With a width
        // of 10 and 4 components the stride is 40, and row 3 starts at byte 120. The cast is
        // needed because the row type is not const; the encoder only reads from it.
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
    // jpeg_mem_dest, given a null pointer, allocates with malloc, so the buffer is returned with
    // free once its bytes are copied.
    std::free(out);
    return bytes;
}

// Reads the header and holds the picture it claims against the picture bound and the decode
// budget, before anything of the picture's size is allocated.
bool ReadHeader(jpeg_decompress_struct& info, const uint8_t* data, size_t length) {
    jpeg_mem_src(&info, data, static_cast<unsigned long>(length));
    return jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK && platform::JpegDecodeFits(info, length);
}

// Kept free of objects with destructors: longjmp may leave it.
bool ReadSizeOf(const uint8_t* data, size_t length, int* width, int* height) {
    jpeg_decompress_struct info;
    platform::JpegDecodeTrap trap;
    info.err = platform::TrapJpegErrors(trap);
    if (setjmp(trap.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    // The size is copied out before the destroy call, and also when the picture is refused, so the
    // result decides whether it counts.
    const bool read = ReadHeader(info, data, length);
    *width = static_cast<int>(info.image_width);
    *height = static_cast<int>(info.image_height);
    jpeg_destroy_decompress(&info);
    return read;
}

// Kept free of objects with destructors: longjmp may leave it. A damaged picture ends at the first
// warning; a progressive one has then read its whole data before the rows are asked for.
bool DecodeRows(const uint8_t* data, size_t length, J_COLOR_SPACE colourSpace, int components,
                const JpegCodec::RowsFor& rowsFor) {
    jpeg_decompress_struct info;
    platform::JpegDecodeTrap trap;
    info.err = platform::TrapJpegErrors(trap);
    if (setjmp(trap.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    if (!ReadHeader(info, data, length)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Reading the header picks a default output colour space and starting the decoder fixes it, so
    // the choice must be made between the two.
    info.out_color_space = colourSpace;
    jpeg_start_decompress(&info);
    // The output size is settled by the start call, so the caller's rows can only be asked for
    // after it.
    uint8_t* rows = rowsFor(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    // The caller laid out its rows for `components` bytes a pixel; another count from the library
    // would not match the stride below.
    if (rows == nullptr || info.output_components != components) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const size_t stride = static_cast<size_t>(info.output_width) * static_cast<size_t>(components);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rows + info.output_scanline * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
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
    // Decoding goes into a local picture that is moved out only on success, which is what leaves
    // the caller's picture untouched on failure. The callback sizes it once the header has passed
    // its checks.
    Picture decoded;
    const RowsFor rowsFor = [&decoded](int width, int height) {
        decoded = Picture(width, height, {0, 0, 0});
        return decoded.Pixels().data();
    };
    if (!DecodeRows(data, length, JCS_RGB, 3, rowsFor)) {
        return false;
    }
    picture = std::move(decoded);
    return true;
}

bool JpegCodec::DecodeRgba(const uint8_t* data, size_t length, const RowsFor& rowsFor) {
    if (data == nullptr || length < 4) {
        return false;
    }
    return DecodeRows(data, length, JCS_EXT_RGBA, 4, rowsFor);
}

}  // namespace Streamformat
