#pragma once
// ComponentThreadWatch: while the task loop runs, a thread of its own looks every few milliseconds at
// what the component thread runs, and says once on standard error, while it still runs, when one task
// (a page method, a device's completion, a paint) has held the thread past the budget:
//   "Pushport: the component thread has run <what> for <ms> ms and it still runs"
// Every page shares that thread, so such a task holds every page. The time the thread waited for a
// processor (a loaded machine) is not counted against the task. The budget is 200 ms, or the
// milliseconds PUSHPORT_TASK_BUDGET_MS names (a slower build, such as a sanitized one, sets more).
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class ComponentThreadWatch {
  public:
    static constexpr const char* kEnvironmentVariable = "PUSHPORT_TASK_BUDGET_MS";
    static constexpr int64_t kDefaultBudgetMs = 200;

    explicit ComponentThreadWatch(const char* budgetText);
    ComponentThreadWatch(const ComponentThreadWatch&) = delete;
    ComponentThreadWatch& operator=(const ComponentThreadWatch&) = delete;
    ~ComponentThreadWatch();

    // The budget `text` names (1 ms to 1 hour), else the default.
    static int64_t BudgetFrom(const char* text);
    static std::string LineOf(const std::string& what, int64_t ms);
    // How long a task has held the thread: the time since it began, less the time the thread has
    // waited for a processor since the watch first saw it (a loaded machine's turns are not the
    // task's); the whole time where that wait is not known (negative).
    static int64_t HeldMs(int64_t elapsedMs, int64_t waitedAtStartMs, int64_t waitedNowMs);

  private:
    void Watch(int64_t budgetMs);

    std::mutex mutex_;
    std::condition_variable wake_;
    bool ending_ = false;
    std::thread watcher_;
};
