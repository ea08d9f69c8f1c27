/*
 * A second thread wakes at a steady period, asks platform::ComponentThreadActivity what the
 * component thread runs and since when, and writes a line to standard error once that task has
 * passed the budget. Watch keeps the last serial seen and the last one reported in its own locals,
 * so the two threads of this class share only ending_, guarded by mutex_. The constructor starts
 * the thread and the destructor wakes and joins it.
 */
#include "hosts/pushport/ComponentThreadWatch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/ComponentThread.h"

namespace {

constexpr int64_t kLongestBudgetMs = 3600000;

// Watch subtracts the activity's start time from this, so both must be read from the same clock.
int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

ComponentThreadWatch::ComponentThreadWatch(const char* budgetText) {
    watcher_ = std::thread(&ComponentThreadWatch::Watch, this, BudgetFrom(budgetText));
}

ComponentThreadWatch::~ComponentThreadWatch() {
    {
        // Setting the flag under the mutex keeps the wake-up from falling between the watcher's
        // check of ending_ and its sleep, which would delay the join by a whole period.
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    watcher_.join();
}

int64_t ComponentThreadWatch::BudgetFrom(const char* text) {
    if (text == nullptr || *text == '\0') {
        return kDefaultBudgetMs;
    }
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    // The whole text must be a number: "12ms" stops at the "m" and gives the default. Overflow
    // needs no check of its own, since strtoll then returns its largest or smallest value, both
    // out of range.
    if (end == text || *end != '\0' || value < 1 || value > kLongestBudgetMs) {
        return kDefaultBudgetMs;
    }
    return value;
}

std::string ComponentThreadWatch::LineOf(const std::string& what, int64_t ms) {
    return "Pushport: the component thread has run " + (what.empty() ? std::string("a task") : what) +
           " for " + std::to_string(ms) + " ms and it still runs";
}

int64_t ComponentThreadWatch::HeldMs(int64_t elapsedMs, int64_t waitedAtStartMs, int64_t waitedNowMs) {
    // Without a first reading, or with one that goes backwards, the difference means nothing, so
    // nothing is taken off.
    if (waitedAtStartMs < 0 || waitedNowMs < waitedAtStartMs) {
        return elapsedMs;
    }
    // With 250 ms elapsed and the wait gone from 40 to 100 ms, the task held the thread for 190
    // ms, still within a budget of 200. The floor of 0 covers a wait that grew by more than the
    // elapsed time.
    return std::max<int64_t>(0, elapsedMs - (waitedNowMs - waitedAtStartMs));
}

void ComponentThreadWatch::Watch(int64_t budgetMs) {
    // A tenth of the budget between looks, so a task is named soon after it passes it.
    const auto period = std::chrono::milliseconds(std::max<int64_t>(5, budgetMs / 10));
    uint64_t told = 0;
    uint64_t seen = 0;
    int64_t waitedAtFirstLook = -1;
    std::unique_lock<std::mutex> lock(mutex_);
    // The wait gives up the mutex while it sleeps and returns true as soon as ending_ is set;
    // false means a period has passed and it is time to look. A budget of 200 looks every 20 ms,
    // one of 20 every 5 ms.
    while (!wake_.wait_for(lock, period, [this] { return ending_; })) {
        uint64_t serial = 0;
        std::string what;
        const int64_t started = platform::ComponentThreadActivity::StartedMs(serial, what);
        if (started == 0 || serial == told) {
            continue;
        }
        // A new serial is a new task, so its baseline is read afresh. Processor waits before this
        // first look stay counted against the task.
        if (serial != seen) {
            seen = serial;
            waitedAtFirstLook = platform::ComponentThreadActivity::WaitedForProcessorMs();
        }
        const int64_t ran = HeldMs(NowMs() - started, waitedAtFirstLook,
                                   platform::ComponentThreadActivity::WaitedForProcessorMs());
        if (ran < budgetMs) {
            continue;
        }
        // Remembering the serial keeps later looks at the same task silent.
        told = serial;
        const std::string line = LineOf(what, ran);
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    }
}
