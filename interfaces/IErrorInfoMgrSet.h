#pragma once
// Last error texts by name.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct IErrorInfoMgrSet {
    fastdelegate::FastDelegate2<const char*, const char*, bool> SetLastError;  // 0: (name, info)
    fastdelegate::FastDelegate1<const char*, const char*> GetLastError;  // 1: (name) -> info, "" when unknown
    fastdelegate::FastDelegate0<const char*> GetAllErrors;               // 2
};
static_assert(sizeof(IErrorInfoMgrSet) == 3 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IErrorInfoMgrSet);
