#pragma once
// File access by UTF-8 path.
#include <cstdint>
#include <cstdio>
#include <vector>

// Mode letters: "a" append, no "r" create, "+" read-write, "w" truncate, "b" binary. Null on failure.
FILE* OpenFileUtf8(const char* mode, const char* path);
// One block of n bytes; the count of bytes moved.
int WriteFileBytes(FILE* file, const void* data, int n);
int ReadFileBytes(FILE* file, void* data, int n);
// The file's length, in 64 bits (a file may pass 4 GiB); the position is 0 afterwards. -1 when it
// cannot be read.
int64_t GetFileLength(FILE* file);
// The whole file; false for a missing or empty one.
bool ReadWholeFileUtf8(const char* path, std::vector<unsigned char>& data);
// How a bounded read of a whole file ended: read, not opened, its length not measured, longer than
// the bound (nothing read), or read short.
enum class BoundedFileRead { Read, NotOpened, Unmeasured, TooLarge, Failed };
// The whole file when it is at most `limit` bytes long, measured before anything is read and read
// into one allocation of that size; `data` is empty unless Read. An empty file is Read.
BoundedFileRead ReadFileUpTo(const char* path, uint64_t limit, std::vector<unsigned char>& data);
int SeekFileFromStart(FILE* file, long position);
void DeleteFileUtf8(const char* path);
bool FileExists(const char* path);
// True when the file exists and cannot be opened for appending.
bool IsFileInUse(const char* path);
// Creates the folder level by level ('\' or '/' separated); true when it exists and is writable.
bool MakeDirectoryPath(const char* path);
// Total free bytes of the volume holding the folder (not the caller's quota); 0 on failure.
uint64_t GetDiskFreeBytes(const char* directory);
