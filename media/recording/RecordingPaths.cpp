/*
 * Picks the paths that recordings and snapshots are written to, and keeps one process-wide set of
 * paths now being written. A writer claims its path before opening the file and releases it after
 * closing, while the search for a free recording name consults both that set and the disk. The set
 * is guarded by its own mutex and holds normalised text, so claim, query and release agree however
 * the path was spelled.
 */
#include "media/recording/RecordingPaths.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>

#include "framework/LocalPath.h"
#include "platform/FileNameParts.h"
#include "platform/FileUtf8.h"

namespace Avcore {

namespace {

// One path, however the caller spelled its separators and dots.
std::string Canonical(const std::string& path) {
    // Works on the text alone, so the file need not exist yet: "a/./b//c.mp4" and "a/b/c.mp4" both
    // give "a/b/c.mp4". Symbolic links are not resolved.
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

bool KeepWholeStream(const std::string& partPath, const std::string& path) {
    // A rename within one file system swaps the name in one step, so a reader of the final name
    // never meets half a stream.
    if (std::rename(partPath.c_str(), path.c_str()) == 0) {
        return true;
    }
    DeleteFileUtf8(partPath.c_str());
    return false;
}

bool ClaimWritingPath(const std::string& path) {
    WritingPaths& writing = Writing();
    std::lock_guard<std::mutex> lock(writing.mutex);
    // The insert is test and claim in one step under the lock; its flag is false when the path was
    // already there.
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

namespace {

// "stem_n.ext" of a name or path, the extension being what follows the last dot of its last part.
std::string NumberedName(const std::string& name, int n) {
    // "clip.mp4" with 2 gives "clip_2.mp4".
    return std::string(platform::WithoutExtension(name)) + "_" + std::to_string(n) +
           std::string(platform::ExtensionOf(name));
}

}  // namespace

std::string CreateFreeFile(const std::string& path) {
    std::string candidate = path;
    for (int n = 1; n < 100000; ++n) {
        // O_EXCL makes the existence test and the creation one operation, which also holds against
        // other processes.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        // Only a taken name is worth another number; a missing folder or denied access ends the
        // search.
        if (errno != EEXIST) {
            return "";
        }
        candidate = NumberedName(path, n);
    }
    return "";
}

std::string FreeRecordingName(const Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet>& files,
                              const std::string& directory, const std::string& fileName) {
    std::string candidate = fileName;
    for (int n = 1; n < 100000; ++n) {
        const std::string path = JoinRecordingPath(files, directory, candidate);
        // A claimed path may have no file on disk yet, so both tests are needed. The name is only
        // chosen here, not claimed.
        if (!FileExists(path.c_str()) && !IsWritingPath(path)) {
            return candidate;
        }
        // Numbering starts from the original name each time, giving "a_2.mp4" and not "a_1_2.mp4".
        candidate = NumberedName(fileName, n);
    }
    return candidate;
}

std::string PermittedSnapshotFolder(const Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet>& customer,
                                    const char* keyOrPath) {
    const std::string text = keyOrPath == nullptr ? "" : keyOrPath;
    const bool canRead = customer && !customer->GetStoragePath.empty();
    const char* chosen = text.c_str();
    if (text.empty()) {
        chosen = canRead ? customer->GetStoragePath("LiveSnapshot") : nullptr;
    } else if (canRead && !customer->HasStoragePath.empty() && customer->HasStoragePath(text.c_str())) {
        chosen = customer->GetStoragePath(text.c_str());
    }
    // Covers a storage lookup that gave nothing and an empty text without customer facts.
    if (chosen == nullptr || chosen[0] == '\0') {
        return "";
    }
    return Foundation::CheckLocalPath(chosen, Foundation::PathUse::Write).Path();
}

}  // namespace Avcore
