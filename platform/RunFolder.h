#pragma once
// A folder of one's own for the files of a test or a fuzz run: made below the test's temporary folder
// (TEST_TMPDIR) or else the system's, as "<name>-XXXXXX" under a name no other run takes, and removed
// with all it holds when its owner ends. Tests run side by side (ctest -j, several build trees on one
// machine); none sees another's files, and none leaves its own behind. Tests and fuzz drivers reach
// the temporary folder only through this helper (tools/check-test-folders holds them to it).
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

class RunFolder {
  public:
    // A fresh folder "<name>-XXXXXX", removed by the destructor.
    explicit RunFolder(std::string_view name) : path_(Make(TemporaryFolder(), name)) {}
    // The same below another folder (one the code under test reads from only there), made first.
    RunFolder(std::string_view name, const std::filesystem::path& parent) : path_(Make(parent, name)) {}
    ~RunFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    // The system's own temporary root, for a test whose paths must stay short whatever folder the
    // run was given (a name near the file system's limit in a path near the page methods' limit).
    static std::filesystem::path ShortRoot() { return P_tmpdir; }

    const std::filesystem::path& Path() const { return path_; }
    // The path of `name` inside the folder.
    std::string File(std::string_view name) const { return (path_ / name).string(); }

    // The folder of the whole process (a fuzz driver's, one per target): named by the first call,
    // every later call answers the same; removed when the process ends.
    static const std::filesystem::path& OfTheProcess(std::string_view name) {
        static const RunFolder folder(name);
        return folder.path_;
    }

  private:
    static std::filesystem::path TemporaryFolder() {
        const char* base = std::getenv("TEST_TMPDIR");
        std::error_code ignored;
        return base != nullptr && *base != '\0' ? std::filesystem::path(base)
                                                : std::filesystem::temp_directory_path(ignored);
    }
    static std::filesystem::path Make(const std::filesystem::path& parent, std::string_view name) {
        std::error_code ignored;
        std::filesystem::create_directories(parent, ignored);
        std::string pattern = (parent / (std::string(name) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            // No folder of its own: the test cannot test what it is for, nor clean up after itself.
            std::fprintf(stderr, "no run folder below %s\n", parent.c_str());
            std::abort();
        }
        return pattern;
    }

    std::filesystem::path path_;
};

}  // namespace platform
