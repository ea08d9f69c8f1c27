/*
 * Records shell requests in one process-wide log and answers them from a switch, both under the
 * same mutex. reset empties the log and accepts again.
 */
#include "platform/Shell.h"

#include <mutex>

namespace platform {
namespace {

struct ShellState {
    std::mutex mutex;
    std::vector<ShellRequest> log;
    bool accepts = true;
};

ShellState& state() {
    static ShellState instance;
    return instance;
}

}  // namespace

bool Shell::execute(const std::string& verb, const std::string& file, const std::string& parameters,
                    const std::string& folder) {
    auto& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    // Logged before the verdict, so refused requests and those with an empty file show up too.
    s.log.push_back(ShellRequest{verb, file, parameters, folder});
    return s.accepts && !file.empty();
}

std::vector<ShellRequest> Shell::log() {
    auto& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    // The copy is made while the guard still holds the mutex.
    return s.log;
}

void Shell::setAccepts(bool accepts) {
    auto& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.accepts = accepts;
}

void Shell::reset() {
    auto& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.log.clear();
    s.accepts = true;
}

}  // namespace platform
