#pragma once
// Last error texts by name.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct IErrorInfoMgrSet {
    // 0: (name, info)
    fastdelegate::FastDelegate2<const char*, const char*, bool> SetLastError;
    // 1: (name) -> info, "" when unknown
    fastdelegate::FastDelegate1<const char*, const char*> GetLastError;
    // 2
    fastdelegate::FastDelegate0<const char*> GetAllErrors;
};
static_assert(sizeof(IErrorInfoMgrSet) == 3 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IErrorInfoMgrSet);
