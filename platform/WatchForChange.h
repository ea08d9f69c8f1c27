#pragma once
// A short busy watch before sleeping: when the next change usually follows within microseconds,
// watching a counter saves the wake-up a sleep would cost.
#include <atomic>
#include <chrono>
#include <cstdint>

namespace platform {

// Watches `counter` for up to `limit`; true when it moved away from `seen`.
inline bool WatchForChange(const std::atomic<std::uint64_t>& counter, std::uint64_t seen,
                           std::chrono::microseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    do {
        for (int i = 0; i < 64; ++i) {
            __builtin_ia32_pause();
            if (counter.load(std::memory_order_acquire) != seen) {
                return true;
            }
        }
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

}  // namespace platform
