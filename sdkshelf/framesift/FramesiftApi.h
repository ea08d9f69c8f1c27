#pragma once
// The stream parser's C interface, shared by the parser stand-in and its callers: the record of one
// frame, the frame handler and the exported functions. Callers never link the library; they resolve
// each function by name ("FS_<name>" of module "Sdkshelf\Framesift") and call it through the matching
// pointer type (`FramesiftApi::Fn::...`). Every function answers an int.
#include <cstddef>
#include <cstdint>

namespace FramesiftApi {

// FrameRecord::type.
constexpr int32_t kFrameVideo = 1;
constexpr int32_t kFrameAudio = 2;
// FrameRecord::encoding.
constexpr int32_t kEncodingJpeg = 1;
constexpr int32_t kEncodingG711A = 2;

// One frame found in the file, as the handler receives it. No pointers: the layout is fixed.
struct FrameRecord {
    int32_t type;
    int32_t encoding;
    int32_t length;  // bytes of the whole frame, header included: never 0 for a frame found
    uint32_t sequence;
    int64_t offset;  // where the frame starts in the file
    uint64_t timestampMs;
    int32_t year;
    int32_t month;
    int32_t day;
    int32_t hour;
    int32_t minute;
    int32_t second;
    int32_t frameRate;
    int32_t channel;
    int32_t keyFrame;
    int32_t streamType;
    int32_t width;  // video frames; 0 for audio
    int32_t height;
    int32_t reserved[12];
};
static_assert(offsetof(FrameRecord, length) == 8);
static_assert(offsetof(FrameRecord, offset) == 16);
static_assert(offsetof(FrameRecord, width) == 72);
static_assert(offsetof(FrameRecord, height) == 76);
static_assert(sizeof(FrameRecord) == 128);

extern "C" {
// Called on the parser's thread for every frame, with the frame's bytes; its answer is not used.
using FrameHandler = int (*)(int handle, const FrameRecord* record, const char* data, int length, void* user);
}

// Every exported function: X(name, parameter list), exported as "FS_<name>".
// - CreateFileHandle: opens a file (path in code page 936) for parsing; the handle, 0 on failure.
// - FileParser: starts the parse on a thread of its own; 1 when it started, 0 for an unknown handle,
//   no handler or a parse that runs already.
// - Destroy: ends a running parse (no handler call comes after it returns) and closes the handle.
// clang-format off
#define FRAMESIFT_FUNCTIONS(X)                                                                    \
    X(CreateFileHandle, (int reserved, const char* path))                                         \
    X(FileParser, (int handle, FramesiftApi::FrameHandler handler, int reserved, void* user))     \
    X(Destroy, (int handle))
// clang-format on

namespace Fn {
#define FRAMESIFT_POINTER_TYPE(name, params) using name = int(*) params;
FRAMESIFT_FUNCTIONS(FRAMESIFT_POINTER_TYPE)
#undef FRAMESIFT_POINTER_TYPE
}  // namespace Fn

}  // namespace FramesiftApi
