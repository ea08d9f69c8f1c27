#pragma once
// Lines of "<function> name=value ..." recorded for every SDK call, for tests to read back. With the
// environment variable WIRELINK_CALL_LOG naming a file, each line is appended there too, so a test
// outside the process (an end-to-end run) reads the same log. The text kept in memory holds the
// newest lines up to kMaxBytes in one buffer of that size, taken at the first line: a process that runs
// for hours (live video logs a line per frame) keeps no more than that.
#include <mutex>
#include <string>

namespace Wirelink {

class CallLog {
  public:
    void Add(std::string line);
    std::string Text() const;
    void Clear();

    // Appends `line` and a newline to `text`, a log of its newest lines within kMaxBytes: the oldest
    // half goes first when the line would not fit, and a longer line is cut.
    static void AppendNewest(std::string& text, const std::string& line);

    static constexpr size_t kMaxBytes = 512 * 1024;  // the oldest half goes first beyond this

  private:
    mutable std::mutex mutex_;
    std::string text_;
    std::string filePath_ = FilePathFromEnvironment();

    static std::string FilePathFromEnvironment();
};

}  // namespace Wirelink
