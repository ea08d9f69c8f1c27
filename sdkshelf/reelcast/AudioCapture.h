#pragma once
// The library's sound capture: a thread that delivers blocks of 16-bit samples of a generated
// tone at the pace of the sample rate, as a microphone would.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "sdkshelf/reelcast/ReelcastApi.h"

namespace Reelcast {

class AudioCapture {
  public:
    static constexpr int kToneHz = 1000;

    ~AudioCapture() { Stop(); }

    // False while a capture runs or for arguments other than 16-bit samples at a positive rate.
    bool Start(ReelcastApi::AudioRecordCallback callback, int bits, int sampleRate, int samples, void* user);
    // Returns once no block is being delivered; false when none runs.
    bool Stop();
    bool Running();
    uint64_t BlocksDelivered() const { return blocks_; }

  private:
    void Run(ReelcastApi::AudioRecordCallback callback, int sampleRate, int samples, void* user);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    bool stopping_ = false;
    std::atomic<uint64_t> blocks_{0};
};

}  // namespace Reelcast
