/*
 * Gives the path of the module that holds this function, found from the function's own address.
 */
#include "media/overlays/GetModuleFilePath.h"

#include <cstdio>
#include <string>

#include "platform/ModulePath.h"

namespace Avcore {
namespace {

constexpr std::size_t kPathCapacity = 260;

struct ModulePathBuffer {
    ModulePathBuffer() {
        const std::string path = platform::ModulePath::ofAddress(reinterpret_cast<const void*>(&GetModuleFilePath));
        // Cuts the path to 259 bytes plus the terminator.
        std::snprintf(text, sizeof(text), "%s", path.c_str());
    }
    char text[kPathCapacity] = {};
};

}  // namespace

const char* GetModuleFilePath() {
    // Built once, on the first call; the returned pointer stays valid afterwards.
    static const ModulePathBuffer buffer;
    return buffer.text;
}

}  // namespace Avcore
