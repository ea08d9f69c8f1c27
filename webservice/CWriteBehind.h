#pragma once
// Writes that a busy thread hands over: the component thread, with page calls waiting behind the
// reply it just made, leaves the reply's send to this thread, which makes the sends in the order
// they came. One for the process, started at first use; it lives as long as the process.
#include <condition_variable>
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

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<COutboundQueue*> queues_;
};

}  // namespace HttpServer
