#pragma once
// The SDK's event thread: runs queued deliveries (notifications, listen and connection events) one
// after another. A delivery carries the key of what it belongs to, so that closing that thing can
// wait until a delivery in flight has finished.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace Wirelink {

class EventDispatcher {
  public:
    EventDispatcher() = default;
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;
    ~EventDispatcher();

    void Post(int64_t key, std::function<void()> delivery);
    // Returns once no delivery of the key is running; at once when called from the event thread.
    void WaitForKey(int64_t key);
    // True when everything queued was delivered within the time.
    bool WaitIdle(int timeoutMs);
    bool OnEventThread() const;

  private:
    void Run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable progress_;
    std::deque<std::pair<int64_t, std::function<void()>>> queue_;
    int64_t runningKey_ = 0;
    bool running_ = false;
    bool stopping_ = false;
    std::thread thread_;
    std::thread::id threadId_;
};

}  // namespace Wirelink
