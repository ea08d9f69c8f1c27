/*
 * Watches a file for appended text and passes each complete line to the handler on its own thread.
 * Start notes the current size as the offset, Run polls from there, and ReadNewLines moves the
 * offset past the lines it returns. The mutex guards the start and stop state and is not held
 * during reading or handling.
 */
#include "sdkshelf/wirelink/ControlFile.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <vector>

#include "sdkshelf/wirelink/StopThread.h"

namespace Wirelink {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(100);

uint64_t FileSize(const std::string& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    // The file opens at its end, so the position is its size. A missing file gives 0, so one
    // created later is read from its beginning.
    return file ? static_cast<uint64_t>(file.tellg()) : 0;
}

}  // namespace

void ControlFile::Start(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (thread_.joinable() || path.empty()) {
        return;
    }
    stopping_ = false;
    // The size is taken before the thread exists, so lines appended after Start returns count as
    // new.
    thread_ = std::thread(&ControlFile::Run, this, path, FileSize(path));
}

void ControlFile::Stop() {
    StopThread(mutex_, stopping_, thread_, wake_);
}

std::string ControlFile::ReadNewLines(const std::string& path, uint64_t& offset) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return {};
    }
    file.seekg(0, std::ios::end);
    const auto size = static_cast<uint64_t>(file.tellg());
    if (size < offset) {
        offset = 0;  // the file was made anew: all of it is new
    }
    if (size == offset) {
        return {};
    }
    file.seekg(static_cast<std::streamoff>(offset));
    std::string text(static_cast<size_t>(size - offset), '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // The read may deliver less than was asked for; the unfilled rest is dropped.
    text.resize(static_cast<size_t>(file.gcount()));
    // A line still being written waits for its newline.
    const size_t end = text.rfind('\n');
    if (end == std::string::npos) {
        return {};
    }
    text.resize(end + 1);
    // With "a\nbc" the offset moves by 2, and "bc" is read again at the next poll.
    offset += text.size();
    return text;
}

void ControlFile::Run(std::string path, uint64_t offset) {
    std::unique_lock<std::mutex> lock(mutex_);
    // A timeout yields false and leads to a poll; a stop request ends the loop.
    while (!wake_.wait_for(lock, kPollInterval, [this] { return stopping_; })) {
        lock.unlock();
        std::istringstream lines(ReadNewLines(path, offset));
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (!line.empty()) {
                handler_(line);
            }
        }
        lock.lock();
    }
}

}  // namespace Wirelink
