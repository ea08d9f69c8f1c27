#pragma once
// Download requests with progress and stop callbacks.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct IDownloadMgrSet {
    using ProgressCallback = fastdelegate::FastDelegate1<unsigned int, int>;  // (request ID) -> progress
    using StopCallback = fastdelegate::FastDelegate1<unsigned int, bool>;     // (request ID)

    // 0: -> request ID
    fastdelegate::FastDelegate2<const ProgressCallback*, const StopCallback*, unsigned int> AddDownloadTask;
    // 1
    fastdelegate::FastDelegate1<unsigned int, bool> RemoveDownloadTask;
};
static_assert(sizeof(IDownloadMgrSet) == 2 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IDownloadMgrSet);
