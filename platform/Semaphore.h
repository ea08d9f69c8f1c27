#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/Types.h"

namespace platform {

// A counting semaphore with a maximum count; a release that would pass the maximum fails and
// changes nothing.
class Semaphore {
  public:
    Semaphore(std::int32_t initialCount, std::int32_t maximumCount);
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // False for counts the system refuses: maximum below 1, initial outside 0..maximum.
    bool valid() const { return valid_; }
    WaitResult wait(std::uint32_t timeoutMs = kInfinite);
    bool release(std::int32_t count = 1, std::int32_t* previousCount = nullptr);

  private:
    const bool valid_;
    const std::int32_t maximum_;
    std::mutex mutex_;
    std::condition_variable released_;
    std::int32_t count_;
};

}  // namespace platform
