#pragma once
// The records handed to the outside JPEG decoder "Sdkshelf\Stillpress". Both sides use this header.
#include <cstddef>
#include <cstdint>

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

using JpegDecHandle = void*;
using JpegDecInitFn = void (*)(int);
using JpegDecOpenFn = JpegDecHandle (*)(const JpegDecOpenRecord*);
using JpegDecDecodeFn = int (*)(JpegDecHandle, const JpegDecDecodeRecord*, void* output);
using JpegDecCloseFn = void (*)(JpegDecHandle);

}  // namespace Stillpress
