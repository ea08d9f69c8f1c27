/*
 * Gives paths with the same canonical text one shared mutex, held for a PathLock's lifetime. The
 * constructor finds or makes the key's mutex in a process-wide table, then waits on it; the
 * destructor unlocks it and drops the table entry if nobody else shares it. The table's own mutex
 * guards only the map.
 */
#include "platform/PathLock.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <map>

namespace platform {
namespace {

// The locks in use, by key; a lock goes once its last holder let go.
struct LockTable {
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<std::mutex>> locks;
};

LockTable& Table() {
    static LockTable* table = new LockTable;  // threads may still lock while the process ends
    return *table;
}

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

std::string Absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') {
        return path;
    }
    char here[PATH_MAX];
    return ::getcwd(here, sizeof here) != nullptr ? std::string(here) + "/" + path : path;
}

}  // namespace

std::string PathLock::CanonicalPath(const std::string& path) {
    if (path.empty()) {
        return path;
    }
    std::string whole = RealPath(path);
    if (!whole.empty()) {
        return whole;
    }
    const std::string absolute = Absolute(path);
    const std::size_t slash = absolute.rfind('/');
    const std::string folder = RealPath(slash == 0 ? "/" : absolute.substr(0, slash));
    if (folder.empty()) {
        return absolute;
    }
    // A root folder is left out because the tail keeps its slash: an unmade "/a.txt" stays
    // "/a.txt", not "//a.txt".
    return (folder == "/" ? "" : folder) + absolute.substr(slash);
}

PathLock::PathLock(const std::string& path) : key_(CanonicalPath(path)) {
    if (key_.empty()) {
        return;
    }
    LockTable& table = Table();
    {
        std::lock_guard<std::mutex> guard(table.mutex);
        std::weak_ptr<std::mutex>& slot = table.locks[key_];
        mutex_ = slot.lock();
        if (!mutex_) {
            mutex_ = std::make_shared<std::mutex>();
            slot = mutex_;
        }
    }
    // Waited for outside the table's mutex, so a long hold on one path does not stall the others.
    mutex_->lock();
}

PathLock::~PathLock() {
    if (!mutex_) {
        return;
    }
    mutex_->unlock();
    LockTable& table = Table();
    std::lock_guard<std::mutex> guard(table.mutex);
    // Let go before the check, or our own share would keep the entry from expiring; a waiter's
    // share still keeps it.
    mutex_.reset();
    auto it = table.locks.find(key_);
    if (it != table.locks.end() && it->second.expired()) {
        table.locks.erase(it);
    }
}

}  // namespace platform
