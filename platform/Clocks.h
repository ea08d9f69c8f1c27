#pragma once
// The system's clocks as the components read them: the millisecond timer, the performance counter
// in microseconds and the tick count, all from one monotonic source. A test can stop them and move
// them by hand, so that timing rules are checked without waiting.
#include <cstdint>

namespace platform::Clocks {

// Milliseconds of the multimedia timer (with fractions).
double millisecondTimer();
// The performance counter scaled to microseconds.
int64_t microseconds();
// Milliseconds since start-up, as the tick count gives them.
uint32_t tickCount();

// Tests: from now on every clock reads the manual time, which starts where the clocks stood.
void setManual(bool manual);
// Moves the manual time on.
void advanceMs(double milliseconds);

}  // namespace platform::Clocks
