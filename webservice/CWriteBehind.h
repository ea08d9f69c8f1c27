#pragma once
// Writes that a busy thread hands over: the component thread, with page calls waiting behind the
// reply it just made, leaves the reply's send to a writer thread. One for the process, started at
// first use; it lives as long as the process. With four processors or more it has two writers:
// under many sessions one alone is as busy as the component thread and holds it up. A queue hands
// over one write at a time, so its sends keep their order whichever writer makes them.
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

    // The queue has a unit claimed for writing behind; its WriteBehind runs soon on a writer.
    void Hand(COutboundQueue* queue);

  private:
    CWriteBehind();
    void Run();
    COutboundQueue* Take();
    static int WriterCount();

    // Hand-overs come in runs while calls follow each other: a writer that watches a little
    // while before it sleeps takes the next one without a wake-up.
    static constexpr std::chrono::microseconds kWatchBeforeSleeping{50};

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<COutboundQueue*> queues_;
    int sleeping_ = 0;                     // writers asleep, under mutex_
    std::atomic<int> watching_{0};         // writers watching: they take a hand-over without a wake-up
    std::atomic<std::uint64_t> handed_{0};  // counts hand-overs, for the watch
};

}  // namespace HttpServer
