#pragma once
// One answer a thread of its own waits for while the component thread gets it later (a device call on
// the device's worker): Give on the component thread, Wait on the waiting thread. A waiter that stops
// waiting leaves the answer, and Give then says so, for the giver to let go of what it got.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

namespace Avcore {

class AwaitedAnswer {
  public:
    // False when the waiter left already.
    bool Give(int value, std::string text = {}) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (left_ || given_) {
            return false;
        }
        given_ = true;
        value_ = value;
        text_ = std::move(text);
        wake_.notify_all();
        return true;
    }
    // True with the answer once given; false, leaving it, once `waiting` says no more (looked at every
    // `pollMs`).
    bool Wait(const std::function<bool()>& waiting, int& value, std::string& text, int pollMs = 50) {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!given_) {
            if (!waiting()) {
                left_ = true;
                return false;
            }
            wake_.wait_for(lock, std::chrono::milliseconds(pollMs));
        }
        value = value_;
        text = text_;
        return true;
    }

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool given_ = false;
    bool left_ = false;
    int value_ = 0;
    std::string text_;
};

}  // namespace Avcore
