#pragma once
// The four play-library operations of the window operations, over the component's play-library
// bridge: each looks its function up again at the call and answers 0 (failure) when the resolver,
// the library or the function is missing. Ports are the players' play ports; nonzero is success.
#include <cstdint>

#include "framework/ComponentContext.h"
#include "sdkshelf/reelcast/ReelcastApi.h"

namespace Avcore::PlayLibraryOps {

// Display regions: 0 is the port's own window, 1 a second display of the same picture.
constexpr int kOwnWindowRegion = 0;
constexpr int kSecondWindowRegion = 1;

// A rectangle of the decoded picture, in picture pixels; all zeros means the whole picture.
struct PictureRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
static_assert(sizeof(PictureRect) == 16);

// Region 0: the port's window shows only `source`, scaled to fill it. Region 1: `window` shows the
// picture too while `enable` is true.
int SetDisplayRegion(const ComponentContext* context, int port, int region, const PictureRect& source,
                     intptr_t window, bool enable);

// Writes a raw frame (planar YUV 4:2:0, type 3) of width x height as a bitmap file.
int ConvertToBmpFile(const ComponentContext* context, const char* buffer, int size, int width, int height,
                     const char* path);

// Calls `callback` for every demultiplexed frame of the port; null removes it.
int SetDemuxCallBack(const ComponentContext* context, int port, ReelcastApi::DemuxCallback callback,
                     void* user);

// The video width and height (query kind 3 into a 24-byte buffer); they stay unchanged on failure.
int QueryVideoSize(const ComponentContext* context, int port, int* width, int* height);

// What callers read of a demultiplexer callback's descriptions; 0 for a null description.
int DemuxFrameKind(const void* frameInfo);      // the int at byte 0: 1 for a video frame
int DemuxVideoEncoding(const void* frameInfo);  // the int at byte 8
int DemuxExtraValue(const void* extraInfo);     // the int at byte 28 of the second description

}  // namespace Avcore::PlayLibraryOps
