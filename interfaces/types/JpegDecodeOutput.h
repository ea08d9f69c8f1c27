#pragma once
// The caller's record that the outside JPEG decoder fills: plane buffers and their sizes given by the
// caller (Y, U, V, unused), the picture size written back. Holds pointers, so it is laid out for
// 64 bits; the caller zero-fills it.
#include <cstddef>
#include <cstdint>

namespace Partsdeck {

struct JpegDecodeOutput {
    unsigned char* planes[4];
    int32_t planeSizes[4];
    int32_t reserved1[4];
    int32_t width;
    int32_t height;
    int32_t reserved2[12];
};
static_assert(offsetof(JpegDecodeOutput, planeSizes) == 32);
static_assert(offsetof(JpegDecodeOutput, width) == 64);
static_assert(offsetof(JpegDecodeOutput, height) == 68);
static_assert(sizeof(JpegDecodeOutput) == 120);

}  // namespace Partsdeck
