#pragma once
// Microseconds since construction on the monotonic clock.
#include <cstdint>

class CStopwatch {
  public:
    CStopwatch();

    int64_t ElapsedMicroseconds() const;

    static int64_t NowMicroseconds();

  private:
    int64_t m_start;
};
