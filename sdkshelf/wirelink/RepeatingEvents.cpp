/*
 * Calls the owner's tick for each subscription when its period has passed. Run sleeps until the
 * earliest due time, collects what is due under the mutex, and ticks with the mutex released. A
 * tick that answers false ends its entry.
 */
#include "sdkshelf/wirelink/RepeatingEvents.h"

#include <vector>

namespace Wirelink {

RepeatingEvents::RepeatingEvents(Tick tick) : tick_(std::move(tick)) {}

RepeatingEvents::~RepeatingEvents() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // The join waits for a tick in progress, so the destructor must not run on the ticking thread.
    if (thread_.joinable()) {
        thread_.join();
    }
}

void RepeatingEvents::Add(int32_t subscription, std::chrono::milliseconds period) {
    if (period.count() <= 0) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Adding a known subscription replaces its period and starts the wait afresh.
        entries_[subscription] = Entry{period, std::chrono::steady_clock::now() + period};
        // Started with the first repeating subscription: a simulator without one keeps no thread.
        if (!thread_.joinable() && !stopping_) {
            thread_ = std::thread(&RepeatingEvents::Run, this);
        }
    }
    // A new entry may be due before the one Run is sleeping towards.
    wake_.notify_all();
}

void RepeatingEvents::Remove(int32_t subscription) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.erase(subscription);
}

void RepeatingEvents::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Needs no wake-up: Run finds nothing due at its old time and then waits for an Add.
    entries_.clear();
}

void RepeatingEvents::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        if (entries_.empty()) {
            wake_.wait(lock);
            continue;
        }
        auto next = entries_.begin()->second.due;
        for (const auto& [subscription, entry] : entries_) {
            next = std::min(next, entry.due);
        }
        if (wake_.wait_until(lock, next) != std::cv_status::timeout) {
            continue;  // added, removed or stopping: look again
        }
        const auto now = std::chrono::steady_clock::now();
        std::vector<int32_t> due;
        for (auto& [subscription, entry] : entries_) {
            if (entry.due <= now) {
                due.push_back(subscription);
                // Counted from now, so periods missed during a slow tick are not caught up.
                entry.due = now + entry.period;
            }
        }
        // The owner's tables have a lock of their own: send without holding this one.
        lock.unlock();
        std::vector<int32_t> gone;
        for (int32_t subscription : due) {
            if (!tick_(subscription)) {
                gone.push_back(subscription);
            }
        }
        lock.lock();
        for (int32_t subscription : gone) {
            entries_.erase(subscription);
        }
    }
}

}  // namespace Wirelink
