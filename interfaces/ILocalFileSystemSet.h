#pragma once
// The host's file service over UTF-8 paths and its file dialogs.
// Registered empty under the object name "".

#include <cstdio>

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct ILocalFileSystemSet {
    // 0: (unused, path)
    fastdelegate::FastDelegate2<const char*, const char*, bool> CreateDirectoryPath;
    // 1: the path separator text
    fastdelegate::FastDelegate0<const char*> GetRootPath;
    // 2: left empty by the hosts
    fastdelegate::FastDelegate0<> Slot2;
    // 3: (unused, folder, file name, mode)
    fastdelegate::FastDelegate4<const char*, const char*, const char*, const char*, FILE*> OpenFile;
    // 4
    fastdelegate::FastDelegate1<FILE*, int> CloseFile;
    // 5: (path) -> 0 when deleted, -1 otherwise
    fastdelegate::FastDelegate1<const char*, int> DeleteFile;
    // 6: (file, data, element size, count) -> elements written
    fastdelegate::FastDelegate4<FILE*, const void*, int, int, int> WriteFile;
    // 7: (file, offset, buffer, length) -> bytes read, or -1
    fastdelegate::FastDelegate4<FILE*, long, void*, int, int> ReadAt;
    // 8: leaves the file at its start
    fastdelegate::FastDelegate1<FILE*, long> GetFileSize;
    // 9: (unused text)
    fastdelegate::FastDelegate1<const char*, bool> RequestFolderDialog;
    // 10: (filter, unused)
    fastdelegate::FastDelegate2<const char*, const char*, bool> RequestOpenFileDialog;
    // 11: (default name, filter, unused)
    fastdelegate::FastDelegate3<const char*, const char*, const char*, bool> RequestSaveFileDialog;
    // 12: folder of the host library or program
    fastdelegate::FastDelegate0<const char*> GetHostFolder;
};
static_assert(sizeof(ILocalFileSystemSet) == 13 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::ILocalFileSystemSet);
