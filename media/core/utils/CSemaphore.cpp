/*
 * Keeps a one-slot signal: Post sets the count under the lock and wakes one waiter, and either
 * Wait consumes it by returning the count to 0.
 */
#include "media/core/utils/CSemaphore.h"

#include <chrono>

namespace Foundation {

bool CSemaphore::Post() {
    std::lock_guard lock(m_mutex);
    if (m_count >= 1) {
        return false;
    }
    m_count = 1;
    m_posted.notify_one();
    return true;
}

void CSemaphore::Wait() {
    std::unique_lock lock(m_mutex);
    m_posted.wait(lock, [this] { return m_count > 0; });
    m_count = 0;
}

bool CSemaphore::Wait(unsigned milliseconds) {
    std::unique_lock lock(m_mutex);
    // An earlier post satisfies the predicate at once, without sleeping.
    if (!m_posted.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_count > 0; })) {
        return false;
    }
    m_count = 0;
    return true;
}

}  // namespace Foundation
