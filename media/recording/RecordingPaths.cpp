#include "media/recording/RecordingPaths.h"

#include <filesystem>
#include <mutex>
#include <set>

#include "media/core/utils/FileUtf8.h"

namespace Avcore {

namespace {

// One path, however the caller spelled its separators and dots.
std::string Canonical(const std::string& path) {
    return std::filesystem::path(path).lexically_normal().string();
}

struct WritingPaths {
    std::mutex mutex;
    std::set<std::string> paths;
};

WritingPaths& Writing() {
    static WritingPaths writing;
    return writing;
}

}  // namespace

bool ClaimWritingPath(const std::string& path) {
    WritingPaths& writing = Writing();
    std::lock_guard<std::mutex> lock(writing.mutex);
    return writing.paths.insert(Canonical(path)).second;
}

void ReleaseWritingPath(const std::string& path) {
    WritingPaths& writing = Writing();
    std::lock_guard<std::mutex> lock(writing.mutex);
    writing.paths.erase(Canonical(path));
}

bool IsWritingPath(const std::string& path) {
    WritingPaths& writing = Writing();
    std::lock_guard<std::mutex> lock(writing.mutex);
    return writing.paths.count(Canonical(path)) != 0;
}

std::string FreeRecordingName(const Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet>& files,
                              const std::string& directory, const std::string& fileName) {
    const size_t dot = fileName.rfind('.');
    const std::string stem = dot == std::string::npos ? fileName : fileName.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : fileName.substr(dot);
    std::string candidate = fileName;
    for (int n = 1; n < 100000; ++n) {
        const std::string path = JoinRecordingPath(files, directory, candidate);
        if (!FileExists(path.c_str()) && !IsWritingPath(path)) {
            return candidate;
        }
        candidate = stem + "_" + std::to_string(n) + extension;
    }
    return candidate;
}

}  // namespace Avcore
