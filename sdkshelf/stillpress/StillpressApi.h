#pragma once
// The JPEG decoder library "Sdkshelf\Stillpress": its records and functions, reached by name.
// JPEG_Dec_Init must be called once before decoders are opened; a decoder writes I420 planes (Y, then
// U and V at half width and half height) into the caller's buffers.
#include <cstddef>
#include <cstdint>

// The caller's output record (plane buffers and their sizes, the picture size written back).
#include "interfaces/types/JpegDecodeOutput.h"

namespace Stillpress {

// "JPEG_Dec_Open": the two integers of the caller in fields 0 and 1, the rest zero.
struct JpegDecOpenRecord {
    int32_t fields[11];
};
static_assert(sizeof(JpegDecOpenRecord) == 44);

// "JPEG_Dec_Decode": the input, its length, then the fixed values 1, 0, 1 and zeros. The input is a
// pointer, so the record is laid out for 64 bits.
struct JpegDecDecodeRecord {
    const unsigned char* input;
    int32_t length;
    int32_t field2;  // 1
    int32_t field3;  // 0
    int32_t field4;  // 1
    int32_t reserved[9];
};
static_assert(offsetof(JpegDecDecodeRecord, length) == 8);
static_assert(sizeof(JpegDecDecodeRecord) == 64);

// Results of "JPEG_Dec_Decode": 1 for a decoded picture; the others are failures.
constexpr int kDecodeOk = 1;
constexpr int kDecodeBadArguments = -1;
constexpr int kDecodeBadData = -2;
constexpr int kDecodeBuffersTooSmall = -3;  // width and height are written back all the same

using JpegDecHandle = void*;
using JpegDecInitFn = void (*)(int);
using JpegDecOpenFn = JpegDecHandle (*)(const JpegDecOpenRecord*);
using JpegDecDecodeFn = int (*)(JpegDecHandle, const JpegDecDecodeRecord*, void* output);
using JpegDecCloseFn = void (*)(JpegDecHandle);

}  // namespace Stillpress
