#pragma once
// One talk with a device: every 40 ms the talk thread hands a block received from the device (flag 1)
// and, while local capture runs, a block of the local microphone (flag 0). The device answers with
// what it was sent (an echo), silence when it was sent nothing.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "sdkshelf/wirelink/SimWorker.h"
#include "sdkshelf/wirelink/WirelinkApi.h"

namespace Wirelink {

class TalkSession : public std::enable_shared_from_this<TalkSession> {
  public:
    TalkSession(int32_t talkHandle, int32_t loginHandle, WirelinkApi::TalkCallback callback, void* user,
                const std::atomic<bool>& capturing);

    void Start();
    void Stop() { worker_.Stop(); }
    // Bytes sent to the device; they come back as its next blocks.
    void Send(const uint8_t* data, int32_t length);
    int64_t Sent() const { return sent_.load(); }
    int32_t LoginHandle() const { return loginHandle_; }

  private:
    void Run();
    std::vector<uint8_t> NextDeviceBlock();

    const int32_t talkHandle_;
    const int32_t loginHandle_;
    const WirelinkApi::TalkCallback callback_;
    void* const user_;
    const std::atomic<bool>& capturing_;
    std::atomic<int64_t> sent_{0};
    std::mutex echoMutex_;
    std::deque<std::vector<uint8_t>> echo_;
    SimWorker worker_;
};

}  // namespace Wirelink
