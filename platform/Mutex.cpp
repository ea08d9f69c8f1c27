/*
 * Lends ownership to one thread at a time, with owner_ and depth_ guarded by mutex_. wait() sleeps
 * on released_ until depth_ is 0, and release() signals it once the last take is undone.
 */
#include "platform/Mutex.h"

#include "platform/Deadline.h"
#include "platform/ThreadMessages.h"

namespace platform {

Mutex::Mutex(bool initiallyOwned) {
    if (initiallyOwned) {
        owner_ = ThreadMessages::currentThreadId();
        depth_ = 1;
    }
}

WaitResult Mutex::wait(std::uint32_t timeoutMs) {
    const Deadline deadline(timeoutMs);
    const ThreadId self = ThreadMessages::currentThreadId();
    std::unique_lock<std::mutex> lock(mutex_);
    // Taken again without waiting; two waits need two releases.
    if (depth_ > 0 && owner_ == self) {
        ++depth_;
        return WaitResult::Signaled;
    }
    auto isFree = [this] { return depth_ == 0; };
    if (deadline.infinite) {
        released_.wait(lock, isFree);
    } else if (!released_.wait_until(lock, deadline.at, isFree)) {
        return WaitResult::Timeout;
    }
    owner_ = self;
    depth_ = 1;
    return WaitResult::Signaled;
}

bool Mutex::release() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (depth_ == 0 || owner_ != ThreadMessages::currentThreadId()) {
            return false;
        }
        if (--depth_ > 0) {
            return true;
        }
        owner_ = 0;
    }
    // Waking one waiter is enough, since just one can become owner.
    released_.notify_one();
    return true;
}

}  // namespace platform
