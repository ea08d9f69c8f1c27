// The JPEG decoder library: decoders made by JPEG_Dec_Open that decode JPEG pictures into the
// caller's I420 planes.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <atomic>
#include <csetjmp>
#include <vector>

#include "framework/ComponentContext.h"
#include "platform/JpegDecodeTrap.h"
#include "sdkshelf/stillpress/StillpressApi.h"

namespace {

std::atomic<int> gInitCount{0};

struct Decoder {
    int first = 0;
    int second = 0;
    int decoded = 0;
};

bool PlanesHold(const Partsdeck::JpegDecodeOutput& out, int width, int height) {
    const long luma = static_cast<long>(width) * height;
    const long chroma = static_cast<long>(width / 2) * (height / 2);
    return out.planes[0] != nullptr && out.planes[1] != nullptr && out.planes[2] != nullptr &&
           out.planeSizes[0] >= luma && out.planeSizes[1] >= chroma && out.planeSizes[2] >= chroma;
}

// Rows `y` and `y + 1` of full-resolution Y, Cb, Cr (the second absent at an odd end) into the
// planes: Y as it is, U and V as the mean of each 2 x 2 block.
void WriteRowPair(const unsigned char* pair, int count, int y, int width, Partsdeck::JpegDecodeOutput& out) {
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    for (int line = 0; line < count; ++line) {
        unsigned char* luma = out.planes[0] + static_cast<std::size_t>(y + line) * width;
        for (int x = 0; x < width; ++x) {
            luma[x] = pair[line * stride + static_cast<std::size_t>(x) * 3];
        }
    }
    if (count < 2) {
        return;
    }
    const int chromaWidth = width / 2;
    const std::size_t chromaRow = static_cast<std::size_t>(y / 2) * chromaWidth;
    for (int x = 0; x < chromaWidth; ++x) {
        int sums[2] = {0, 0};
        for (int line = 0; line < 2; ++line) {
            for (int dx = 0; dx < 2; ++dx) {
                const std::size_t at = line * stride + static_cast<std::size_t>(2 * x + dx) * 3;
                sums[0] += pair[at + 1];
                sums[1] += pair[at + 2];
            }
        }
        out.planes[1][chromaRow + x] = static_cast<unsigned char>((sums[0] + 2) / 4);
        out.planes[2][chromaRow + x] = static_cast<unsigned char>((sums[1] + 2) / 4);
    }
}

// Decodes straight into the caller's planes, two rows at a time through `pair`. The size comes
// from the header alone: a caller asking for it (planes too small) gets it without a decode. Kept
// free of objects with destructors: longjmp may leave it; a damaged picture ends at the library's
// first warning.
int DecodeI420(const unsigned char* data, int length, Partsdeck::JpegDecodeOutput& out,
               std::vector<unsigned char>& pair) {
    jpeg_decompress_struct info{};
    platform::JpegDecodeTrap trap{};
    info.err = platform::TrapJpegErrors(trap);
    if (setjmp(trap.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return Stillpress::kDecodeBadData;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(length));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK ||
        !platform::JpegDecodeFits(info, static_cast<std::size_t>(length))) {
        jpeg_destroy_decompress(&info);
        return Stillpress::kDecodeBadData;
    }
    const int width = static_cast<int>(info.image_width);
    const int height = static_cast<int>(info.image_height);
    out.width = width;
    out.height = height;
    if (!PlanesHold(out, width, height)) {
        jpeg_destroy_decompress(&info);
        return Stillpress::kDecodeBuffersTooSmall;
    }
    info.out_color_space = JCS_YCbCr;
    jpeg_start_decompress(&info);
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    pair.resize(stride * 2);
    while (info.output_scanline < info.output_height) {
        const int y = static_cast<int>(info.output_scanline);
        int count = 0;
        while (count < 2 && info.output_scanline < info.output_height) {
            JSAMPROW row = pair.data() + stride * count;
            count += static_cast<int>(jpeg_read_scanlines(&info, &row, 1));
        }
        WriteRowPair(pair.data(), count, y, width, out);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return Stillpress::kDecodeOk;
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
    std::vector<unsigned char> pair;
    const int result = DecodeI420(record->input, record->length, *out, pair);
    if (result != Stillpress::kDecodeOk) {
        return result;
    }
    ++decoder->decoded;
    return Stillpress::kDecodeOk;
}

PP_EXPORT void JPEG_Dec_Close(Stillpress::JpegDecHandle handle) {
    delete static_cast<Decoder*>(handle);
}
