/*
 * Implements the IFileSystem operations on one shared object that declares no fields. Open state
 * lives in what the caller holds: a FILE pointer from fopen, ended by fclose, or a search handle
 * from findfirst, ended by findclose. Results keep the C runtime's conventions, so callers must
 * still check them.
 */
#pragma once
// The default file system: the C runtime, with each failure reported through the print log.
#include "infra/base/IFileSystem.h"

namespace General::Infra {

class FileDefaultOpt : public IFileSystem {
  public:
    static FileDefaultOpt* instance();

    FILE* fopen(const char* path, const char* mode) override;
    int fclose(FILE* file) override;
    size_t fread(void* buffer, size_t size, size_t count, FILE* file) override;
    size_t fwrite(const void* buffer, size_t size, size_t count, FILE* file) override;
    int fflush(FILE* file) override;
    int fseek(FILE* file, long offset, int origin) override;
    long ftell(FILE* file) override;
    char* fgets(char* buffer, int length, FILE* file) override;
    int fputs(const char* text, FILE* file) override;
    int rename(const char* oldPath, const char* newPath) override;
    int remove(const char* path) override;
    // Returns -1 when nothing matches, and then there is no handle to close.
    intptr_t findfirst(const char* pattern, FileInfo* info) override;
    int findnext(intptr_t handle, FileInfo* info) override;
    // Frees the handle, which must not be used again; 0 and -1 are refused with -1.
    int findclose(intptr_t handle) override;
    int mkdir(const char* path) override;
    int rmdir(const char* path) override;
    int statfs(const char* folder, uint64_t* freeToCaller, uint64_t* total, uint64_t* totalFree) override;
    int access(const char* path, int mode) override;
    int stat(const char* path, FileInfo* info) override;
    int control(const char* path, int operation, void* argument) override;
    int fseek64(FILE* file, int64_t offset, int origin) override;
    int64_t ftell64(FILE* file) override;

    // Open flags for a mode text ("a", "w+", "rb", "we", ...).
    static int openFlags(const char* mode);

  private:
    // Private, so objects come only from instance().
    FileDefaultOpt() = default;
};

}  // namespace General::Infra
