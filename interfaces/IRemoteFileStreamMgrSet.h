#pragma once
// Playback streams of recorded files on a device.
// Registered empty under the object names "", "Protocol2", "Protocol3".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"
#include "interfaces/DeviceStartLater.h"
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

    // A start of slot 0, 1 or 2 (kind) with that slot's parameters, for slot 7.
    struct PlaybackRequest {
        enum Kind : int { ByFileInfo = 0, ByRecordFile = 1, ByTime = 2 };
        int kind;
        int deviceID;
        int channel;  // ByTime
        const char* fileInfo;
        const char* locateTime;            // ByFileInfo, ByRecordFile
        const Devlink::RecordTime* start;  // ByTime
        const Devlink::RecordTime* end;    // ByTime
        const DataHandler* data;
        const PositionHandler* position;
    };
    // 7: that start on the device's worker: false with nothing queued (a request the slot refuses
    // at once), else the play handle (<= 0 when it did not start) to the answer, on the component
    // thread. The delegates are called only once the answer handed the stream over.
    fastdelegate::FastDelegate2<const PlaybackRequest*, const LaterAnswer*, bool> PlayBackLater;
};
static_assert(sizeof(IRemoteFileStreamMgrSet) == 8 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IRemoteFileStreamMgrSet);
