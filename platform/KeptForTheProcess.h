#pragma once
// An object made once and kept for the whole process on purpose (threads may still reach it while
// the process ends, so it is never destroyed). Under the address checker it is told to the leak
// check as such: once the library holding its only pointer is unloaded, the check would otherwise
// take it, and everything it holds, for a leak. Header-only, like the loaders' flags.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace platform {

template <typename T>
T* KeptForTheProcess(T* object) {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_ignore_object(object);
#endif
    return object;
}

}  // namespace platform
