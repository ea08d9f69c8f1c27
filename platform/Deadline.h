#pragma once

#include <chrono>
#include <cstdint>

#include "platform/Types.h"

namespace platform {

// Turns a wait time in milliseconds (kInfinite = none) into a point in time.
struct Deadline {
    using Clock = std::chrono::steady_clock;

    explicit Deadline(std::uint32_t timeoutMs)
        : infinite(timeoutMs == kInfinite),
          at(Clock::now() + std::chrono::milliseconds(infinite ? 0 : timeoutMs)) {}

    bool infinite;
    Clock::time_point at;
};

}  // namespace platform
