#include "platform/FileDialogs.h"

#include <deque>
#include <mutex>

namespace platform {
namespace {

struct DialogScript {
    std::mutex mutex;
    std::deque<std::optional<std::string>> answers;
    std::vector<DialogRequest> requests;
    std::vector<std::string> chosen;
};

DialogScript& script() {
    static DialogScript instance;
    return instance;
}

}  // namespace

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
    s.requests.push_back(request);
    if (s.answers.empty()) {
        return std::nullopt;
    }
    auto chosen = std::move(s.answers.front());
    s.answers.pop_front();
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
