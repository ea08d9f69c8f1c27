#include "sdkshelf/wirelink/CallLog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace Wirelink {

void CallLog::Add(std::string line) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!filePath_.empty()) {
        if (std::FILE* file = std::fopen(filePath_.c_str(), "a")) {
            std::fprintf(file, "%s\n", line.c_str());
            std::fclose(file);
        }
    }
    AppendNewest(text_, line);
}

void CallLog::AppendNewest(std::string& text, const std::string& line) {
    // One buffer of the bound, taken at the first line: room is made before a line goes in, so it never
    // has to grow.
    if (text.capacity() < kMaxBytes) {
        text.reserve(kMaxBytes);
    }
    if (text.size() + line.size() + 1 > kMaxBytes) {
        const size_t cut = text.find('\n', text.size() / 2);
        text.erase(0, cut == std::string::npos ? text.size() : cut + 1);
    }
    text.append(line, 0, std::min(line.size(), kMaxBytes - 1));
    text += '\n';
}

std::string CallLog::FilePathFromEnvironment() {
    const char* path = std::getenv("WIRELINK_CALL_LOG");
    return path == nullptr ? "" : path;
}

std::string CallLog::Text() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
}

void CallLog::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    text_.clear();
}

}  // namespace Wirelink
