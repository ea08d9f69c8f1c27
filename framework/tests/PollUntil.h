#pragma once
// Waiting in a test for what another thread brings about.
#include <chrono>
#include <thread>

namespace HostTesting {

// Looks at the condition every few milliseconds until it holds; false when it does not within 10 s
// (a hang guard: a test that passes never waits that long).
template <class Condition>
bool PollUntil(Condition condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace HostTesting
