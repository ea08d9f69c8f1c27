#include "sdkshelf/wirelink/CallLog.h"

namespace Wirelink {

void CallLog::Add(std::string line) {
    std::lock_guard<std::mutex> lock(mutex_);
    text_ += line;
    text_ += '\n';
    if (text_.size() <= kMaxBytes) {
        return;
    }
    const size_t cut = text_.find('\n', text_.size() - kMaxBytes / 2);
    text_.erase(0, cut == std::string::npos ? text_.size() : cut + 1);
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
