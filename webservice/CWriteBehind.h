#pragma once
// Writes that a busy thread hands over: the component thread, with page calls waiting behind the
// reply it just made, leaves the reply's send to this thread, which makes the sends in the order
// they came. One for the process, started at first use; it lives as long as the process.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace HttpServer {

class COutboundQueue;

class CWriteBehind {
  public:
    static CWriteBehind& Shared();

    // The queue has a unit claimed for writing behind; its WriteBehind runs soon on this thread.
    void Hand(COutboundQueue* queue);

  private:
    CWriteBehind();
    void Run();
    COutboundQueue* Take();
    void WatchBeforeSleeping();

    // Hand-overs come in runs while calls follow each other: a writer that watches a little
    // while before it sleeps takes the next one without a wake-up.
    static constexpr std::chrono::microseconds kWatchBeforeSleeping{50};

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<COutboundQueue*> queues_;
    bool sleeping_ = false;                // under mutex_: only a sleeping writer needs a wake-up
    std::atomic<std::uint64_t> handed_{0};  // counts hand-overs, for the watch
};

}  // namespace HttpServer
