/*
 * Defines the stdio-like file, folder and search operations that a file system has to offer.
 * Callers work through a pointer of this base type and hand the FILE or search handle they got
 * back to later calls. The three operations with a body are optional for an implementation, the
 * others are pure.
 */
#pragma once
// Every file operation of the library goes through a file system chosen by path prefix.
#include <cstdint>
#include <cstdio>

#include "infra/base/FileInfo.h"

namespace General::Infra {

class IFileSystem {
  public:
    virtual ~IFileSystem() = default;
    virtual FILE* fopen(const char* path, const char* mode) = 0;
    virtual int fclose(FILE* file) = 0;
    virtual size_t fread(void* buffer, size_t size, size_t count, FILE* file) = 0;
    virtual size_t fwrite(const void* buffer, size_t size, size_t count, FILE* file) = 0;
    virtual int fflush(FILE* file) = 0;
    virtual int fseek(FILE* file, long offset, int origin) = 0;
    virtual long ftell(FILE* file) = 0;
    virtual char* fgets(char* buffer, int length, FILE* file) = 0;
    virtual int fputs(const char* text, FILE* file) = 0;
    virtual int rename(const char* oldPath, const char* newPath) = 0;
    // 0 has to mean success: removeFile and accessFile compare the results of remove and access
    // with it.
    virtual int remove(const char* path) = 0;
    // A search handle, or -1.
    virtual intptr_t findfirst(const char* pattern, FileInfo* info) = 0;
    virtual int findnext(intptr_t handle, FileInfo* info) = 0;
    virtual int findclose(intptr_t handle) = 0;
    virtual int mkdir(const char* path) = 0;
    virtual int rmdir(const char* path) = 0;
    virtual int statfs(const char* folder, uint64_t* freeToCaller, uint64_t* total, uint64_t* totalFree) = 0;
    virtual int access(const char* path, int mode) = 0;
    virtual int stat(const char* path, FileInfo* info) = 0;
    // Reserved; nothing calls it.
    virtual int control(const char*, int, void*) { return 0; }
    // Unless overridden, 64-bit positioning reports failure with -1, so a caller has to check the
    // result.
    virtual int fseek64(FILE*, int64_t, int) { return -1; }
    virtual int64_t ftell64(FILE*) { return -1; }
};

}  // namespace General::Infra
