#pragma once
// The scratch folder of one fuzz run: made on first use below the test's temporary folder
// (TEST_TMPDIR) or else the system's, under a name no other run takes, and removed with all it holds
// when the run ends. Several builds and runs fuzz at once on one machine; none sees another's files,
// and none leaves its own behind.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace FuzzSupport {

class FuzzRunFolder {
  public:
    // The run's folder, "<name>-XXXXXX", named by the first call; every later call answers the same.
    static const std::filesystem::path& Of(const char* name) {
        static const FuzzRunFolder folder(name);
        return folder.path_;
    }

    FuzzRunFolder(const FuzzRunFolder&) = delete;
    FuzzRunFolder& operator=(const FuzzRunFolder&) = delete;
    ~FuzzRunFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

  private:
    explicit FuzzRunFolder(const char* name) {
        const char* base = std::getenv("TEST_TMPDIR");
        std::error_code ignored;
        const std::filesystem::path parent = base != nullptr && *base != '\0'
                                                 ? std::filesystem::path(base)
                                                 : std::filesystem::temp_directory_path(ignored);
        std::filesystem::create_directories(parent, ignored);
        std::string pattern = (parent / (std::string(name) + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) {
            __builtin_trap();  // no scratch folder: the run cannot test what it is for
        }
        path_ = pattern;
    }

    std::filesystem::path path_;
};

}  // namespace FuzzSupport
