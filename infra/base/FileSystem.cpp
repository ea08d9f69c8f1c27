/*
 * Routes a path to a file system and runs small operations on it. The lookup compares the path
 * with the table's prefixes and falls back to the FileDefaultOpt instance, also for a null path.
 * removeFile and accessFile turn a result of 0 into true, while makeDirectories judges by what
 * exists at the end.
 */
#include "infra/base/FileSystem.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "infra/base/FileDefaultOpt.h"

namespace General::Infra {

namespace {

struct FileSystemEntry {
    char prefix[256];
    IFileSystem* fileSystem;
};

// No operation registers a file system, so every path goes to the default one.
constexpr int kMaxFileSystems = 31;
const FileSystemEntry g_fileSystems[kMaxFileSystems] = {};

}  // namespace

IFileSystem* defaultFileSystem() {
    return FileDefaultOpt::instance();
}

IFileSystem* getFileSystem(const char* path) {
    if (path != nullptr) {
        for (const auto& entry : g_fileSystems) {
            // An empty prefix would match any path, so blank entries are passed over.
            const size_t length = strnlen(entry.prefix, sizeof(entry.prefix));
            if (length > 0 && entry.fileSystem != nullptr && std::strncmp(path, entry.prefix, length) == 0) {
                return entry.fileSystem;
            }
        }
    }
    return defaultFileSystem();
}

bool removeFile(const char* path) {
    return getFileSystem(path)->remove(path) == 0;
}

bool accessFile(const char* path, int mode) {
    return getFileSystem(path)->access(path, mode) == 0;
}

bool makeDirectories(const char* path) {
    if (path == nullptr || path[0] == '\0') {
        return false;
    }
    std::string text = path;
    for (char& c : text) {
        if (c == '\\') {
            c = '/';
        }
    }
    IFileSystem* fileSystem = getFileSystem(path);
    // Starting at 1 skips the root slash: "/a/b/c" makes "/a" and "/a/b" here and the full path
    // below. Results are ignored because mkdir also fails for a folder that exists; the final stat
    // decides.
    for (size_t at = text.find('/', 1); at != std::string::npos; at = text.find('/', at + 1)) {
        fileSystem->mkdir(text.substr(0, at).c_str());
    }
    fileSystem->mkdir(text.c_str());
    struct stat status {};
    return ::stat(text.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace General::Infra
