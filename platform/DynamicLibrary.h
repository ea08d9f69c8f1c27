#pragma once

#include <string>

namespace platform {

// Owns one reference to a loaded shared library; loading the same file twice gives the same
// library, and it stays mapped until its last reference is closed.
class DynamicLibrary {
  public:
    DynamicLibrary() = default;
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    ~DynamicLibrary();

    // Not loaded when the file is missing or cannot be loaded; error() then says why.
    static DynamicLibrary load(const std::string& path);

    bool loaded() const { return handle_ != nullptr; }
    explicit operator bool() const { return loaded(); }
    // Null when not loaded or the name is not exported.
    void* symbol(const char* name) const;
    template <typename Function>
    Function function(const char* name) const {
        return reinterpret_cast<Function>(symbol(name));
    }
    // The raw handle, the same for every load of one file: usable as a key.
    void* handle() const { return handle_; }
    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }
    // Drops the reference; false when the loader refused to unload (the handle is gone all the same).
    bool close();

  private:
    void* handle_ = nullptr;
    std::string path_;
    std::string error_;
};

}  // namespace platform
