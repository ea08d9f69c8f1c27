#pragma once
// The panorama program's request, written by the media component into the channel "Stitchery".
#include <cstddef>
#include <cstdint>

#include "sdkshelf/seamweave/SeamweaveApi.h"

namespace Matching {

constexpr std::size_t kFolderTextBytes = 260;

struct PanoStitchRequest {
    std::int32_t imageSize;  // bytes of each picture in "pano_imageData.log"
    std::int32_t width;      // copied into every picture record
    std::int32_t height;
    std::int32_t third;      // copied unchanged
    PanoStitchParams params; // handed whole to the stitching library; params.imageCount pictures
    char saveFolder[kFolderTextBytes];  // where the library writes the panorama's files
    char workFolder[kFolderTextBytes];  // the folder of "pano_imageData.log"
};
static_assert(sizeof(PanoStitchRequest) == 688, "PanoStitchRequest is 688 bytes");
static_assert(offsetof(PanoStitchRequest, params) == 16 && offsetof(PanoStitchRequest, saveFolder) == 168 &&
                  offsetof(PanoStitchRequest, workFolder) == 428,
              "PanoStitchRequest offsets");

constexpr const char* kPanoImageFile = "pano_imageData.log";

}  // namespace Matching
