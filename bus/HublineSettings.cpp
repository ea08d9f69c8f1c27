/*
 * Asks dladdr which file holds one of this library's own functions and takes that file's folder as
 * the install folder. The settings of that folder are loaded into a function-local static, so
 * later changes on disk are not seen by a running process.
 */
#include "bus/HublineSettings.h"

#include <dlfcn.h>

namespace {

std::string FolderOf(const std::string& path) {
    // "/opt/bus/x.so" gives "/opt/bus", "/x.so" keeps its "/", and a bare "x.so" gives ".".
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    if (slash == 0) {
        return "/";
    }
    return path.substr(0, slash);
}

}  // namespace

std::string HublineFolder() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(&HublineFolder), &info) == 0 || info.dli_fname == nullptr) {
        return ".";
    }
    return FolderOf(info.dli_fname);
}

const Foundation::CSettings& HublineSettings() {
    static const Foundation::CSettings settings = Foundation::CSettings::LoadFor(HublineFolder());
    return settings;
}

std::string BusDebugLogPath(const Foundation::CSettings& settings) {
    return Foundation::BusDebugLogFile(settings);
}
