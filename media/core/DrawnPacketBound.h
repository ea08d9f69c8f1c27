#pragma once
// What a device packet drawn over video may be long, held where it reaches the client, before it
// is read: a packet past its kind's bound is dropped whole and counted. The drops of a kind are
// told in one line at most a second, each line counting those since the one before and in all, so
// that a device that floods says so without flooding the log.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace Avcore {

// Binary analysis packets (tracks and track shapes, motion checks): 16 bytes an object, so a
// thousand objects, four times what the drawer keeps of one packet.
inline constexpr std::size_t kLargestTrackPacketBytes = 16 * 1024;
// Analysis texts of a frame (rules, alarms, lanes and floors as JSON).
inline constexpr std::size_t kLargestAnalysisTextBytes = 1024 * 1024;
// A radar's notifications (alarm points of its tracks, the heat map's outline): some 80 bytes a
// point, so a few thousand points.
inline constexpr std::size_t kLargestRadarTextBytes = 256 * 1024;

class DrawnPacketBound {
  public:
    // `what` names the packets in the line, e.g. "analysis track packets".
    DrawnPacketBound(std::string what, std::size_t mostBytes)
        : what_(std::move(what)), mostBytes_(mostBytes) {}
    DrawnPacketBound(const DrawnPacketBound&) = delete;
    DrawnPacketBound& operator=(const DrawnPacketBound&) = delete;

    // True for a packet that may be read; false for one past the bound (or of a negative length),
    // counted and told. Any thread.
    bool Admit(long long length);
    // The same for a zero-terminated text that ends before `end` when `end` lies behind it; reads no
    // further than one byte past the bound.
    bool AdmitText(const char* text, const char* end);
    std::size_t MostBytes() const { return mostBytes_; }
    std::uint64_t Dropped() const { return dropped_.load(); }

  private:
    void Tell();

    const std::string what_;
    const std::size_t mostBytes_;
    std::atomic<std::uint64_t> dropped_{0};
    std::mutex lineMutex_;
    std::uint64_t told_ = 0;
    std::optional<std::chrono::steady_clock::time_point> lineAt_;
};

// One bound of each kind for the process, shared by every window that draws the kind.
DrawnPacketBound& TrackPacketBound();
DrawnPacketBound& AnalysisTextBound();
DrawnPacketBound& RadarTextBound();

}  // namespace Avcore
