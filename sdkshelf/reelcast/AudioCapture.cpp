/*
 * Paces a generated tone out to a callback. Start launches Run on its own thread, which sleeps
 * until a block is due, fills it and hands it over; Stop sets a flag that ends the sleep. The
 * mutex guards that flag and the thread object, whose joinable state marks a running capture.
 */
#include "sdkshelf/reelcast/AudioCapture.h"

#include <chrono>
#include <cmath>
#include <vector>

namespace Reelcast {

bool AudioCapture::Start(ReelcastApi::AudioRecordCallback callback, int bits, int sampleRate, int samples,
                         void* user) {
    if (callback == nullptr || bits != 16 || sampleRate <= 0 || samples <= 0 || samples > 65536) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (thread_.joinable()) {
        return false;
    }
    stopping_ = false;
    thread_ = std::thread(
        [this, callback, sampleRate, samples, user] { Run(callback, sampleRate, samples, user); });
    return true;
}

bool AudioCapture::Stop() {
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!thread_.joinable()) {
            return false;
        }
        stopping_ = true;
        thread = std::move(thread_);
    }
    wake_.notify_all();
    if (thread.get_id() == std::this_thread::get_id()) {
        thread.detach();  // from the capture callback: the loop ends when it returns
        return true;
    }
    // Joined outside the lock: Run takes the mutex again after a callback, so a join under it
    // would never return.
    thread.join();
    return true;
}

bool AudioCapture::Running() {
    std::lock_guard<std::mutex> lock(mutex_);
    return thread_.joinable();
}

void AudioCapture::Run(ReelcastApi::AudioRecordCallback callback, int sampleRate, int samples, void* user) {
    std::vector<int16_t> block(static_cast<size_t>(samples));
    // 160 samples at 8000 Hz last 160 * 1000000 / 8000 = 20000 microseconds; the 64-bit cast keeps
    // the product from overflowing an int.
    const auto blockTime = std::chrono::microseconds(static_cast<int64_t>(samples) * 1000000 / sampleRate);
    auto due = std::chrono::steady_clock::now() + blockTime;
    uint64_t sample = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_until(lock, due, [this] { return stopping_; })) {
        lock.unlock();
        for (int16_t& value : block) {
            const double phase = 2.0 * M_PI * kToneHz * static_cast<double>(sample++) / sampleRate;
            value = static_cast<int16_t>(std::lround(8000.0 * std::sin(phase)));
        }
        callback(reinterpret_cast<const char*>(block.data()),
                 static_cast<int>(block.size() * sizeof(int16_t)), user);
        ++blocks_;
        // Counted from the last due time, not from now, so time spent in the callback adds no
        // drift.
        due += blockTime;
        lock.lock();
    }
}

}  // namespace Reelcast
