#pragma once
// How every component and outside library is loaded. With PP_KEEP_LIBRARIES_LOADED set (the
// sanitized end-to-end runs set it), a library is never unmapped: its code stays where it was when
// the process ends, so the leak report written at exit can name the functions that allocated in it
// (an unloaded library's frames show only as an unknown module). Closing it still runs nothing
// twice: its static objects are destroyed once, at exit. Header-only so that the loaders of every
// layer (the module manager, the web service, the library wrapper) share it without a link.
#include <dlfcn.h>

#include <cstdlib>

namespace platform {

inline int LibraryLoadFlags() {
    const char* keep = std::getenv("PP_KEEP_LIBRARIES_LOADED");
    const bool keepLoaded = keep != nullptr && keep[0] != '\0' && keep[0] != '0';
    return RTLD_NOW | RTLD_LOCAL | (keepLoaded ? RTLD_NODELETE : 0);
}

}  // namespace platform
