/*
 * Guards one count with a mutex: wait sleeps until the count is above zero and takes one, release
 * adds to it and wakes the sleepers. Counts refused at construction leave an object whose wait and
 * release fail.
 */
#include "platform/Semaphore.h"

#include "platform/Deadline.h"

namespace platform {

Semaphore::Semaphore(std::int32_t initialCount, std::int32_t maximumCount)
    : valid_(maximumCount >= 1 && initialCount >= 0 && initialCount <= maximumCount),
      maximum_(maximumCount),
      count_(valid_ ? initialCount : 0) {}

WaitResult Semaphore::wait(std::uint32_t timeoutMs) {
    if (!valid_) {
        return WaitResult::Failed;
    }
    const Deadline deadline(timeoutMs);
    std::unique_lock<std::mutex> lock(mutex_);
    auto available = [this] { return count_ > 0; };
    if (deadline.infinite) {
        released_.wait(lock, available);
    } else if (!released_.wait_until(lock, deadline.at, available)) {
        return WaitResult::Timeout;
    }
    --count_;
    return WaitResult::Signaled;
}

bool Semaphore::release(std::int32_t count, std::int32_t* previousCount) {
    if (!valid_ || count < 1) {
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Subtracts so that a large count cannot overflow: at count 3 of maximum 5, releasing 3
        // fails since 3 > 2.
        if (count > maximum_ - count_) {
            return false;
        }
        if (previousCount != nullptr) {
            *previousCount = count_;
        }
        count_ += count;
    }
    // Wakes all, since count may admit several waiters; the rest find zero and sleep on.
    released_.notify_all();
    return true;
}

}  // namespace platform
