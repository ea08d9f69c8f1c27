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
// The file's length; the position is 0 afterwards. -1 when it cannot be read.
int GetFileLength(FILE* file);
// The whole file; false for a missing or empty one.
bool ReadWholeFileUtf8(const char* path, std::vector<unsigned char>& data);
int SeekFileFromStart(FILE* file, long position);
void DeleteFileUtf8(const char* path);
bool FileExists(const char* path);
// True when the file exists and cannot be opened for appending.
bool IsFileInUse(const char* path);
// Creates the folder level by level ('\' or '/' separated); true when it exists and is writable.
bool MakeDirectoryPath(const char* path);
// Total free bytes of the volume holding the folder (not the caller's quota); 0 on failure.
uint64_t GetDiskFreeBytes(const char* directory);
