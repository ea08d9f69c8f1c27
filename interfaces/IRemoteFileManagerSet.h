#pragma once
// Files on a device.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct IRemoteFileManagerSet {
    using ProgressHandler = fastdelegate::FastDelegate3<int, int, const char*>;  // (piece, piece count, text)

    // 0: (device ID, remote path, local path)
    fastdelegate::FastDelegate3<int, const char*, const char*, bool> DownloadFile;
    // 1: (device ID, local path, remote folder, remote name)
    fastdelegate::FastDelegate4<int, const char*, const char*, const char*, bool> UploadFile;
    // 2: (device ID, remote path, local path)
    fastdelegate::FastDelegate3<int, const char*, const char*, bool> DownloadPiece;
    // 3: 1 success, 0 failure, -reason
    fastdelegate::FastDelegate6<int, const char*, const char*, const char*, unsigned int,
                                const ProgressHandler*, int>
        SubcontractUploadFile;
};
static_assert(sizeof(IRemoteFileManagerSet) == 4 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IRemoteFileManagerSet);
