/*
 * Passes each failure to the component log and keeps its text in a bounded queue, with one mutex
 * guarding every access to that queue.
 */
#include "fisheye/FisheyeLog.h"

#include <deque>
#include <mutex>

#include "framework/LogWriter.h"

namespace Fisheye {
namespace {

constexpr size_t kKept = 64;

struct Recent {
    std::mutex lock;
    std::deque<std::string> texts;
};

Recent& Lines() {
    // Built on first use, so it is ready even for a call made during static initialisation.
    static Recent recent;
    return recent;
}

}  // namespace

void WriteFailure(const std::string& text, int line, const char* function) {
    Foundation::WriteLogLevel3("FishEye", text, "FisheyeOpt", line, function);
    Recent& recent = Lines();
    std::lock_guard<std::mutex> guard(recent.lock);
    recent.texts.push_back(text);
    if (recent.texts.size() > kKept) {
        recent.texts.pop_front();
    }
}

std::vector<std::string> RecentFailures() {
    Recent& recent = Lines();
    std::lock_guard<std::mutex> guard(recent.lock);
    // The copy is complete before the guard unlocks.
    return {recent.texts.begin(), recent.texts.end()};
}

void ClearRecentFailures() {
    Recent& recent = Lines();
    std::lock_guard<std::mutex> guard(recent.lock);
    recent.texts.clear();
}

}  // namespace Fisheye
