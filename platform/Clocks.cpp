/*
 * Reads one microsecond count, real or manual, and derives the millisecond timer and the tick
 * count from it, so the three agree on the time.
 */
#include "platform/Clocks.h"

#include <atomic>
#include <chrono>

namespace platform::Clocks {
namespace {

std::atomic<bool> g_manual{false};
std::atomic<int64_t> g_manualMicros{0};

int64_t RealMicros() {
    // The first call fixes the zero point, so real time counts from there.
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace

int64_t microseconds() {
    return g_manual.load() ? g_manualMicros.load() : RealMicros();
}

double millisecondTimer() {
    return static_cast<double>(microseconds()) / 1000.0;
}

uint32_t tickCount() {
    // The cast keeps the low 32 bits, so the count wraps to 0 after 4294967295 ms, about 49.7
    // days.
    return static_cast<uint32_t>(microseconds() / 1000);
}

void setManual(bool manual) {
    // A repeated setManual(true) keeps the time already advanced; only the switch from real time
    // takes a new start value.
    if (manual && !g_manual.load()) {
        g_manualMicros.store(RealMicros());
    }
    g_manual.store(manual);
}

void advanceMs(double milliseconds) {
    g_manualMicros.fetch_add(static_cast<int64_t>(milliseconds * 1000.0));
}

}  // namespace platform::Clocks
