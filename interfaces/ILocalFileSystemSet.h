#pragma once
// The host's file service over UTF-8 paths and its file dialogs.
// Registered empty under the object name "".

#include <cstdio>

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct ILocalFileSystemSet {
    fastdelegate::FastDelegate2<const char*, const char*, bool> CreateDirectoryPath;  // 0: (unused, path)
    fastdelegate::FastDelegate0<const char*> GetRootPath;  // 1: the path separator text
    fastdelegate::FastDelegate0<> Slot2;                   // 2: left empty by the hosts
    fastdelegate::FastDelegate4<const char*, const char*, const char*, const char*, FILE*>
        OpenFile;                                              // 3: (unused, folder, file name, mode)
    fastdelegate::FastDelegate1<FILE*, int> CloseFile;         // 4
    fastdelegate::FastDelegate1<const char*, int> DeleteFile;  // 5: (path) -> 0 when deleted, -1 otherwise
    fastdelegate::FastDelegate4<FILE*, const void*, int, int, int>
        WriteFile;  // 6: (file, data, element size, count) -> elements written
    fastdelegate::FastDelegate4<FILE*, long, void*, int, int>
        ReadAt;  // 7: (file, offset, buffer, length) -> bytes read, or -1
    fastdelegate::FastDelegate1<FILE*, long> GetFileSize;                // 8: leaves the file at its start
    fastdelegate::FastDelegate1<const char*, bool> RequestFolderDialog;  // 9: (unused text)
    fastdelegate::FastDelegate2<const char*, const char*, bool>
        RequestOpenFileDialog;  // 10: (filter, unused)
    fastdelegate::FastDelegate3<const char*, const char*, const char*, bool>
        RequestSaveFileDialog;                               // 11: (default name, filter, unused)
    fastdelegate::FastDelegate0<const char*> GetHostFolder;  // 12: folder of the host library or program
};
static_assert(sizeof(ILocalFileSystemSet) == 13 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::ILocalFileSystemSet);
