/*
 * Lists a single folder, without descending into its subfolders, in two ways: entriesMatching
 * filters by wildcard and describes each hit, filesWithSuffix filters by ending and returns names
 * alone. Both use the error-code forms of the directory iterator, so a folder that cannot be
 * opened gives an empty list, and a listing that breaks off midway gives what was found until
 * then, sorted.
 */
#include "platform/FolderScan.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace platform {

namespace {

bool SameLetter(char a, char b) {
    // tolower is undefined for negative values, which the bytes of non-ASCII letters are where
    // char is signed.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

bool Describe(const std::filesystem::path& path, FolderEntry& entry) {
    struct statx status {};
    // With no flags statx follows links, so a link is described by its target, and one whose
    // target is gone fails.
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &status) != 0) {
        return false;
    }
    entry.folder = S_ISDIR(status.stx_mode);
    entry.size = entry.folder ? 0 : status.stx_size;
    entry.creationTime =
        (status.stx_mask & STATX_BTIME) != 0 ? status.stx_btime.tv_sec : status.stx_ctime.tv_sec;
    return true;
}

}  // namespace

bool FolderScan::wildcardMatches(const std::string& pattern, const std::string& name) {
    // Greedy match with one back-track point: the latest '*' and where the name stood then.
    size_t p = 0;
    size_t n = 0;
    size_t star = std::string::npos;
    size_t resume = 0;
    while (n < name.size()) {
        // A '*' in the pattern is kept out of the letter comparison, or a '*' in the name would
        // use it up as a plain character.
        if (p < pattern.size() &&
            (pattern[p] == '?' || (pattern[p] != '*' && SameLetter(pattern[p], name[n])))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string::npos) {
            // Lets the latest '*' take one more character and tries again. For "*ab" and "aab" the
            // first try fails at the second 'a'; the star then takes one 'a' and the rest matches.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // With the name used up, only stars can still match: "a*" fits "a", "a?" does not.
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

std::vector<FolderEntry> FolderScan::entriesMatching(const std::string& folder, const std::string& pattern) {
    std::vector<FolderEntry> found;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) {
        return found;
    }
    for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        if (error) {
            break;
        }
        FolderEntry entry;
        entry.name = entries->path().filename().string();
        // The name is tested first, so only matching entries cost a statx call.
        if (wildcardMatches(pattern, entry.name) && Describe(entries->path(), entry)) {
            found.push_back(std::move(entry));
        }
    }
    std::sort(found.begin(), found.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return found;
}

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
        // An entry whose kind cannot be read is skipped; the scan goes on.
        if (!entries->is_regular_file(kindError)) {
            continue;
        }
        std::string name = entries->path().filename().string();
        // The length test keeps the subtraction from wrapping when the name is shorter than the
        // suffix.
        if (name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            names.push_back(std::move(name));
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace platform
