#include "platform/FolderScan.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace platform {

std::vector<std::string> FolderScan::filesWithSuffix(const std::string& folder, const std::string& suffix) {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) {
        return names;
    }
    for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        if (error) {
            break;
        }
        std::error_code kindError;
        if (!entries->is_regular_file(kindError)) {
            continue;
        }
        std::string name = entries->path().filename().string();
        if (name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            names.push_back(std::move(name));
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace platform
