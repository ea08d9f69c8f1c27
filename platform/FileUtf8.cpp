/*
 * Opens, reads, writes, measures and deletes files by way of POSIX descriptors wrapped in stdio
 * streams, and creates folder paths. OpenFileUtf8 is the one place that opens a file: the
 * whole-file readers and the existence and in-use tests go through it and close the stream before
 * they return. A caller that takes a stream from it owns that stream and ends it with fclose,
 * which closes the descriptor too.
 */
#include "platform/FileUtf8.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

constexpr size_t kStreamBufferSize = 16 * 1024;

// Reading alone sets no flag, because O_RDONLY is 0 on Linux. So "rb" gives 0, "w" gives O_CREAT,
// O_TRUNC and O_WRONLY, and "a+" gives O_APPEND, O_CREAT and O_RDWR.
int openFlags(const char* mode) {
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
    return flags;
}

bool isWritableFolder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && ::access(path.c_str(), W_OK) == 0;
}

}  // namespace

FILE* OpenFileUtf8(const char* mode, const char* path) {
    if (mode == nullptr || mode[0] == '\0' || path == nullptr) {
        return nullptr;
    }
    // The permission bits count only when the file is created: its owner may then read and write
    // it, others get nothing.
    const int descriptor = ::open(path, openFlags(mode), S_IRUSR | S_IWUSR);
    if (descriptor < 0) {
        return nullptr;
    }
    FILE* file = ::fdopen(descriptor, mode);
    // Without a stream nothing else owns the descriptor, so it has to be closed here or it would
    // leak.
    if (file == nullptr) {
        ::close(descriptor);
        return nullptr;
    }
    // The buffer must be set before the first read or write on the stream.
    setvbuf(file, nullptr, _IOFBF, kStreamBufferSize);
    return file;
}

int WriteFileBytes(FILE* file, const void* data, int n) {
    if (file == nullptr || data == nullptr || n <= 0) {
        return 0;
    }
    // With an element size of 1 the result counts bytes, so a short write shows as a number below
    // n. The bytes may still sit in the stream's buffer until it is flushed or closed.
    return static_cast<int>(fwrite(data, 1, static_cast<size_t>(n), file));
}

int ReadFileBytes(FILE* file, void* data, int n) {
    if (file == nullptr || data == nullptr || n <= 0) {
        return 0;
    }
    return static_cast<int>(fread(data, 1, static_cast<size_t>(n), file));
}

bool ReadWholeFileUtf8(const char* path, std::vector<unsigned char>& data) {
    data.clear();
    FILE* file = OpenFileUtf8("rb", path);
    if (file == nullptr) {
        return false;
    }
    unsigned char chunk[65536];
    size_t read = 0;
    // Reading until a count of zero needs no length beforehand, so files that report a length of
    // 0, as those under /proc do, are read as well.
    while ((read = fread(chunk, 1, sizeof(chunk), file)) > 0) {
        data.insert(data.end(), chunk, chunk + read);
    }
    fclose(file);
    return !data.empty();
}

// Measures by seeking to the end and back, so a stream that cannot seek, such as a pipe, gives -1.
int64_t GetFileLength(FILE* file) {
    if (file == nullptr || fseeko(file, 0, SEEK_END) != 0) {
        return -1;
    }
    const off_t length = ftello(file);
    if (fseeko(file, 0, SEEK_SET) != 0) {
        return -1;
    }
    return static_cast<int64_t>(length);
}

BoundedFileRead ReadFileUpTo(const char* path, uint64_t limit, std::vector<unsigned char>& data) {
    data.clear();
    FILE* file = OpenFileUtf8("rb", path);
    if (file == nullptr) {
        return BoundedFileRead::NotOpened;
    }
    const int64_t length = GetFileLength(file);
    if (length < 0) {
        fclose(file);
        return BoundedFileRead::Unmeasured;
    }
    // Negative lengths have returned above, so the cast cannot turn -1 into a huge number.
    if (static_cast<uint64_t>(length) > limit) {
        fclose(file);
        return BoundedFileRead::TooLarge;
    }
    data.resize(static_cast<size_t>(length));
    // An empty file skips the read; 0 then equals the size of `data` and the result is Read.
    const size_t read = data.empty() ? 0 : fread(data.data(), 1, data.size(), file);
    // A file that grew meanwhile is read as long as it was measured; one that shrank failed.
    fclose(file);
    if (read != data.size()) {
        data.clear();
        return BoundedFileRead::Failed;
    }
    return BoundedFileRead::Read;
}

int SeekFileFromStart(FILE* file, long position) {
    if (file == nullptr) {
        return -1;
    }
    return fseek(file, position, SEEK_SET);
}

void DeleteFileUtf8(const char* path) {
    if (path != nullptr) {
        ::unlink(path);
    }
}

bool FileExists(const char* path) {
    if (path == nullptr) {
        return false;
    }
    FILE* file = OpenFileUtf8("r", path);
    if (file == nullptr) {
        return false;
    }
    fclose(file);
    return true;
}

bool IsFileInUse(const char* path) {
    // This test has to come first: opening with "a" creates a missing file.
    if (!FileExists(path)) {
        return false;
    }
    FILE* file = OpenFileUtf8("a", path);
    if (file == nullptr) {
        return true;
    }
    fclose(file);
    return false;
}

bool MakeDirectoryPath(const char* path) {
    if (path == nullptr || path[0] == '\0') {
        return false;
    }
    // Both separators name levels here; the system itself takes only '/'.
    std::string text = path;
    for (char& c : text) {
        if (c == '\\') {
            c = '/';
        }
    }
    struct stat status {};
    // A path that is already there creates nothing. If it is not writable, the result depends on
    // whether its mode can be changed to 0777 (0x1FF).
    if (::stat(text.c_str(), &status) == 0) {
        return ::access(text.c_str(), W_OK) == 0 || ::chmod(text.c_str(), 0x1FF) == 0;
    }
    // A leading '/' keeps the path absolute; other empty parts are skipped.
    std::string growing = text[0] == '/' ? "/" : "";
    size_t start = 0;
    // Each turn takes one part and creates the path grown so far. "/x//y" makes "/x", skips the
    // empty part between the two separators, then makes "/x/y".
    while (start <= text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != '/') {
            ++end;
        }
        if (end > start) {
            growing += text.substr(start, end - start);
            const bool driveLetter = growing.back() == ':';
            // A level that exists already is expected, and a part ending in ':' may fail without
            // ending the walk.
            if (::mkdir(growing.c_str(), 0777) != 0 && errno != EEXIST && !driveLetter) {
                return false;
            }
            growing += '/';
        }
        start = end + 1;
    }
    // EEXIST also comes back when a plain file has the name, so the finished path is checked to be
    // a folder.
    return isWritableFolder(text);
}

uint64_t GetDiskFreeBytes(const char* directory) {
    struct statvfs volume {};
    if (directory == nullptr || ::statvfs(directory, &volume) != 0) {
        return 0;
    }
    // The block count is in units of f_frsize; widening it first keeps the product in 64 bits.
    return static_cast<uint64_t>(volume.f_bfree) * volume.f_frsize;
}
