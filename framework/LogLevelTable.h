#pragma once
// The module level table of the component log writers: one threshold per module name, kept in a
// process-wide list that only grows. Writers run on any thread, so the list is guarded.
#include <mutex>
#include <string>

namespace Foundation {

class LogLevelTable {
  public:
    static constexpr int kDefaultThreshold = 3;

    // The process's table; it lives from library load to process exit.
    static LogLevelTable* Instance();

    // The module's threshold; a module not yet listed is added with the default.
    int GetLevel(const std::string& module);
    // Sets the module's threshold to the default, adding it when absent.
    void Add(const std::string& module);
    // A line of `level` passes when level >= the module's threshold.
    bool IsEnabled(const std::string& module, int level);
    size_t Size();

    LogLevelTable() = default;
    LogLevelTable(const LogLevelTable&) = delete;
    LogLevelTable& operator=(const LogLevelTable&) = delete;
    ~LogLevelTable();

  private:
    struct Entry {
        std::string module;
        int threshold;
        Entry* next;
    };
    Entry* FindLocked(const std::string& module);

    std::mutex mutex_;
    Entry* head_ = nullptr;
};

}  // namespace Foundation
