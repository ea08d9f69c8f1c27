#pragma once
// A real small file system for the tests of a full folder: a tmpfs of a few MiB mounted on a fresh
// folder, filled on request until it takes no more byte. Mounting needs root; where the test does not
// run as root (or may not mount), `Mounted()` is false and `Why()` says so, for GTEST_SKIP.
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/RunFolder.h"

namespace PlatformTesting {

class SmallFolder {
  public:
    explicit SmallFolder(std::size_t bytes = 2u << 20) {
        if (::geteuid() != 0) {
            why_ = "mounting a small file system needs root";
            return;
        }
        const std::string options = "size=" + std::to_string(bytes);
        if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            why_ = std::string("tmpfs cannot be mounted here: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~SmallFolder() {
        if (mounted_) {
            ::umount2(path_.c_str(), MNT_DETACH);
        }
    }
    SmallFolder(const SmallFolder&) = delete;
    SmallFolder& operator=(const SmallFolder&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Why() const { return why_; }
    const std::filesystem::path& Path() const { return path_; }

    // Takes every free byte with one file of its own ("filler"), so the next write finds no room.
    void Fill() {
        FILE* file = std::fopen((path_ / kFiller).c_str(), "ab");
        if (file == nullptr) {
            return;
        }
        std::setvbuf(file, nullptr, _IONBF, 0);
        const std::vector<char> block(4096, 'f');
        while (std::fwrite(block.data(), 1, block.size(), file) == block.size()) {
        }
        while (std::fwrite(block.data(), 1, 1, file) == 1) {
        }
        std::fclose(file);
    }
    // Frees what `Fill` took.
    void Empty() {
        std::error_code error;
        std::filesystem::remove(path_ / kFiller, error);
    }

    // Every file below the folder but the filler, with its size.
    std::set<std::pair<std::string, std::uintmax_t>> Files() const {
        std::set<std::pair<std::string, std::uintmax_t>> files;
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(path_, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            if (it->is_regular_file() && it->path().filename() != kFiller) {
                files.emplace(std::filesystem::relative(it->path(), path_).string(), it->file_size());
            }
        }
        return files;
    }

    static constexpr const char* kFiller = "filler";

  private:
    const platform::RunFolder folder_{"small-folder"};
    const std::filesystem::path& path_ = folder_.Path();
    std::string why_;
    bool mounted_ = false;
};

}  // namespace PlatformTesting
