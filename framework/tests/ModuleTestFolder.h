#pragma once
// A temporary install folder holding copies of the test libraries, removed afterwards.
#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "platform/RunFolder.h"

namespace FwTest {

class ModuleTestFolder {
  public:
    ModuleTestFolder() : path_(std::filesystem::canonical(folder_.Path()).string()) {}
    ModuleTestFolder(const ModuleTestFolder&) = delete;
    ModuleTestFolder& operator=(const ModuleTestFolder&) = delete;

    const std::string& Path() const { return path_; }

    // Copies a built test library (file name in the test modules folder) to <folder>/<target>.
    bool Add(const std::string& file, const std::string& target) const {
        const std::filesystem::path destination = std::filesystem::path(path_) / target;
        std::error_code error;
        std::filesystem::create_directories(destination.parent_path(), error);
        return std::filesystem::copy_file(std::filesystem::path(FW_TEST_MODULES_DIR) / file, destination,
                                          std::filesystem::copy_options::overwrite_existing, error);
    }

    // An export of a library of this folder that is already loaded; null when not loaded.
    template <class Fn>
    Fn Export(const std::string& target, const char* name) const {
        void* handle = ::dlopen((path_ + "/" + target).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle == nullptr) {
            return nullptr;
        }
        void* address = ::dlsym(handle, name);
        ::dlclose(handle);  // the manager keeps its own reference
        return reinterpret_cast<Fn>(address);
    }

  private:
    const platform::RunFolder folder_{"fw-modules"};
    const std::string path_;
};

}  // namespace FwTest
