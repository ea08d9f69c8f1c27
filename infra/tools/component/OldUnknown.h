#pragma once
// Reference operations on component objects; a client's release goes through the instance list.
#include "infra/tools/component/IUnknown.h"

namespace General::Component {

// The new count; a null object stops the process.
int decreaseRefCount(IUnknown* object);
int getRefCount(IUnknown* object);
int addRef(IUnknown* object);
int release(IUnknown* object);

}  // namespace General::Component
