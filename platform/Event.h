#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/Types.h"

namespace platform {

// A waitable event. A manual-reset event stays signalled until reset; an auto-reset event lets
// exactly one waiter through per set.
class Event {
  public:
    Event(bool manualReset, bool initiallySet) : manualReset_(manualReset), set_(initiallySet) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void set();
    void reset();
    WaitResult wait(std::uint32_t timeoutMs = kInfinite);

  private:
    const bool manualReset_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool set_;
};

}  // namespace platform
