#pragma once
// The stitching library's functions as the panorama program binds them by name, and the records
// that cross to it.
#include <cstdint>

extern "C" {

// The stitching parameters, handed whole and by value; the first value is the image count.
struct PanoStitchParams {
    std::int32_t imageCount;
    std::uint8_t rest[148];
};
static_assert(sizeof(PanoStitchParams) == 152, "the stitching parameter block is 152 bytes");

// One picture: width, height and the request's third value (the channel), then the bytes.
struct PanoImageRecord {
    std::int32_t width;
    std::int32_t height;
    std::int32_t third;
    const std::uint8_t* data;
};
static_assert(sizeof(PanoImageRecord) == 24, "PanoImageRecord: three 32-bit values and a pointer, 64-bit layout");

using SeamweaveCapabilitiesFunction = int (*)();
using SeamweaveGetHandleFunction = int (*)(void** handle, PanoStitchParams params);
using SeamweaveSavePathFunction = int (*)(void* handle, const char* saveFolder);
using SeamweaveImagesFunction = int (*)(void* handle, PanoImageRecord* records);
using SeamweaveDestroyFunction = int (*)(void** handle);

}  // extern "C"

namespace Seamweave {

constexpr const char* kModuleFile = "Seamweave.dll";
constexpr const char* kGetCapablities = "Zor_Wideshot_GetCapablities";
constexpr const char* kGetHandle = "Zor_Wideshot_Get_Handle";
constexpr const char* kSetParamSavePath = "Zor_Wideshot_SetParamSavePath";
constexpr const char* kMainProc = "Zor_Wideshot_MainProc";
constexpr const char* kStitch = "Zor_Wideshot_Stitch";
constexpr const char* kDestroy = "Zor_Wideshot_Destroy";

// The files the library writes into the save folder.
constexpr const char* kProjectFile = "Zor_Pano.pto";
constexpr const char* kConfigFile = "Zor_Pano_Config.dat";
constexpr const char* kPictureFile = "pano.bmp";

}  // namespace Seamweave
