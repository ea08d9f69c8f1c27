#pragma once
// What every decoder of outside JPEG pictures shares: libjpeg's error manager with fatal errors and
// the first warning (corrupt data, a stream cut short) trapped, and the checks of the header against
// the picture bound and the decode budget (platform/PictureBound.h).
//
// Use: set `info.err = TrapJpegErrors(trap)`, `setjmp(trap.jump)` in the decoding function (which
// then holds no objects with destructors), read the header, and decode only when
// `JpegDecodeFits(info, length)`. The library fills a damaged picture with grey and carries on after
// a warning; a trapped warning ends the decode before the rest of the picture is read.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

namespace platform {

struct JpegDecodeTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// The trap's error manager: errors and warnings jump to `trap.jump`, messages are not printed.
jpeg_error_mgr* TrapJpegErrors(JpegDecodeTrap& trap);

// The working memory the library will hold to decode the picture whose header `info` has read:
// every coefficient of a picture of several scans (a progressive one), and a few rows of each
// component.
std::uint64_t JpegWorkBytes(const jpeg_decompress_struct& info);

// After jpeg_read_header: true when the picture lies within the picture bound, its working memory
// within the decode budget, and `length` bytes can hold it at all (every block of a Huffman-coded
// scan takes at least one bit, so a few hundred bytes cannot be a picture of millions of blocks).
// Also holds the library's own memory to the budget.
bool JpegDecodeFits(jpeg_decompress_struct& info, std::size_t length);

}  // namespace platform
