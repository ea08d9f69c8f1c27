#pragma once
// Downloads of records and pictures from the latest login device.
// Registered empty under the object name "Protocol2".

#include <cstdint>

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"
#include "interfaces/DeviceStartLater.h"
#include "interfaces/types/PictureRequest.h"
#include "interfaces/types/RecordFileInfo.h"
#include "interfaces/types/RecordTime.h"

namespace Devlink {
struct MultiFileRequest;  // the device SDK's own record
}  // namespace Devlink

namespace Partsdeck {

struct IRemoteFileDownloadMgrSet {
    using ProgressHandler = fastdelegate::FastDelegate2<int, int>;  // (value 1, value 2)
    // (download handle, progress) -> 0, -1 for a foreign handle, -2 without a progress record
    using PictureHandler = fastdelegate::FastDelegate2<int, const PictureProgress*, int>;

    // 0: (request, error) -> download handle
    fastdelegate::FastDelegate2<Devlink::MultiFileRequest*, int32_t*, int> DownloadMultiFile;
    // 1: -> download handle
    fastdelegate::FastDelegate2<const PictureRequest*, const PictureHandler*, int> DownloadPictures;
    // 2
    fastdelegate::FastDelegate1<int, bool> StopLoadMultiFile;
    // 3
    fastdelegate::FastDelegate1<int, bool> StopMultiFile;
    // 4: (record, save path, mode, progress, error)
    fastdelegate::FastDelegate5<const Devlink::RecordFileInfo*, const char*, int, const ProgressHandler*,
                                int32_t*, int>
        DownloadRecordFile;
    // 5: (channel, record type, start, end, save path, progress, error)
    fastdelegate::FastDelegate7<int, int, const Devlink::RecordTime*, const Devlink::RecordTime*, const char*,
                                const ProgressHandler*, int32_t*, int>
        DownloadByTimeSpan;
    // 6
    fastdelegate::FastDelegate1<int, bool> StopDownload;
    // 7: DownloadPictures started on the device's worker; the answer hears the handle (0 refused).
    // False when nothing was queued (no answer comes then). Progress reaches the handler only once
    // the handle was answered.
    fastdelegate::FastDelegate3<const PictureRequest*, const PictureHandler*, const LaterAnswer*, bool>
        DownloadPicturesLater;
};
static_assert(sizeof(IRemoteFileDownloadMgrSet) == 8 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IRemoteFileDownloadMgrSet);
