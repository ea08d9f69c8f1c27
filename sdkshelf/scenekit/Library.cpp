/*
 * Keeps one shared log of calls and one set of commands told to fail, both guarded by a single
 * mutex so that calls from several threads do not corrupt them.
 */
#include "sdkshelf/scenekit/Library.h"

namespace Scenekit {

Library& Library::Instance() {
    static Library library;
    return library;
}

void Library::LogCall(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    callLog_ += line;
    callLog_ += '\n';
}

std::string Library::CallLogText() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return callLog_;
}

void Library::SetFailing(const std::string& command, bool fail) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fail) {
        failing_.insert(command);
    } else {
        failing_.erase(command);
    }
}

bool Library::IsFailing(const char* command) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Null has to be tested before the lookup, which would build a std::string from it.
    return command != nullptr && failing_.count(command) != 0;
}

void Library::Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    callLog_.clear();
    failing_.clear();
}

}  // namespace Scenekit
