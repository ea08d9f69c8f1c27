/*
 * Encodes a computed RGB gradient into a JPEG in memory with libjpeg. Settings come first, then
 * rows are generated and handed over one by one through a single reused buffer, and the finished
 * stream is copied into the returned vector.
 */
#include "platform/tests/GradientJpeg.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "platform/JpegDecodeTrap.h"

namespace PictureTesting {

std::vector<uint8_t> EncodeGradient(int width, int height, bool progressive, bool full444) {
    jpeg_compress_struct info{};
    platform::JpegDecodeTrap trap{};
    info.err = platform::TrapJpegErrors(trap);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // libjpeg errors come back here by a long jump, so this point has to be set before the first
    // library call that can fail.
    if (setjmp(trap.jump) != 0) {
        jpeg_destroy_compress(&info);
        std::free(out);
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 75, TRUE);
    // Sampling luma at 2x2 against chroma's 1x1 gives 4:2:0; 1x1 throughout gives 4:4:4.
    const int luma = full444 ? 1 : 2;
    info.comp_info[0].h_samp_factor = luma;
    info.comp_info[0].v_samp_factor = luma;
    if (progressive) {
        jpeg_simple_progression(&info);
    }
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    while (info.next_scanline < info.image_height) {
        const unsigned y = info.next_scanline;
        for (int x = 0; x < width; ++x) {
            // With a width of 4, red runs 0, 63, 127, 191: it stays below 255.
            row[x * 3] = static_cast<unsigned char>(x * 255 / width);
            row[x * 3 + 1] = static_cast<unsigned char>(y * 255 / static_cast<unsigned>(height));
            row[x * 3 + 2] = 96;
        }
        JSAMPROW rows = row.data();
        jpeg_write_scanlines(&info, &rows, 1);
    }
    // Finishing flushes the stream and settles out and size, so they are read only afterwards.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes(out, out + size);
    std::free(out);
    return bytes;
}

}  // namespace PictureTesting
