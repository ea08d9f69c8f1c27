#pragma once
// Device events, snapshots and face libraries of the device client.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"
#include "interfaces/types/FaceAppendRecord.h"
#include "interfaces/types/WorkSuitAppendRecord.h"

namespace Partsdeck {

struct ISnapManagerSet {
    // (source, alarm type, record, picture, picture length, device ID, channel of the notification (-1 when
    // it names none)) -> int; runs on the device client's thread.
    using SnapConsumer = fastdelegate::FastDelegate7<void*, int, void*, unsigned char*, int, int, int, int>;

    // 0: (device ID, channel, proc type, 0, consumer) -> 1 accepted
    fastdelegate::FastDelegate5<int, int, int, int, const SnapConsumer*, int> AttachSnap;
    // 1: (device ID, channel, proc type)
    fastdelegate::FastDelegate3<int, int, int, bool> DetachSnap;
    // 2: (device ID, person, output record, wait ms)
    fastdelegate::FastDelegate4<int, const FaceAppendRecord*, void*, int, int> AppendFaces;
    // 3: (device ID, channel, times)
    fastdelegate::FastDelegate3<int, int, int, bool> Snapshot;
    // 4: (device ID, work suit, output record, wait ms)
    fastdelegate::FastDelegate4<int, const WorkSuitAppendRecord*, void*, int, int> AppendWorkSuits;
    // 5: (event code, pass through)
    fastdelegate::FastDelegate2<const char*, bool, bool> SetStoreFilterType;
};
static_assert(sizeof(ISnapManagerSet) == 6 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::ISnapManagerSet);
