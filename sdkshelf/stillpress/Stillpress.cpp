// The JPEG decoder library: decoders made by JPEG_Dec_Open that decode JPEG pictures into the
// caller's I420 planes.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/ComponentContext.h"
#include "platform/PictureBound.h"
#include "sdkshelf/stillpress/StillpressApi.h"

namespace {

std::atomic<int> gInitCount{0};

struct Decoder {
    int first = 0;
    int second = 0;
    int decoded = 0;
};

struct ErrorManager {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void ErrorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Decodes into full-resolution Y, Cb, Cr rows; false for data that is not a JPEG picture.
bool DecodeYcc(const unsigned char* data, int length, std::vector<unsigned char>& ycc, int& width,
               int& height) {
    jpeg_decompress_struct info{};
    ErrorManager error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = ErrorExit;
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(length));
    // The size the header claims is held against the picture bound before the rows are allocated.
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK ||
        !platform::PictureSizeFits(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_YCbCr;
    jpeg_start_decompress(&info);
    width = static_cast<int>(info.output_width);
    height = static_cast<int>(info.output_height);
    ycc.assign(static_cast<std::size_t>(width) * height * 3, 0);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = ycc.data() + static_cast<std::size_t>(info.output_scanline) * width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// Y at full size, U and V as the mean of each 2 x 2 block.
void WriteI420(const std::vector<unsigned char>& ycc, int width, int height,
               Partsdeck::JpegDecodeOutput& out) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
        out.planes[0][i] = ycc[i * 3];
    }
    const int chromaWidth = width / 2;
    const int chromaHeight = height / 2;
    for (int y = 0; y < chromaHeight; ++y) {
        for (int x = 0; x < chromaWidth; ++x) {
            int sums[2] = {0, 0};
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const std::size_t at = (static_cast<std::size_t>(2 * y + dy) * width + 2 * x + dx) * 3;
                    sums[0] += ycc[at + 1];
                    sums[1] += ycc[at + 2];
                }
            }
            out.planes[1][y * chromaWidth + x] = static_cast<unsigned char>((sums[0] + 2) / 4);
            out.planes[2][y * chromaWidth + x] = static_cast<unsigned char>((sums[1] + 2) / 4);
        }
    }
}

}  // namespace

PP_EXPORT void JPEG_Dec_Init(int /*flags*/) {
    gInitCount.fetch_add(1);
}

PP_EXPORT Stillpress::JpegDecHandle JPEG_Dec_Open(const Stillpress::JpegDecOpenRecord* record) {
    if (record == nullptr || gInitCount.load() == 0) {
        return nullptr;
    }
    auto* decoder = new Decoder();
    decoder->first = record->fields[0];
    decoder->second = record->fields[1];
    return decoder;
}

PP_EXPORT int JPEG_Dec_Decode(Stillpress::JpegDecHandle handle, const Stillpress::JpegDecDecodeRecord* record,
                              void* output) {
    auto* decoder = static_cast<Decoder*>(handle);
    auto* out = static_cast<Partsdeck::JpegDecodeOutput*>(output);
    if (decoder == nullptr || record == nullptr || out == nullptr || record->input == nullptr ||
        record->length <= 0) {
        return Stillpress::kDecodeBadArguments;
    }
    std::vector<unsigned char> ycc;
    int width = 0;
    int height = 0;
    if (!DecodeYcc(record->input, record->length, ycc, width, height) || width <= 0 || height <= 0) {
        return Stillpress::kDecodeBadData;
    }
    out->width = width;
    out->height = height;
    const long luma = static_cast<long>(width) * height;
    const long chroma = static_cast<long>(width / 2) * (height / 2);
    if (out->planes[0] == nullptr || out->planes[1] == nullptr || out->planes[2] == nullptr ||
        out->planeSizes[0] < luma || out->planeSizes[1] < chroma || out->planeSizes[2] < chroma) {
        return Stillpress::kDecodeBuffersTooSmall;
    }
    WriteI420(ycc, width, height, *out);
    ++decoder->decoded;
    return Stillpress::kDecodeOk;
}

PP_EXPORT void JPEG_Dec_Close(Stillpress::JpegDecHandle handle) {
    delete static_cast<Decoder*>(handle);
}
