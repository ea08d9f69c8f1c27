#pragma once
// A thread of the simulated SDK with a stop request: Stop returns once the thread has finished,
// except when called from that thread itself (a callback stopping its own stream), where the thread
// ends as soon as the callback returns.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace Wirelink {

class SimWorker {
  public:
    SimWorker() = default;
    SimWorker(const SimWorker&) = delete;
    SimWorker& operator=(const SimWorker&) = delete;
    ~SimWorker();

    void Start(std::function<void()> body);
    // Sleeps for the time; true when a stop was requested (at once or while waiting).
    bool WaitFor(std::chrono::microseconds time);
    bool Stopping();
    void Stop();
    bool OnWorkerThread();

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
    std::thread::id id_;
};

}  // namespace Wirelink
