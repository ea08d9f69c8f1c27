/*
 * Carries out file operations through POSIX and C stream calls, logging most failures and passing
 * the result back. fopen opens a descriptor with flags worked out by openFlags and wraps it in a
 * buffered stream, which the other stream methods take. A folder search keeps its state in a heap
 * SearchHandle that travels to the caller as an integer: findfirst creates it, findnext advances
 * it and findclose frees it.
 */
#include "infra/base/FileDefaultOpt.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "infra/base/CustomAbort.h"
#include "infra/base/PrintLog.h"
#include "infra/base/Singleton.h"

namespace General::Infra {

namespace {

constexpr size_t kStreamBufferSize = 16384;

// An open folder search: the folder, the name pattern, and the folder stream.
struct SearchHandle {
    // Open from a successful findfirst until findclose.
    DIR* folder = nullptr;
    std::string folderPath;
    std::string namePattern;
};

// An empty folder means the current one, and backslashes become slashes, so "logs\old\" turns into
// "logs/old/".
std::string folderForSystem(const std::string& folder) {
    if (folder.empty()) {
        return ".";
    }
    std::string path = folder;
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    return path;
}

// Clears the record first, so a long name is cut but still terminated. If stat fails, as for a
// dangling link, the record keeps the name with zeros elsewhere, and the entry still counts as a
// match.
void fillSearchRecord(const SearchHandle& search, const char* name, FileInfo* info) {
    std::memset(info, 0, sizeof(*info));
    std::strncpy(info->name, name, sizeof(info->name) - 1);
    const std::string path = folderForSystem(search.folderPath) + "/" + name;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return;
    }
    uint16_t attributes = 0;
    // Looks at the owner's write bit only, not at what the calling process may do.
    if ((status.st_mode & S_IWUSR) == 0) {
        attributes |= kFileAttributeReadOnly;
    }
    // ".profile" is hidden, while the folder entries "." and ".." are not.
    if (name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
        attributes |= kFileAttributeHidden;
    }
    if (S_ISDIR(status.st_mode)) {
        attributes |= kFileAttributeDirectory;
    }
    info->attributes = attributes;
    info->creationTime = status.st_ctime;
    info->accessTime = status.st_atime;
    info->writeTime = status.st_mtime;
    info->size = static_cast<int64_t>(static_cast<uint32_t>(status.st_size));
}

// The next entry that matches the pattern; false at the end of the folder.
bool nextMatch(SearchHandle& search, FileInfo* info) {
    while (dirent* entry = readdir(search.folder)) {
        // With no flags, "*" also matches names that start with a dot, so "." and ".." are
        // returned too.
        if (fnmatch(search.namePattern.c_str(), entry->d_name, 0) == 0) {
            fillSearchRecord(search, entry->d_name, info);
            return true;
        }
    }
    return false;
}

std::string withoutFirst(std::string text, char letter) {
    const size_t at = text.find(letter);
    if (at != std::string::npos) {
        text.erase(at, 1);
    }
    return text;
}

}  // namespace

FileDefaultOpt* FileDefaultOpt::instance() {
    return Singleton<FileDefaultOpt>::instance([] { return new FileDefaultOpt(); });
}

// Builds the flags letter by letter, wherever each letter stands. "r" gives 0, which is read-only;
// "w" gives O_CREAT, O_TRUNC and O_WRONLY; "a+" gives O_APPEND, O_CREAT and O_RDWR. A plus sign
// selects O_RDWR alone, so O_WRONLY is added only without it.
int FileDefaultOpt::openFlags(const char* mode) {
    const std::string m = mode;
    auto contains = [&m](char c) { return m.find(c) != std::string::npos; };
    int flags = 0;
    if (contains('a')) {
        flags |= O_APPEND;
    }
    if (!contains('r')) {
        flags |= O_CREAT;
    }
    if (contains('+')) {
        flags |= O_RDWR;
    }
    if (contains('w')) {
        flags |= O_TRUNC;
    }
    if (!contains('+') && !contains('r') && (contains('w') || contains('a'))) {
        flags |= O_WRONLY;
    }
    if (contains('e')) {
        flags |= O_CLOEXEC;
    }
    return flags;  // "b" needs no flag here: there is no newline translation
}

FILE* FileDefaultOpt::fopen(const char* path, const char* mode) {
    if (mode == nullptr) {
        custom_abort("mode != NULL", __PRETTY_FUNCTION__, "File", __LINE__);
    }
    if (std::strlen(mode) == 0) {
        custom_abort("len > 0", __PRETTY_FUNCTION__, "File", __LINE__);
    }
    // A new file is readable and writable by its owner only, less what the umask removes. An
    // existing file keeps its permissions.
    const int descriptor = ::open(path, openFlags(mode), S_IRUSR | S_IWUSR);
    if (descriptor < 0) {
        warnf("this:%p _open get error, errno:%d, errmsg:%s\n", static_cast<void*>(this), errno,
              strerror(errno));
        return nullptr;
    }
    // The letter e has already become O_CLOEXEC and d sets no open flag. The first of each is
    // dropped, so "we" reaches fdopen as "w".
    const std::string streamMode = withoutFirst(withoutFirst(mode, 'e'), 'd');
    FILE* file = ::fdopen(descriptor, streamMode.c_str());
    if (file == nullptr) {
        // Saved before close, which may overwrite errno. A failed fdopen leaves the descriptor
        // open, so it is closed here.
        const int error = errno;
        ::close(descriptor);
        warnf("this:%p _fdopen get error, errno:%d, errmsg:%s\n", static_cast<void*>(this), error,
              strerror(error));
        return nullptr;
    }
    // Must come before any other operation on the stream; the null buffer lets the C runtime
    // allocate its own.
    setvbuf(file, nullptr, _IOFBF, kStreamBufferSize);
    return file;
}

int FileDefaultOpt::fclose(FILE* file) {
    return ::fclose(file);
}

size_t FileDefaultOpt::fread(void* buffer, size_t size, size_t count, FILE* file) {
    const size_t items = ::fread(buffer, size, count, file);
    // Only a stream error with no whole item read is logged. Reading 4-byte items with 3 bytes
    // left returns 0 quietly, and a partial count is returned without a warning.
    if (items == 0 && ferror(file)) {
        warnf("this:%p fread failed or file is ending, expected:%lu, actual:%lu, errno:%d, errmsg:%s\n",
              static_cast<void*>(this), static_cast<unsigned long>(size * count),
              static_cast<unsigned long>(items), errno, strerror(errno));
    }
    return items;
}

size_t FileDefaultOpt::fwrite(const void* buffer, size_t size, size_t count, FILE* file) {
    const size_t items = ::fwrite(buffer, size, count, file);
    if (items == 0 && ferror(file)) {
        warnf("this:%p fwrite failed, expected:%lu, actual:%lu, errno:%d, errmsg:%s\n",
              static_cast<void*>(this), static_cast<unsigned long>(size * count),
              static_cast<unsigned long>(items), errno, strerror(errno));
    }
    return items;
}

int FileDefaultOpt::fflush(FILE* file) {
    return ::fflush(file);
}

int FileDefaultOpt::fseek(FILE* file, long offset, int origin) {
    return ::fseek(file, offset, origin);
}

long FileDefaultOpt::ftell(FILE* file) {
    return ::ftell(file);
}

char* FileDefaultOpt::fgets(char* buffer, int length, FILE* file) {
    char* result = ::fgets(buffer, length, file);
    if (result == nullptr && ferror(file)) {
        warnf("this:%p fgets failed, errno:%d, errmsg:%s\n", static_cast<void*>(this), errno,
              strerror(errno));
    }
    return result;
}

int FileDefaultOpt::fputs(const char* text, FILE* file) {
    const int result = ::fputs(text, file);
    if (result < 0) {
        warnf("this:%p fputs failed, errno:%d, errmsg:%s\n", static_cast<void*>(this), errno,
              strerror(errno));
    }
    return result;
}

int FileDefaultOpt::rename(const char* oldPath, const char* newPath) {
    const int result = ::rename(oldPath, newPath);
    if (result == -1) {
        warnf("this:%p rename failed, errno:%d, errmsg:%s\n", static_cast<void*>(this), errno,
              strerror(errno));
    }
    return result;
}

int FileDefaultOpt::remove(const char* path) {
    const int result = ::remove(path);
    // A missing file still returns -1 but is not logged.
    if (result == -1 && errno != ENOENT) {
        warnf("this:%p remove failed, errno:%d, errmsg:%s\n", static_cast<void*>(this), errno,
              strerror(errno));
    }
    return result;
}

// Splits the pattern at its last slash or backslash: "logs/a*.txt" searches "logs/" for "a*.txt",
// and "a*.txt" alone searches the current folder. Wildcards work only in the name part. Success
// fills info with the first match, and the handle must later go to findclose.
intptr_t FileDefaultOpt::findfirst(const char* pattern, FileInfo* info) {
    if (pattern == nullptr || pattern[0] == '\0') {
        return -1;
    }
    const std::string text = pattern;
    const size_t separator = text.find_last_of("/\\");
    auto* search = new SearchHandle();
    search->folderPath = separator == std::string::npos ? "" : text.substr(0, separator + 1);
    search->namePattern = separator == std::string::npos ? text : text.substr(separator + 1);
    search->folder = opendir(folderForSystem(search->folderPath).c_str());
    if (search->folder == nullptr || !nextMatch(*search, info)) {
        // errno is taken before the cleanup can change it. A folder that opens but holds no match
        // is reported as ENOENT.
        const int error = search->folder == nullptr ? errno : ENOENT;
        if (search->folder != nullptr) {
            closedir(search->folder);
        }
        delete search;
        warnf("this:%p _findfirst failed, errno:%d, errmsg:%s\n", static_cast<void*>(this), error,
              strerror(error));
        return -1;
    }
    return reinterpret_cast<intptr_t>(search);
}

int FileDefaultOpt::findnext(intptr_t handle, FileInfo* info) {
    if (handle == -1 || handle == 0) {
        return -1;
    }
    // At the end of the folder info is left as it was, and the handle still needs findclose.
    return nextMatch(*reinterpret_cast<SearchHandle*>(handle), info) ? 0 : -1;
}

int FileDefaultOpt::findclose(intptr_t handle) {
    if (handle == -1 || handle == 0) {
        return -1;
    }
    auto* search = reinterpret_cast<SearchHandle*>(handle);
    closedir(search->folder);
    delete search;
    return 0;
}

int FileDefaultOpt::mkdir(const char* path) {
    const int result = ::mkdir(path, 0777);
    // An existing path returns -1 without a log line. The parent folder must exist, since only the
    // last level is created.
    if (result == -1 && errno != EEXIST) {
        warnf("this:%p mkdir failed, errno:%d, errmsg:%s\n", static_cast<void*>(this), errno,
              strerror(errno));
    }
    return result;
}

int FileDefaultOpt::rmdir(const char* path) {
    const int result = ::rmdir(path);
    if (result == -1) {
        warnf("this:%p rmdir failed, errno:%d, errmsg:%s\n", static_cast<void*>(this), errno,
              strerror(errno));
    }
    return result;
}

int FileDefaultOpt::statfs(const char* folder, uint64_t* freeToCaller, uint64_t* total, uint64_t* totalFree) {
    struct statvfs volume {};
    if (::statvfs(folder, &volume) != 0) {
        warnf("this:%p statfs failed, errno:%d, errmsg:%s\n", static_cast<void*>(this), errno,
              strerror(errno));
        return -1;
    }
    // Block counts are in units of f_frsize, so 1000 blocks of 4096 give 4096000 bytes. f_bavail
    // leaves out blocks reserved for privileged users, so the caller's figure can be below the
    // total free. Null outputs are skipped.
    const uint64_t unit = volume.f_frsize;
    if (freeToCaller != nullptr) {
        *freeToCaller = volume.f_bavail * unit;
    }
    if (total != nullptr) {
        *total = volume.f_blocks * unit;
    }
    if (totalFree != nullptr) {
        *totalFree = volume.f_bfree * unit;
    }
    return 0;
}

// Failure is not logged, so probing for a file that may be missing stays quiet.
int FileDefaultOpt::access(const char* path, int mode) {
    return ::access(path, mode);
}

int FileDefaultOpt::stat(const char* path, FileInfo* info) {
    struct stat status {};
    const int result = ::stat(path, &status);
    if (result != 0) {
        warnf("this:%p stat failed, errno:%d, errmsg:%s\n", static_cast<void*>(this), errno, strerror(errno));
        return result;
    }
    std::memset(info, 0, sizeof(*info));
    std::strncpy(info->name, path, sizeof(info->name) - 1);
    // Holds the low 16 bits of st_mode, whereas search records hold kFileAttribute flags. The name
    // above is the path as passed in.
    info->attributes = static_cast<uint16_t>(status.st_mode);
    info->creationTime = status.st_ctime;
    info->accessTime = status.st_atime;
    info->writeTime = status.st_mtime;
    info->size = status.st_size;
    return 0;
}

int FileDefaultOpt::control(const char*, int, void*) {
    return -1;
}

// Takes the offset as off_t, so its range does not depend on the width of long.
int FileDefaultOpt::fseek64(FILE* file, int64_t offset, int origin) {
    return ::fseeko(file, offset, origin);
}

int64_t FileDefaultOpt::ftell64(FILE* file) {
    return ::ftello(file);
}

}  // namespace General::Infra
