#include "sdkshelf/wirelink/CallLog.h"

#include <cstdio>
#include <cstdlib>

namespace Wirelink {

void CallLog::Add(std::string line) {
    std::lock_guard<std::mutex> lock(mutex_);
    text_ += line;
    text_ += '\n';
    if (!filePath_.empty()) {
        if (std::FILE* file = std::fopen(filePath_.c_str(), "a")) {
            std::fprintf(file, "%s\n", line.c_str());
            std::fclose(file);
        }
    }
    if (text_.size() <= kMaxBytes) {
        return;
    }
    const size_t cut = text_.find('\n', text_.size() - kMaxBytes / 2);
    text_.erase(0, cut == std::string::npos ? text_.size() : cut + 1);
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
