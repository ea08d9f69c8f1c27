/*
 * Does file work with POSIX calls and C streams on paths that may contain backslashes. OpenFile
 * joins the path, opens a descriptor with flags derived from the mode text and wraps it in a
 * FILE*, which the caller passes to the read, write and size calls and finally to CloseFile.
 * ReadAt and GetFileSize move the stream's single position, so calls on one FILE* affect each
 * other.
 */
#include "framework/HostFileService.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace Foundation {

namespace {

constexpr size_t kFileBufferSize = 16 * 1024;

bool IsWritable(const std::string& path) {
    return ::access(path.c_str(), W_OK) == 0;
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Open flags of a C mode text; false for a text without "r", "w" or "a".
bool ModeToFlags(const char* mode, int& flags) {
    // Other letters such as "b" are ignored. "w+" gives O_RDWR, O_CREAT and O_TRUNC; "r+" gives
    // O_RDWR alone, so the file must exist.
    const bool read = std::strchr(mode, 'r') != nullptr;
    const bool write = std::strchr(mode, 'w') != nullptr;
    const bool append = std::strchr(mode, 'a') != nullptr;
    const bool update = std::strchr(mode, '+') != nullptr;
    if (!read && !write && !append) {
        return false;
    }
    flags = O_CLOEXEC;
    if (update) {
        flags |= O_RDWR;
    } else if (read) {
        flags |= O_RDONLY;
    } else {
        flags |= O_WRONLY;
    }
    if (!read) {
        flags |= O_CREAT;
    }
    if (write) {
        flags |= O_TRUNC;
    }
    if (append) {
        flags |= O_APPEND;
    }
    return true;
}

}  // namespace

std::string HostFileService::NormalizePath(const char* path) {
    std::string text = path != nullptr ? path : "";
    for (char& c : text) {
        if (c == '\\') {
            c = '/';
        }
    }
    return text;
}

bool HostFileService::CreateDirectoryPath(const char* path) {
    if (path == nullptr || path[0] == '\0') {
        return false;
    }
    const std::string full = NormalizePath(path);
    if (Exists(full)) {
        if (IsWritable(full)) {
            return true;
        }
        struct stat info {};
        if (::stat(full.c_str(), &info) != 0) {
            return false;
        }
        // Access is asked again because the owner bits help only a process that runs as the owner.
        return ::chmod(full.c_str(), info.st_mode | S_IRUSR | S_IWUSR) == 0 && IsWritable(full);
    }
    // "/a//b/" makes "/a", then "/a/b": empty parts are skipped. Without a leading slash the
    // levels are relative to the working directory.
    std::string built = full[0] == '/' ? "/" : "";
    size_t start = 0;
    while (start <= full.size()) {
        size_t end = full.find('/', start);
        if (end == std::string::npos) {
            end = full.size();
        }
        const std::string part = full.substr(start, end - start);
        start = end + 1;
        if (part.empty()) {
            continue;
        }
        built += part;
        // EEXIST is accepted because upper levels may exist already or appear meanwhile.
        if (::mkdir(built.c_str(), 0777) != 0 && errno != EEXIST) {
            return false;
        }
        built += "/";
    }
    return Exists(full) && IsWritable(full);
}

FILE* HostFileService::OpenFile(const char* folder, const char* fileName, const char* mode) {
    if (fileName == nullptr || fileName[0] == '\0' || mode == nullptr) {
        return nullptr;
    }
    std::string path = NormalizePath(fileName);
    if (folder != nullptr && folder[0] != '\0') {
        std::string base = NormalizePath(folder);
        // The folder is not empty here, so back() is valid.
        if (base.back() != '/') {
            base += '/';
        }
        path = base + path;
    }
    int flags = 0;
    if (!ModeToFlags(mode, flags)) {
        return nullptr;
    }
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        return nullptr;
    }
    FILE* file = ::fdopen(fd, mode);
    // Without a stream the descriptor still belongs to this method; after success fclose closes
    // both.
    if (file == nullptr) {
        ::close(fd);
        return nullptr;
    }
    // Must come before any other operation on the stream.
    std::setvbuf(file, nullptr, _IOFBF, kFileBufferSize);
    return file;
}

int HostFileService::CloseFile(FILE* file) {
    if (file == nullptr) {
        return -1;
    }
    return std::fclose(file);
}

int HostFileService::DeleteFile(const char* path) {
    if (path == nullptr || path[0] == '\0') {
        return -1;
    }
    return ::unlink(NormalizePath(path).c_str()) == 0 ? 0 : -1;
}

int HostFileService::WriteFile(FILE* file, const void* data, int elementSize, int elementCount) {
    if (file == nullptr || data == nullptr || elementSize <= 0 || elementCount <= 0) {
        return 0;
    }
    // Counts whole elements, not bytes. Data may still sit in the buffer, so a failed write can
    // first show in CloseFile.
    return static_cast<int>(
        std::fwrite(data, static_cast<size_t>(elementSize), static_cast<size_t>(elementCount), file));
}

int HostFileService::ReadAt(FILE* file, long offset, void* buffer, int length) {
    // The seek also allows a read straight after a write on an update stream. It happens even when
    // length is 0.
    if (file == nullptr || std::fseek(file, offset, SEEK_SET) != 0) {
        return -1;
    }
    if (buffer == nullptr || length <= 0) {
        return 0;
    }
    // Fewer bytes than length come back at the end of the file.
    return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(length), file));
}

long HostFileService::GetFileSize(FILE* file) {
    if (file == nullptr || std::fseek(file, 0, SEEK_END) != 0) {
        return -1;
    }
    // Seeking to the end flushed buffered writes, so they are counted.
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    return size;
}

}  // namespace Foundation
