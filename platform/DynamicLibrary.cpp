/*
 * Wraps dlopen, dlsym and dlclose so that each object holds at most one loader reference, passed
 * on by moves and released on destruction.
 */
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

#include <utility>

#include "platform/LibraryLoadFlags.h"

namespace platform {

// The source's handle must become null, or both destructors would close the same reference.
DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      path_(std::move(other.path_)),
      error_(std::move(other.error_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
        // Releases the library held so far before its handle is overwritten.
        close();
        handle_ = std::exchange(other.handle_, nullptr);
        path_ = std::move(other.path_);
        error_ = std::move(other.error_);
    }
    return *this;
}

DynamicLibrary::~DynamicLibrary() {
    close();
}

DynamicLibrary DynamicLibrary::load(const std::string& path) {
    DynamicLibrary library;
    library.path_ = path;
    if (path.empty()) {
        library.error_ = "empty library path";
        return library;
    }
    ::dlerror();
    library.handle_ = ::dlopen(path.c_str(), platform::LibraryLoadFlags());
    if (library.handle_ == nullptr) {
        // Read only once, because dlerror clears its message when it returns it.
        const char* reason = ::dlerror();
        library.error_ = reason != nullptr ? reason : "cannot load library";
    }
    return library;
}

void* DynamicLibrary::symbol(const char* name) const {
    if (handle_ == nullptr || name == nullptr) {
        return nullptr;
    }
    return ::dlsym(handle_, name);
}

bool DynamicLibrary::close() {
    if (handle_ == nullptr) {
        return true;
    }
    const bool closed = ::dlclose(handle_) == 0;
    // Cleared even when dlclose fails, so a later close or the destructor does not release the
    // reference twice.
    handle_ = nullptr;
    return closed;
}

}  // namespace platform
