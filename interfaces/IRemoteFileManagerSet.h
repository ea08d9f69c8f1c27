#pragma once
// Files on a device.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"
#include "interfaces/DeviceStartLater.h"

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
    // 4-7: slots 0-3 on the device's worker: false with nothing queued, else the result (1 or 0 for
    // the downloads and the plain upload, slot 3's for the piecewise one; a download whose login
    // ended meanwhile, kLoginEnded) to the answer, on the component thread. A download's file takes
    // its name only when it is answered 1: a login that ended meanwhile, or an answer nobody waits
    // for any more, leaves neither it nor a temporary.
    static constexpr int kLoginEnded = -1;
    // (device ID, remote path, local path, answer)
    fastdelegate::FastDelegate4<int, const char*, const char*, const LaterAnswer*, bool> DownloadFileLater;
    // (device ID, local path, remote folder, remote name, answer)
    fastdelegate::FastDelegate5<int, const char*, const char*, const char*, const LaterAnswer*, bool>
        UploadFileLater;
    // (device ID, remote path, local path, answer)
    fastdelegate::FastDelegate4<int, const char*, const char*, const LaterAnswer*, bool> DownloadPieceLater;
    // (device ID, local path, remote folder, remote name, piece size, answer): no progress is told
    fastdelegate::FastDelegate6<int, const char*, const char*, const char*, unsigned int, const LaterAnswer*,
                                bool>
        SubcontractUploadFileLater;
};
static_assert(sizeof(IRemoteFileManagerSet) == 8 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IRemoteFileManagerSet);
