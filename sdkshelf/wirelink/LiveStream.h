#pragma once
// One live stream: its own thread paints a frame every 1/frame-rate seconds and hands it to the data
// callback. Stop returns only after a callback in flight has returned; none follows it.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "sdkshelf/wirelink/FramePainter.h"
#include "sdkshelf/wirelink/WirelinkApi.h"

namespace Wirelink {

class LiveStream : public std::enable_shared_from_this<LiveStream> {
  public:
    LiveStream(int32_t playHandle, int32_t loginHandle, FramePainter painter, int frameRate);
    LiveStream(const LiveStream&) = delete;
    LiveStream& operator=(const LiveStream&) = delete;
    ~LiveStream();

    void Start();
    void SetCallback(WirelinkApi::RealDataCallback callback, void* user);
    void Stop();

    int32_t PlayHandle() const { return playHandle_; }
    int32_t LoginHandle() const { return loginHandle_; }
    int64_t BytesSent() const { return bytesSent_.load(); }

  private:
    void Run();

    const int32_t playHandle_;
    const int32_t loginHandle_;
    const FramePainter painter_;
    const int frameRate_;
    std::atomic<int64_t> bytesSent_{0};

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    WirelinkApi::RealDataCallback callback_ = nullptr;
    void* user_ = nullptr;
    std::thread thread_;
};

}  // namespace Wirelink
