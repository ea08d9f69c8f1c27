/*
 * Replaces interactive dialogs with scripted answers. Each dialog call builds a request and passes
 * it to answer, which logs it and takes the oldest queued answer. All state sits in one
 * process-wide object, and every public call reaches it through script() and its mutex. Answers
 * must be queued before the dialog that should receive them.
 */
#include "platform/FileDialogs.h"

#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>

namespace platform {
namespace {

// In answers, an empty optional is a cancel, which differs from an empty queue only in being used
// up.
struct DialogScript {
    std::mutex mutex;
    std::deque<std::optional<std::string>> answers;
    std::vector<DialogRequest> requests;
    std::vector<std::string> chosen;
};

// The user of the simulated desktop answers from a file named by PP_DIALOG_ANSWERS: one path per
// line, an empty line cancels. Read once, when the process first uses a dialog.
void loadAnswersFromEnvironment(DialogScript& s) {
    const char* path = std::getenv("PP_DIALOG_ANSWERS");
    if (path == nullptr || *path == '\0') {
        return;
    }
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        // Stripping the carriage return first lets a blank line in a CRLF file count as a cancel.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            s.answers.emplace_back(std::nullopt);
        } else {
            s.answers.emplace_back(line);
        }
    }
}

// The static initialiser runs once even with several threads calling, and the answers are loaded
// before anyone else can obtain the object, so loading needs no lock.
DialogScript& script() {
    static DialogScript* instance = [] {
        auto* made = new DialogScript;  // lives until the process ends: dialogs may run on any thread
        loadAnswersFromEnvironment(*made);
        return made;
    }();
    return *instance;
}

}  // namespace

// Goes behind whatever is already waiting, including answers from the environment file; call reset
// first to start from an empty queue.
void FileDialogs::queueChoice(const std::string& path) {
    auto& s = script();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.answers.emplace_back(path);
}

void FileDialogs::queueCancel() {
    auto& s = script();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.answers.emplace_back(std::nullopt);
}

void FileDialogs::reset() {
    auto& s = script();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.answers.clear();
    s.requests.clear();
    s.chosen.clear();
}

// Returns a copy made under the lock, so the caller can read it while dialogs continue on other
// threads.
std::vector<std::string> FileDialogs::chosenPaths() {
    auto& s = script();
    std::lock_guard<std::mutex> guard(s.mutex);
    return s.chosen;
}

std::size_t FileDialogs::pendingAnswers() {
    auto& s = script();
    std::lock_guard<std::mutex> guard(s.mutex);
    return s.answers.size();
}

std::vector<DialogRequest> FileDialogs::requests() {
    auto& s = script();
    std::lock_guard<std::mutex> guard(s.mutex);
    return s.requests;
}

std::optional<std::string> FileDialogs::answer(const DialogRequest& request) {
    auto& s = script();
    std::lock_guard<std::mutex> guard(s.mutex);
    // Logged before the queue is looked at, so cancelled dialogs appear among the requests too.
    s.requests.push_back(request);
    if (s.answers.empty()) {
        return std::nullopt;
    }
    auto chosen = std::move(s.answers.front());
    s.answers.pop_front();
    // Cancels are not recorded as paths, so this list can be shorter than the request log.
    if (chosen) {
        s.chosen.push_back(*chosen);
    }
    return chosen;
}

std::optional<std::string> FileDialogs::openFile(HWND owner, const std::string& filter) {
    return answer(DialogRequest{DialogKind::OpenFile, owner, filter, ""});
}

std::optional<std::string> FileDialogs::saveFile(HWND owner, const std::string& defaultName,
                                                 const std::string& filter) {
    return answer(DialogRequest{DialogKind::SaveFile, owner, filter, defaultName});
}

std::optional<std::string> FileDialogs::browseFolder(HWND owner) {
    return answer(DialogRequest{DialogKind::BrowseFolder, owner, "", ""});
}

}  // namespace platform
