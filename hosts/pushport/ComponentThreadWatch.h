#pragma once
// ComponentThreadWatch: while the task loop runs, a thread of its own looks every few milliseconds at
// what the component thread runs, and says once on standard error, while it still runs, when one task
// (a page method, a device's completion, a paint) has held the thread past the budget:
//   "Pushport: the component thread has run <what> for <ms> ms and it still runs"
// Every page shares that thread, so such a task holds every page. The budget is 200 ms, or the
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

  private:
    void Watch(int64_t budgetMs);

    std::mutex mutex_;
    std::condition_variable wake_;
    bool ending_ = false;
    std::thread watcher_;
};
