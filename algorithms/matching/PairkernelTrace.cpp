/*
 * Appends lines to a text file whose path comes from the settings, looked up again on every call.
 * Failures stay silent, so tracing does not change the result of the matching call.
 */
#include "algorithms/matching/PairkernelTrace.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "framework/Settings.h"
#include "framework/SystemFiles.h"
#include "platform/ModulePath.h"

namespace Pairkernel {

std::string TraceFilePath() {
    // The address of a function in this library identifies the library's own folder, not that of
    // the program that loaded it.
    const std::string folder = platform::ModulePath::folderOfAddress(reinterpret_cast<const void*>(&TraceFilePath));
    const Foundation::CSettings settings = Foundation::CSettings::LoadFor(folder);
    return Foundation::PairkernelTraceFile(settings);
}

void AppendTraceLines(const std::vector<std::string>& lines) {
    const std::filesystem::path path = TraceFilePath();
    std::error_code ignored;
    // The error code overload reports failure without throwing; fopen then decides.
    std::filesystem::create_directories(path.parent_path(), ignored);
    FILE* file = std::fopen(path.c_str(), "a");
    if (file == nullptr) {
        return;
    }
    for (const std::string& line : lines) {
        std::fprintf(file, "%s\n", line.c_str());
    }
    std::fclose(file);
}

std::string AddressText(const void* address) {
    char text[32];
    std::snprintf(text, sizeof(text), "%p", address);
    return text;
}

}  // namespace Pairkernel
