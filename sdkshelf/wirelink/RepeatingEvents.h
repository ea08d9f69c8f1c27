#pragma once
// RepeatingEvents: a device that keeps sending some of its scripted events to an event subscription
// every few seconds while the subscription lasts ("snapEventsEvery" in the devices file), so that a
// person who subscribes sees events arrive without a test driving them. One thread for all
// subscriptions; each tick asks its owner to send, and the owner says whether the subscription is
// still there.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace Wirelink {

class RepeatingEvents {
  public:
    // Sends the repeated events to the subscription; false when it is gone (its entry then ends).
    using Tick = std::function<bool(int32_t subscription)>;

    explicit RepeatingEvents(Tick tick);
    RepeatingEvents(const RepeatingEvents&) = delete;
    RepeatingEvents& operator=(const RepeatingEvents&) = delete;
    // Ends the thread; no tick runs afterwards.
    ~RepeatingEvents();

    // The subscription's events go out every `period` from now on (the first after one period).
    void Add(int32_t subscription, std::chrono::milliseconds period);
    void Remove(int32_t subscription);
    void Clear();

  private:
    struct Entry {
        std::chrono::milliseconds period;
        std::chrono::steady_clock::time_point due;
    };
    void Run();

    Tick tick_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<int32_t, Entry> entries_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace Wirelink
