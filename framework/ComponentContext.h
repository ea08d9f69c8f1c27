#pragma once
// The table of 14 delegates that a host lends to every component. Components copy it and call the
// slots they need; a slot whose object is null is empty and must not be called.
#include <cstdint>

#include "framework/Any.h"
#include "framework/FastDelegate.h"

namespace Foundation {
class ISignal;
class IComInterface;
class ITask;
}  // namespace Foundation

// Argument of InvokePageListener: an 8-byte value, then a type code (converted by the page host to
// automation arguments).
struct PageListenerArg {
    int64_t value;
    int32_t type;
};
static_assert(sizeof(PageListenerArg) == 16);

struct ComponentContext {
    fastdelegate::FastDelegate2<const char*, Foundation::ISignal*, bool> RegisterSignal;
    fastdelegate::FastDelegate2<const char*, Foundation::ISignal*, bool> UnregisterSignal;
    fastdelegate::FastDelegate2<const char*, Foundation::Any*, bool> ConnectSignal;
    fastdelegate::FastDelegate2<const char*, Foundation::Any*, bool> DisconnectSignal;
    fastdelegate::FastDelegate3<const char*, const char*, Foundation::Any*, bool> RegisterInterface;
    fastdelegate::FastDelegate2<const char*, const char*, Foundation::Any> GetInterface;
    fastdelegate::FastDelegate2<const char*, const char*, bool> HasInterface;
    fastdelegate::FastDelegate3<const char*, int, Foundation::IComInterface*, bool> RegisterMethod;
    fastdelegate::FastDelegate1<Foundation::ITask*, int> RunTask;
    fastdelegate::FastDelegate2<const char*, const char*, void*> ResolveFunction;
    fastdelegate::FastDelegate1<Foundation::ITask*, bool> RunAndReleaseTask;
    fastdelegate::FastDelegate1<const char*> SendPageText;
    fastdelegate::FastDelegate1<const char*, const char*> CallMethodSync;
    fastdelegate::FastDelegate3<const char*, PageListenerArg*, int> InvokePageListener;

    // Copies the 14 delegates slot by slot; nothing else.
    static void CopyFrom(ComponentContext& target, const ComponentContext& source) { target = source; }
};
static_assert(sizeof(ComponentContext) == 14 * sizeof(fastdelegate::FastDelegate0<>));

// Signatures of the four component exports.
extern "C" {
using CheckModuleFn = void (*)();
using InitModuleFn = bool (*)(const ComponentContext*);
using LoadImplObjectsFn = bool (*)(const ComponentContext*, const char*);
using ClearModuleFn = void (*)(const ComponentContext*);
}

// Marks a function exported from a library: C linkage, visible outside.
#define PP_EXPORT extern "C" __attribute__((visibility("default")))
