#pragma once
// ControlFile: a file through which a test outside the process drives the simulated devices. One
// thread polls it every 100 ms and hands each whole line appended since its last read to the owner;
// lines already in the file when the watch starts are history and are not acted on.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace Wirelink {

class ControlFile {
  public:
    using LineHandler = std::function<void(const std::string& line)>;

    explicit ControlFile(LineHandler handler) : handler_(std::move(handler)) {}
    ControlFile(const ControlFile&) = delete;
    ControlFile& operator=(const ControlFile&) = delete;
    ~ControlFile() { Stop(); }

    // Starts watching the path; nothing when a watch runs already.
    void Start(const std::string& path);
    // Ends the watch; no line is handled after it returns.
    void Stop();

  private:
    void Run(std::string path, uint64_t offset);
    // The whole lines appended since `offset`; `offset` moves past them.
    static std::string ReadNewLines(const std::string& path, uint64_t& offset);

    LineHandler handler_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace Wirelink
