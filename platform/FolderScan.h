#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// One entry of a folder search: a file or a folder.
struct FolderEntry {
    std::string name;
    uint64_t size = 0;  // bytes; 0 for a folder
    int64_t creationTime =
        0;  // seconds since 1970; the status-change time where the volume keeps no birth time
    bool folder = false;
};

class FolderScan {
  public:
    // Names (not paths) of the regular files directly in `folder` that end in `suffix`, sorted by
    // name; empty when the folder cannot be read.
    static std::vector<std::string> filesWithSuffix(const std::string& folder, const std::string& suffix);
    // The system's file search: the files and folders directly in `folder` whose names match the
    // wildcard `pattern` ('*' any run of characters, '?' one character, letters in either case),
    // without "." and "..", sorted by name; empty when the folder cannot be read.
    static std::vector<FolderEntry> entriesMatching(const std::string& folder, const std::string& pattern);
    static bool wildcardMatches(const std::string& pattern, const std::string& name);
};

}  // namespace platform
