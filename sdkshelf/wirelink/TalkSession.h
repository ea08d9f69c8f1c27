#pragma once
// One talk with a device: every 40 ms the talk thread hands a block received from the device (flag 1)
// and, while local capture runs, a block of the local microphone (flag 0).
#include <atomic>
#include <cstdint>
#include <memory>

#include "sdkshelf/wirelink/SimWorker.h"
#include "sdkshelf/wirelink/WirelinkApi.h"

namespace Wirelink {

class TalkSession : public std::enable_shared_from_this<TalkSession> {
  public:
    TalkSession(int32_t talkHandle, int32_t loginHandle, WirelinkApi::TalkCallback callback, void* user,
                const std::atomic<bool>& capturing);

    void Start();
    void Stop() { worker_.Stop(); }
    void AddSent(int64_t bytes) { sent_ += bytes; }
    int64_t Sent() const { return sent_.load(); }
    int32_t LoginHandle() const { return loginHandle_; }

  private:
    void Run();

    const int32_t talkHandle_;
    const int32_t loginHandle_;
    const WirelinkApi::TalkCallback callback_;
    void* const user_;
    const std::atomic<bool>& capturing_;
    std::atomic<int64_t> sent_{0};
    SimWorker worker_;
};

}  // namespace Wirelink
