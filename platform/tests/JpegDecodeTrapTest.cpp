// The picture fuzzers' JPEG seeds reach each of the decode checks: a progressive picture within the
// bound whose coefficients pass the decode budget, one within it that its few bytes cannot hold, a
// small progressive picture that decodes, and damaged ones whose warning the trap ends.
#include "platform/JpegDecodeTrap.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/PictureBound.h"

namespace {

std::vector<unsigned char> Seed(const char* name) {
    std::ifstream file(std::string(PP_PICTURE_SEEDS_DIR) + "/" + name, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), {});
}

struct Checked {
    bool header = false;
    bool multipleScans = false;
    bool sizeFits = false;
    std::uint64_t work = 0;
    bool fits = false;
    bool decoded = false;
};

// Reads the header, checks it, and decodes every row when it fits. No objects with destructors live
// across the trap's jump: the row is the decoder's own, freed with it on either road.
void Check(const std::vector<unsigned char>& bytes, Checked& checked) {
    jpeg_decompress_struct info{};
    platform::JpegDecodeTrap trap{};
    info.err = platform::TrapJpegErrors(trap);
    if (setjmp(trap.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    checked.header = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
    checked.multipleScans = jpeg_has_multiple_scans(&info) != 0;
    checked.sizeFits = platform::PictureSizeFits(info.image_width, info.image_height);
    checked.work = platform::JpegWorkBytes(info);
    checked.fits = platform::JpegDecodeFits(info, bytes.size());
    if (checked.fits && jpeg_start_decompress(&info)) {
        JSAMPARRAY rows = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                    info.output_width * info.output_components, 1);
        while (info.output_scanline < info.output_height) {
            jpeg_read_scanlines(&info, rows, 1);
        }
        checked.decoded = jpeg_finish_decompress(&info) != 0;
    }
    jpeg_destroy_decompress(&info);
}

TEST(JpegDecodeTrapTest, TheFuzzSeedsReachEachCheck) {
    Checked past;
    Check(Seed("jpeg-progressive-past-budget"), past);
    EXPECT_TRUE(past.header && past.multipleScans && past.sizeFits) << "within the picture bound";
    EXPECT_GT(past.work, platform::kLargestDecodeWorkBytes) << "its coefficients pass the budget";
    EXPECT_FALSE(past.fits);

    Checked few;
    Check(Seed("jpeg-progressive-few-bytes"), few);
    EXPECT_TRUE(few.header && few.multipleScans && few.sizeFits);
    EXPECT_LE(few.work, platform::kLargestDecodeWorkBytes) << "within the budget";
    EXPECT_FALSE(few.fits) << "but its bytes cannot hold its blocks";

    Checked whole;
    Check(Seed("jpeg-progressive"), whole);
    EXPECT_TRUE(whole.multipleScans && whole.fits && whole.decoded);

    for (const char* damaged : {"jpeg-progressive-cut", "jpeg-damaged-scan"}) {
        Checked checked;
        Check(Seed(damaged), checked);
        EXPECT_TRUE(checked.header && checked.fits) << damaged;
        EXPECT_FALSE(checked.decoded) << damaged << ": the trap ends its decode";
    }
}

}  // namespace
