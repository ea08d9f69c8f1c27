// Fuzz target: any bytes as a picture file of the window library, PNG, JPEG or BMP (told apart by
// the first bytes), read afresh as a button or element picture is. A picture read has pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/Raster.h"
#include "platform/RunFolder.h"
#include "sdkshelf/panekit/PictureFiles.h"

namespace {

const std::string& PicturePath() {
    static const std::string path = (platform::RunFolder::OfTheProcess("picture-fuzz") / "picture").string();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream file(PicturePath(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    platform::Raster picture;
    if (Panekit::PictureFiles::Read(PicturePath(), picture) && picture.empty()) {
        __builtin_trap();
    }
    return 0;
}
