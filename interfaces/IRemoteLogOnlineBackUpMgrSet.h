#pragma once
// Subscription to a device's log stream (outside provider).
// Registered empty under the object names "", "Protocol2", "Protocol3".

#include <cstdint>

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct IRemoteLogOnlineBackUpMgrSet {
    // (session, log text, length): only the text is used.
    using LogTextHandler = fastdelegate::FastDelegate3<int64_t, const char*, int>;

    // 0: (log type, log level, handler)
    fastdelegate::FastDelegate3<int, int, const LogTextHandler*, bool> Subscribe;
    // 1
    fastdelegate::FastDelegate0<bool> Unsubscribe;
};
static_assert(sizeof(IRemoteLogOnlineBackUpMgrSet) == 2 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IRemoteLogOnlineBackUpMgrSet);
