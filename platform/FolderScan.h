#pragma once

#include <string>
#include <vector>

namespace platform {

class FolderScan {
  public:
    // Names (not paths) of the regular files directly in `folder` that end in `suffix`, sorted by
    // name; empty when the folder cannot be read.
    static std::vector<std::string> filesWithSuffix(const std::string& folder, const std::string& suffix);
};

}  // namespace platform
