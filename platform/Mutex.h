#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/Types.h"

namespace platform {

// An unnamed mutex owned by a thread: the owner may take it again and must release it as often;
// a release by another thread fails.
class Mutex {
  public:
    explicit Mutex(bool initiallyOwned = false);
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    WaitResult wait(std::uint32_t timeoutMs = kInfinite);
    bool release();

  private:
    std::mutex mutex_;
    std::condition_variable released_;
    ThreadId owner_ = 0;
    std::uint32_t depth_ = 0;
};

}  // namespace platform
