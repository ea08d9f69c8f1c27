/*
 * Measures elapsed time by subtracting a stored CLOCK_MONOTONIC reading from a new one, so
 * wall-clock changes do not disturb it.
 */
#include "media/core/utils/CStopwatch.h"

#include <ctime>

CStopwatch::CStopwatch() : m_start(NowMicroseconds()) {}

int64_t CStopwatch::ElapsedMicroseconds() const {
    return NowMicroseconds() - m_start;
}

int64_t CStopwatch::NowMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}
