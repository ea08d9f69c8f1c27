#pragma once
// The bit rate of a live stream from the device library's byte count, a running total of the stream.
// Each reading adds the bytes since the previous one; a reading below the previous one is a stream
// that started over (a reconnect) and counts from zero. The rate spans the last ten readings.
#include <cstddef>
#include <cstdint>
#include <deque>

namespace Avcore {

class BitRateMeter {
  public:
    // Adds a reading taken at `milliseconds` and answers the bytes per second over the kept readings.
    uint64_t Add(int64_t total, int64_t milliseconds);
    void Clear();

  private:
    struct Sample {
        uint64_t bytes;
        int64_t milliseconds;
    };
    static constexpr std::size_t kMaxSamples = 10;

    std::deque<Sample> samples_;
    int64_t previous_ = 0;
};

}  // namespace Avcore
