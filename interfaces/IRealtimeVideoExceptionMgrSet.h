#pragma once
// Live-video exceptions reported to the page.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct IRealtimeVideoExceptionMgrSet {
    // 0: (device ID, port, unused x3, error)
    fastdelegate::FastDelegate6<unsigned int, int, int, int, int, int, bool> ReportRealTimeVideoException;
};
static_assert(sizeof(IRealtimeVideoExceptionMgrSet) == 1 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IRealtimeVideoExceptionMgrSet);
