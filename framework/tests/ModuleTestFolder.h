#pragma once
// A temporary install folder holding copies of the test libraries, removed afterwards.
#include <dlfcn.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace FwTest {

class ModuleTestFolder {
  public:
    ModuleTestFolder() {
        char pattern[] = "/tmp/fw-modules-XXXXXX";
        if (::mkdtemp(pattern) != nullptr) {
            path_ = std::filesystem::canonical(pattern).string();
        }
    }
    ~ModuleTestFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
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
    std::string path_;
};

}  // namespace FwTest
