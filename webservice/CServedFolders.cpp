/*
 * Keeps a mutex-guarded list of folders with one entry per path: serving a path again replaces its
 * names, withdrawing a path that is not there changes nothing, and readers get the whole list at
 * once.
 */
#include "webservice/CServedFolders.h"

#include <algorithm>
#include <utility>

namespace HttpServer {

CServedFolders& CServedFolders::Instance() {
    static CServedFolders table;
    return table;
}

void CServedFolders::Serve(const std::string& path, std::vector<std::string> bareNames) {
    std::lock_guard<std::mutex> guard(lock_);
    for (Folder& folder : folders_) {
        if (folder.path == path) {
            folder.bareNames = std::move(bareNames);
            return;
        }
    }
    folders_.push_back(Folder{path, std::move(bareNames)});
}

void CServedFolders::Withdraw(const std::string& path) {
    std::lock_guard<std::mutex> guard(lock_);
    folders_.erase(std::remove_if(folders_.begin(), folders_.end(),
                                  [&path](const Folder& folder) { return folder.path == path; }),
                   folders_.end());
}

std::vector<CServedFolders::Folder> CServedFolders::Folders() const {
    std::lock_guard<std::mutex> guard(lock_);
    // Returned as a copy, so the caller walks it without the lock while other threads change the
    // table.
    return folders_;
}

}  // namespace HttpServer
