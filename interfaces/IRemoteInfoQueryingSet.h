#pragma once
// Record searches on a device.
// Registered empty under the object names "", "Protocol2", "Protocol3".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"
#include "interfaces/DeviceStartLater.h"
#include "interfaces/types/RecordFileInfo.h"

namespace Partsdeck {

struct IRemoteInfoQueryingSet {
    // 0: (device ID, channel, record type, year, month, card) -> calendar
    fastdelegate::FastDelegate6<int, int, int, int, int, const char*, const char*> QueryRecordStatus;
    // 1: (device ID, channel, stream, record type, start, end, card) -> query id
    fastdelegate::FastDelegate7<int, int, int, int, const char*, const char*, const char*, int>
        StartRecordQuery;
    // 2: (query id, count) -> JSON text, "" when none
    fastdelegate::FastDelegate2<int, int, const char*> FindNextToJson;
    // 3: (query id, 16 records, found count)
    fastdelegate::FastDelegate3<int, Devlink::RecordFileInfo*, int*, bool> QuickQueryRecordFile;
    // 4: (query id)
    fastdelegate::FastDelegate1<int, bool> CancelQuery;
    // 5: (query id, count, answer) FindNextToJson on the device's worker: false with nothing queued, else
    // the text (1, text; 0 and "" when none) to the answer, on the component thread
    fastdelegate::FastDelegate3<int, int, const LaterAnswer*, bool> FindNextToJsonLater;
    // 6: (device ID, query kind, condition, wait, error) -> find handle
    fastdelegate::FastDelegate5<int, int, void*, int, int*, int> FindFile;
    // 7
    fastdelegate::FastDelegate1<int, bool> FindClose;
    // 8: (find handle, total, wait, error)
    fastdelegate::FastDelegate4<int, int*, int, int*, bool> GetTotalFileCount;
    // 9: (find handle, jump option, wait, error)
    fastdelegate::FastDelegate4<int, void*, int, int*, bool> SetFindingJumpOption;
    // 10: (find handle, count, buffer, size, wait, error) -> entries
    fastdelegate::FastDelegate6<int, int, void*, int, int, int*, int> FindNextFile;
    // 11: QueryRecordStatus on the device's worker: false with nothing queued, else the calendar (1, text;
    // 0 and "" for a login that ended) to the answer, on the component thread
    fastdelegate::FastDelegate7<int, int, int, int, int, const char*, const LaterAnswer*, bool>
        QueryRecordStatusLater;
};
static_assert(sizeof(IRemoteInfoQueryingSet) == 12 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IRemoteInfoQueryingSet);
