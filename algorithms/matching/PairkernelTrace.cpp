#include "algorithms/matching/PairkernelTrace.h"

#include <cstdio>

#include "framework/Settings.h"
#include "platform/ModulePath.h"

namespace Pairkernel {

std::string TraceFilePath() {
    const std::string folder = platform::ModulePath::folderOfAddress(reinterpret_cast<const void*>(&TraceFilePath));
    const Foundation::CSettings settings = Foundation::CSettings::LoadFor(folder);
    return settings.GetString(kTraceFileSetting, Foundation::CSettings::UserDataFolder() + "/" + kTraceFileName);
}

void AppendTraceLines(const std::vector<std::string>& lines) {
    FILE* file = std::fopen(TraceFilePath().c_str(), "a");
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
