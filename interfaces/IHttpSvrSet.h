#pragma once
// Control of the local HTTP server of the web service.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct IHttpSvrSet {
    // 0: (ip, port) -> port, 0 on failure
    fastdelegate::FastDelegate2<const char*, int, int> start;
    // 1: (port)
    fastdelegate::FastDelegate1<int, bool> stop;
    // 2: (port, folder) -> 1, or 0 when no server runs there
    fastdelegate::FastDelegate2<int, const char*, int> setRootPath;
    // 3: port of the media component's server, 0 while none
    fastdelegate::FastDelegate0<unsigned int> getPort;
};
static_assert(sizeof(IHttpSvrSet) == 4 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IHttpSvrSet);
