// Fuzz target: any bytes as the codec library file configuration a caller names
// (submodule_dynamic_cfgfile): lines of a key, "=" and a library file name. Every codec of the
// catalogue looks its key up in it; the name chosen must fit its 64-byte field, end inside it and
// hold no line break, and must make a module file name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "codecs/soundkit/AudioHandle.h"
#include "codecs/soundkit/CodecInstance.h"
#include "codecs/soundkit/CodecLibrary.h"
#include "codecs/soundkit/CodecListing.h"
#include "framework/ModuleManager.h"
#include "platform/RunFolder.h"

namespace {

void Check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

const std::string& MapPath() {
    static const std::string path =
        (platform::RunFolder::OfTheProcess("codec-map-fuzz") / "codec-map").string();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream file(MapPath(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const char* path = MapPath().c_str();
    AUDIO_CODEC_Config config{};
    config.submodule_dynamic_cfgfile = &path;
    for (int32_t type = 0; type < kCodecTypeCount; ++type) {
        const Soundkit::CodecListing* listing = Soundkit::FindCodecListing(type);
        if (listing == nullptr) {
            continue;
        }
        Soundkit::CodecInstance instance;
        instance.listing = listing;
        Check(Soundkit::ChooseLibraryName(instance, config) == 0);
        const size_t length = strnlen(instance.lib_name, sizeof instance.lib_name);
        Check(length < sizeof instance.lib_name);
        Check(std::strpbrk(instance.lib_name, "\r\n") == nullptr);
        if (length > 0) {
            Check(!ModuleManager::ModuleFileName(instance.lib_name).empty());
        }
    }
    return 0;
}
