/*
 * Refuses device packets longer than a fixed size and reports the refusals at a limited rate.
 * AdmitText measures a text and hands its length to Admit, which counts a refusal and calls Tell;
 * only Tell locks, so admitted packets never wait.
 */
#include "media/core/DrawnPacketBound.h"

#include <cstring>

#include "framework/LogWriter.h"

namespace Avcore {

bool DrawnPacketBound::Admit(long long length) {
    if (length >= 0 && static_cast<unsigned long long>(length) <= mostBytes_) {
        return true;
    }
    dropped_.fetch_add(1);
    Tell();
    return false;
}

bool DrawnPacketBound::AdmitText(const char* text, const char* end) {
    if (text == nullptr) {
        return true;  // nothing to read: the caller's own checks refuse it
    }
    // One byte past the bound is enough to tell: with a bound of 10, a longer text measures 11 and
    // is refused.
    const std::size_t most = end > text
                                 ? std::min<std::size_t>(static_cast<std::size_t>(end - text), mostBytes_ + 1)
                                 : mostBytes_ + 1;
    return Admit(static_cast<long long>(strnlen(text, most)));
}

void DrawnPacketBound::Tell() {
    std::lock_guard<std::mutex> lock(lineMutex_);
    const std::uint64_t dropped = dropped_.load();
    const auto now = std::chrono::steady_clock::now();
    // Another thread's line may already include this drop. Drops held back stay in dropped_ -
    // told_ until a later refusal writes them.
    if (dropped == told_ || (lineAt_.has_value() && now - *lineAt_ < std::chrono::seconds(1))) {
        return;
    }
    const std::string line = what_ + " past " + std::to_string(mostBytes_) +
                             " bytes: " + std::to_string(dropped - told_) + " dropped (" +
                             std::to_string(dropped) + " in all)";
    Foundation::WriteNotice("Avcore", line, __FILE__, __LINE__, "Avcore::DrawnPacketBound::Admit");
    lineAt_ = now;
    told_ = dropped;
}

DrawnPacketBound& TrackPacketBound() {
    // Built on the first call, which C++ makes thread-safe.
    static DrawnPacketBound bound("analysis track packets", kLargestTrackPacketBytes);
    return bound;
}

DrawnPacketBound& AnalysisTextBound() {
    static DrawnPacketBound bound("analysis texts", kLargestAnalysisTextBytes);
    return bound;
}

DrawnPacketBound& RadarTextBound() {
    static DrawnPacketBound bound("radar notifications", kLargestRadarTextBytes);
    return bound;
}

}  // namespace Avcore
