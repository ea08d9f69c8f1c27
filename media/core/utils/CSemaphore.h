#pragma once
// An unnamed semaphore with initial count 0 and maximum 1: several posts before a wait make one wake.
#include <condition_variable>
#include <mutex>

namespace Foundation {

class CSemaphore {
  public:
    CSemaphore() = default;
    CSemaphore(const CSemaphore&) = delete;
    CSemaphore& operator=(const CSemaphore&) = delete;

    // Releases one count; false when the count is at its maximum already.
    bool Post();
    void Wait();
    // False when the time ran out.
    bool Wait(unsigned milliseconds);

  private:
    std::mutex m_mutex;
    std::condition_variable m_posted;
    int m_count = 0;
};

}  // namespace Foundation
