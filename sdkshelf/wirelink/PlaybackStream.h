#pragma once
// One playback stream of recorded time: frames at the stream's rate, the position after each frame in
// KiB of the record, seeks by KiB offset. Faster steps skip frames (every 2nd up to every 16th),
// slower steps stretch the pace (down to 1/16). A block the data
// callback does not accept (answer 0) is offered again. Stop returns after a callback in flight; Break
// does the same after a last position of kPlaybackBroken, unless the stream had reached its end. A
// stalled stream delivers nothing until it is let go.
#include <atomic>
#include <cstdint>
#include <memory>

#include "sdkshelf/wirelink/FramePainter.h"
#include "sdkshelf/wirelink/SimWorker.h"
#include "sdkshelf/wirelink/WirelinkApi.h"

namespace Wirelink {

struct PlaybackCallbacks {
    WirelinkApi::PlaybackPosCallback position = nullptr;
    void* positionUser = nullptr;
    WirelinkApi::PlaybackDataCallback data = nullptr;
    void* dataUser = nullptr;
    // The window the library plays the stream into itself; 0 when the data callback is all there is.
    intptr_t window = 0;
};

class PlaybackStream : public std::enable_shared_from_this<PlaybackStream> {
  public:
    PlaybackStream(int32_t playHandle, int32_t loginHandle, FramePainter painter, int frameRate,
                   int64_t start, int64_t end, int lengthKiB, PlaybackCallbacks callbacks);

    void Start();
    void Stop() { worker_.Stop(); }
    void Break();
    void SetStalled(bool stalled) { stalled_ = stalled; }
    // Speed steps from -4 (1/16) to 4 (16 times); false beyond them.
    bool Faster();
    bool Slower();
    void SeekKiB(uint32_t offsetKiB);
    int32_t LoginHandle() const { return loginHandle_; }

  private:
    void Run();
    // True when the last frame went out, false when a stop ended the stream first.
    bool RunFrames();
    // Waits while stalled; true when a stop came meanwhile.
    bool WaitWhileStalled();
    int64_t FrameCount() const;

    const int32_t playHandle_;
    const int32_t loginHandle_;
    const FramePainter painter_;
    const int frameRate_;
    const int64_t start_;
    const int64_t end_;
    const int lengthKiB_;
    const PlaybackCallbacks callbacks_;
    std::atomic<int> speedStep_{0};
    std::atomic<int64_t> seekFrame_{-1};
    std::atomic<bool> stalled_{false};
    std::atomic<bool> broken_{false};
    SimWorker worker_;
};

}  // namespace Wirelink
