#pragma once
// One live stream: its own thread paints a frame every 1/frame-rate seconds and hands it to the data
// callback. Stop returns only after a callback in flight has returned; none follows it.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

#include "sdkshelf/wirelink/AnalysisScript.h"
#include "sdkshelf/wirelink/FramePainter.h"
#include "sdkshelf/wirelink/OsdScript.h"
#include "sdkshelf/wirelink/WirelinkApi.h"

namespace Wirelink {

class LiveStream : public std::enable_shared_from_this<LiveStream> {
  public:
    // With an analysis script, rule texts and track packets follow the video frames; with an
    // on-screen display, its texts.
    LiveStream(int32_t playHandle, int32_t loginHandle, FramePainter painter, int frameRate,
               std::shared_ptr<const AnalysisScript> analysis = nullptr, int channel = 0,
               std::shared_ptr<const OsdScript> osd = nullptr);
    LiveStream(const LiveStream&) = delete;
    LiveStream& operator=(const LiveStream&) = delete;
    ~LiveStream();

    void Start();
    void SetCallback(WirelinkApi::RealDataCallback callback, void* user);
    void Stop();
    // The next video frame's JPEG header claims width x height while its frame header keeps the
    // stream's size; returns once that frame was handed to the data callback (true), or when the
    // stream stops or gives no frame within 5 s (false).
    bool SendClaimingFrame(uint16_t width, uint16_t height);

    int32_t PlayHandle() const { return playHandle_; }
    int32_t LoginHandle() const { return loginHandle_; }
    int64_t BytesSent() const { return bytesSent_.load(); }

  private:
    void Run();
    // The frame of `sequence`: the painted one, or the claiming one when one was asked for.
    std::vector<uint8_t> NextFrame(uint32_t sequence, uint64_t elapsedMs, const std::tm& shown,
                                   bool& claiming);
    // The analysis and on-screen display frames that follow video frame `sequence`.
    std::vector<std::vector<uint8_t>> AnalysisFrames(uint32_t sequence, uint64_t elapsedMs) const;

    const int32_t playHandle_;
    const int32_t loginHandle_;
    const FramePainter painter_;
    const int frameRate_;
    const std::shared_ptr<const AnalysisScript> analysis_;
    const int channel_;
    const std::shared_ptr<const OsdScript> osd_;
    std::atomic<int64_t> bytesSent_{0};

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool claimAsked_ = false;
    uint16_t claimedWidth_ = 0;
    uint16_t claimedHeight_ = 0;
    uint64_t claimsSent_ = 0;
    WirelinkApi::RealDataCallback callback_ = nullptr;
    void* user_ = nullptr;
    std::thread thread_;
};

}  // namespace Wirelink
