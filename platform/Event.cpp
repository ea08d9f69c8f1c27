/*
 * A flag guarded by a mutex, with a condition variable to wake waiters; because wait tests the
 * flag itself, a set made beforehand is not lost.
 */
#include "platform/Event.h"

#include "platform/Deadline.h"

namespace platform {

void Event::set() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        set_ = true;
    }
    if (manualReset_) {
        changed_.notify_all();
        return;
    }
    changed_.notify_one();
}

void Event::reset() {
    std::lock_guard<std::mutex> guard(mutex_);
    set_ = false;
}

WaitResult Event::wait(std::uint32_t timeoutMs) {
    const Deadline deadline(timeoutMs);
    std::unique_lock<std::mutex> lock(mutex_);
    auto isSet = [this] { return set_; };
    if (deadline.infinite) {
        changed_.wait(lock, isSet);
    } else if (!changed_.wait_until(lock, deadline.at, isSet)) {
        return WaitResult::Timeout;
    }
    // Cleared while the lock is still held, so no second waiter can see the same set.
    if (!manualReset_) {
        set_ = false;
    }
    return WaitResult::Signaled;
}

}  // namespace platform
