/*
 * Picks the file name of a codec's library, then loads that library and binds its entry points
 * into the instance. The two steps meet in lib_name: ChooseLibraryName fills it and
 * LoadCodecLibrary reads it, so the choice must come first. Both dereference instance.listing,
 * which has to be set before either call.
 */
#include "codecs/soundkit/CodecLibrary.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "codecs/soundkit/Diagnostics.h"
#include "framework/ModuleManager.h"

namespace Soundkit {

namespace {

void SetLibraryName(CodecInstance& instance, const std::string& name) {
    std::memset(instance.lib_name, 0, sizeof instance.lib_name);
    // At most 63 of the 64 bytes are copied, so the zero fill above always leaves a terminator.
    std::memcpy(instance.lib_name, name.data(), std::min(name.size(), sizeof instance.lib_name - 1));
}

}  // namespace

int32_t ChooseLibraryName(CodecInstance& instance, const AUDIO_CODEC_Config& config) {
    const CodecListing& listing = *instance.listing;
    if (config.submodule_dynamic_cfgfile == nullptr || *config.submodule_dynamic_cfgfile == nullptr) {
        SetLibraryName(instance, listing.defaultLibrary);
        return 0;
    }
    std::ifstream file(*config.submodule_dynamic_cfgfile);
    if (!file) {
        Mark("open submodule_dynamic_cfgfile failed!!!\n");
        return -1;
    }
    // Without a usable line for the key the name stays empty and the result is still 0;
    // LoadCodecLibrary then reports the failure.
    SetLibraryName(instance, "");
    std::string line;
    while (std::getline(file, line)) {
        // Cutting at a carriage return keeps it out of the name when the file has CRLF line ends.
        line = line.substr(0, line.find_first_of("\r\n"));
        const size_t equals = line.find('=');
        // The text before the first '=' must equal the key exactly, so a space before the sign
        // makes the line pass unmatched.
        if (equals == std::string::npos || line.compare(0, equals, listing.key) != 0 ||
            equals != std::strlen(listing.key)) {
            continue;
        }
        const std::string value = line.substr(equals + 1);
        if (value.size() >= sizeof instance.lib_name) {
            // A name that does not fit is not cut to another library's name: the line is passed by.
            std::fprintf(stderr, "The library name of %s is longer than %zu characters!!!\n", listing.key,
                         sizeof instance.lib_name - 1);
            continue;
        }
        // The loop goes on after a match, so the last fitting line for the key wins.
        SetLibraryName(instance, value);
    }
    return 0;
}

bool LoadCodecLibrary(CodecInstance& instance, const AUDIO_CODEC_Config& config) {
    const CodecListing& listing = *instance.listing;
    const char* name = ErrorName(listing.type);
    const std::string file =
        instance.lib_name[0] == '\0' ? "" : ModuleManager::ModuleFileName(instance.lib_name);
    instance.path = std::string(config.lib_path == nullptr ? "" : config.lib_path) + file;
    if (!file.empty()) {
        instance.library = platform::DynamicLibrary::load(instance.path);
    }
    if (!instance.library) {
        ErrorHeader(name);
        std::fprintf(stderr, "It is failed to LoadLibrary %s  !!!\n", instance.path.c_str());
        return false;
    }
    for (int i = 0; i < listing.entryCount; ++i) {
        const EntryPoint& entry = listing.entries[i];
        instance.entry[entry.role] = instance.library.symbol(entry.name);
        if (instance.entry[entry.role] == nullptr) {
            ErrorHeader(name);
            std::fprintf(stderr, "It is failed to find %s in %s  !!!\n", entry.name, instance.path.c_str());
            // Binding is all or nothing: pointers already bound are cleared so that none outlives
            // the library closed next.
            instance.entry.fill(nullptr);
            instance.library.close();
            return false;
        }
    }
    return true;
}

}  // namespace Soundkit
