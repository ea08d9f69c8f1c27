/*
 * Keeps a threshold for each module name in a linked list guarded by one mutex. Asking for the
 * level of an unknown module adds it, so a query can change the list. FindLocked takes no lock
 * itself and expects its caller to hold the mutex.
 */
#include "framework/LogLevelTable.h"

namespace Foundation {

LogLevelTable* LogLevelTable::Instance() {
    static LogLevelTable table;
    return &table;
}

LogLevelTable::~LogLevelTable() {
    std::lock_guard<std::mutex> lock(mutex_);
    while (head_ != nullptr) {
        Entry* next = head_->next;
        delete head_;
        head_ = next;
    }
}

LogLevelTable::Entry* LogLevelTable::FindLocked(const std::string& module) {
    for (Entry* entry = head_; entry != nullptr; entry = entry->next) {
        if (entry->module == module) {
            return entry;
        }
    }
    return nullptr;
}

int LogLevelTable::GetLevel(const std::string& module) {
    std::lock_guard<std::mutex> lock(mutex_);
    Entry* entry = FindLocked(module);
    // Search and insertion happen under the same lock; otherwise two threads could both miss the
    // module and add it twice.
    if (entry == nullptr) {
        head_ = new Entry{module, kDefaultThreshold, head_};
        entry = head_;
    }
    return entry->threshold;
}

void LogLevelTable::Add(const std::string& module) {
    std::lock_guard<std::mutex> lock(mutex_);
    Entry* entry = FindLocked(module);
    if (entry == nullptr) {
        head_ = new Entry{module, kDefaultThreshold, head_};
        return;
    }
    entry->threshold = kDefaultThreshold;
}

bool LogLevelTable::IsEnabled(const std::string& module, int level) {
    // Takes no lock here, since GetLevel locks the mutex, which is not recursive. With the default
    // threshold of 3, levels 3 and 4 pass and 2 does not.
    return level >= GetLevel(module);
}

size_t LogLevelTable::Size() {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t count = 0;
    for (Entry* entry = head_; entry != nullptr; entry = entry->next) {
        ++count;
    }
    return count;
}

}  // namespace Foundation
