#pragma once
// Playback streams of recorded files on a device.
// Registered empty under the object names "", "Protocol2", "Protocol3".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"
#include "interfaces/types/RecordTime.h"

namespace Partsdeck {

struct IRemoteFileStreamMgrSet {
    using DataHandler =
        fastdelegate::FastDelegate4<int, int, unsigned char*, int, bool>;  // (data type, 0, data, length)
    using PositionHandler = fastdelegate::FastDelegate3<int, int, int>;    // (total, received, 0)

    // 0: (device ID, file info, locate time, data, position, ignored)
    fastdelegate::FastDelegate6<int, const char*, const char*, const DataHandler*, const PositionHandler*,
                                int*, int>
        PlayBackByFileInfo;
    // 1: ... error code; <= 0 on failure
    fastdelegate::FastDelegate6<int, const char*, const char*, const DataHandler*, const PositionHandler*,
                                int*, int>
        PlayBackByRecordFile;
    // 2: (device ID, channel, file info, start, end, data, position, ignored)
    fastdelegate::FastDelegate8<int, int, const char*, const Devlink::RecordTime*, const Devlink::RecordTime*,
                                const DataHandler*, const PositionHandler*, int*, int>
        PlayBackByTime;
    // 3: (play handle)
    fastdelegate::FastDelegate1<int, bool> FastPlayBack;
    // 4
    fastdelegate::FastDelegate1<int, bool> SlowPlayBack;
    // 5: (play handle, ignored)
    fastdelegate::FastDelegate2<int, int, bool> FastPlayBackEx;
    // 6
    fastdelegate::FastDelegate1<int, bool> StopPlayBack;
};
static_assert(sizeof(IRemoteFileStreamMgrSet) == 7 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IRemoteFileStreamMgrSet);
