/*
 * Turns running byte totals into a rate over the last kMaxSamples calls, until Clear starts
 * afresh.
 */
#include "media/players/BitRateMeter.h"

#include <algorithm>

namespace Avcore {

uint64_t BitRateMeter::Add(int64_t total, int64_t milliseconds) {
    total = std::max<int64_t>(total, 0);
    // A total below the previous one counts as a restart from zero: 80 after 500 adds 80.
    const int64_t added = total >= previous_ ? total - previous_ : total;
    previous_ = total;
    samples_.push_back({static_cast<uint64_t>(added), milliseconds});
    if (samples_.size() > kMaxSamples) {
        samples_.pop_front();
    }
    // The oldest sample only marks where the span starts: its bytes arrived before it.
    uint64_t sum = 0;
    for (size_t i = 1; i < samples_.size(); ++i) {
        sum += samples_[i].bytes;
    }
    const int64_t span = samples_.back().milliseconds - samples_.front().milliseconds;
    // A single sample, or times that do not advance, would divide by zero.
    if (span <= 0) {
        return 0;
    }
    // Bytes per second: 3000 bytes over 1500 ms give 2000.
    return sum * 1000 / static_cast<uint64_t>(span);
}

void BitRateMeter::Clear() {
    samples_.clear();
    previous_ = 0;
}

}  // namespace Avcore
