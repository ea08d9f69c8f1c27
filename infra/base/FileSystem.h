#pragma once
// Choosing the file system of a path, and the shortcuts built on it.
#include "infra/base/IFileSystem.h"

namespace General::Infra {

IFileSystem* defaultFileSystem();
// The file system of the first table entry whose prefix begins the path; the default one otherwise.
IFileSystem* getFileSystem(const char* path);
bool removeFile(const char* path);
bool accessFile(const char* path, int mode);
// Creates the folder and every missing parent ('/' or '\' separated); true when it exists afterwards.
bool makeDirectories(const char* path);

}  // namespace General::Infra
