#pragma once
// Lines of "<function> name=value ..." recorded for every SDK call, for tests to read back. With the
// environment variable WIRELINK_CALL_LOG naming a file, each line is appended there too, so a test
// outside the process (an end-to-end run) reads the same log.
#include <mutex>
#include <string>

namespace Wirelink {

class CallLog {
  public:
    void Add(std::string line);
    std::string Text() const;
    void Clear();

  private:
    static constexpr size_t kMaxBytes = 4 * 1024 * 1024;  // oldest lines go first beyond this
    mutable std::mutex mutex_;
    std::string text_;
    std::string filePath_ = FilePathFromEnvironment();

    static std::string FilePathFromEnvironment();
};

}  // namespace Wirelink
