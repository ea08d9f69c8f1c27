/*
 * Adapts typed arguments to the play-library bridge and hands the bridge's result codes back
 * unchanged. Rectangles go out as plain int arrays, and records come back as raw bytes. IntAt
 * reads those bytes for both the video size query and the demultiplexer descriptions, so the byte
 * offsets are the only layout knowledge kept here.
 */
#include "media/overlays/PlayLibraryOps.h"

#include <cstring>

#include "media/players/PlayLibrary.h"

namespace Avcore::PlayLibraryOps {
namespace {

constexpr int kVideoSizeBufferBytes = 24;

int IntAt(const void* record, size_t offset) {
    if (record == nullptr) {
        return 0;
    }
    int32_t value = 0;
    // Copying the bytes avoids a misaligned or wrongly typed int access into the record.
    std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof(value));
    return value;
}

}  // namespace

int SetDisplayRegion(const ComponentContext* context, int port, int region, const PictureRect& source,
                     intptr_t window, bool enable) {
    const int rect[4] = {source.left, source.top, source.right, source.bottom};
    return Reel::SetDisplayRegion(context, port, region, rect, window, enable ? 1 : 0);
}

int ConvertToBmpFile(const ComponentContext* context, const char* buffer, int size, int width, int height,
                     const char* path) {
    return Reel::ConvertToBmpFile(context, buffer, size, width, height, ReelcastApi::kPictureI420, path);
}

int SetDemuxCallBack(const ComponentContext* context, int port, ReelcastApi::DemuxCallback callback,
                     void* user) {
    return Reel::SetDemuxCallBack(context, port, callback, user);
}

int QueryVideoSize(const ComponentContext* context, int port, int* width, int* height) {
    char buffer[kVideoSizeBufferBytes] = {};
    int returned = 0;
    const int result = Reel::QueryInfo(context, port, ReelcastApi::kQueryPictureSize, buffer,
                                       kVideoSizeBufferBytes, &returned);
    if (result == 0) {
        return 0;
    }
    // Either output may be null when a caller wants one dimension; the width is at byte 0, the
    // height at byte 4.
    if (width != nullptr) {
        *width = IntAt(buffer, 0);
    }
    if (height != nullptr) {
        *height = IntAt(buffer, 4);
    }
    return result;
}

// Null reaches IntAt, which answers 0, so 0 means either no description or a stored zero.
int DemuxFrameKind(const void* frameInfo) {
    return IntAt(frameInfo, 0);
}

int DemuxVideoEncoding(const void* frameInfo) {
    return IntAt(frameInfo, 8);
}

// A non-null description must have at least 32 readable bytes, 28 before the int and 4 for it.
int DemuxExtraValue(const void* extraInfo) {
    return IntAt(extraInfo, 28);
}

}  // namespace Avcore::PlayLibraryOps
