#pragma once
// The host's file service behind slots 0 to 8 of Partsdeck::ILocalFileSystemSet. Paths are UTF-8 and
// may use "\" or "/"; they are joined with "/". Results report failure (false, null, -1); nothing
// throws. The slots run on the caller's thread and share nothing but the root text.
#include <cstdio>
#include <string>

namespace Foundation {

class HostFileService {
  public:
    // Slot 0: creates the folder level by level; true when it exists and is writable afterwards.
    bool CreateDirectoryPath(const char* path);
    // Slot 1: the path separator text.
    const char* GetRootPath() const { return root_.c_str(); }
    // Slot 3: opens folder + "/" + fileName (the name alone for an empty folder) with a C mode text,
    // buffered with 16 KiB; null on failure.
    FILE* OpenFile(const char* folder, const char* fileName, const char* mode);
    // Slot 4: the close result; -1 for a null file.
    int CloseFile(FILE* file);
    // Slot 5: 0 when deleted, -1 otherwise.
    int DeleteFile(const char* path);
    // Slot 6: elements written.
    int WriteFile(FILE* file, const void* data, int elementSize, int elementCount);
    // Slot 7: bytes read at offset from the start, or -1 for a null file or a failed seek.
    int ReadAt(FILE* file, long offset, void* buffer, int length);
    // Slot 8: the size in bytes (-1 for a null file); the file is left at its start.
    long GetFileSize(FILE* file);

    // The forms that take a leading root text, which is not used.
    bool CreateDirectoryPathWithRoot(const char* /*root*/, const char* path) {
        return CreateDirectoryPath(path);
    }
    FILE* OpenFileWithRoot(const char* /*root*/, const char* folder, const char* fileName, const char* mode) {
        return OpenFile(folder, fileName, mode);
    }

    // A path from a page with "\" turned into "/".
    static std::string NormalizePath(const char* path);

  private:
    std::string root_ = "/";
};

}  // namespace Foundation
