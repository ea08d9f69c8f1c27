#pragma once
// One lock per file of the process, whatever page or road names it: the work of two pages on one file
// (an append's truncate-back, two reports into one workbook) never runs at once. The file is known by
// its canonical path (links and "." or ".." resolved; a file not made yet by its folder's), so two
// spellings of one file share the lock. Taken on a worker around the file work, never on the
// component thread.
#include <memory>
#include <mutex>
#include <string>

namespace platform {

class PathLock {
  public:
    // Waits until no other holder of the path's lock is left. An empty path locks nothing.
    explicit PathLock(const std::string& path);
    ~PathLock();
    PathLock(const PathLock&) = delete;
    PathLock& operator=(const PathLock&) = delete;

    // The text the lock is known by ("" for an empty path).
    const std::string& Key() const { return key_; }

    // The canonical path of path, for a file that exists or one that would be made in a folder
    // that exists; the path made absolute otherwise.
    static std::string CanonicalPath(const std::string& path);

  private:
    std::string key_;
    std::shared_ptr<std::mutex> mutex_;
};

}  // namespace platform
