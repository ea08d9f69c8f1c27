#pragma once
// A counting semaphore (maximum count 0x7FFFFFFF). Every wait returns 0 on success, -1 otherwise.
#include <memory>

namespace General::Infra {

class CSemaphore {
  public:
    explicit CSemaphore(int initialCount = 0);
    ~CSemaphore();
    CSemaphore(const CSemaphore&) = delete;
    CSemaphore& operator=(const CSemaphore&) = delete;

    int pend();
    int pend(unsigned milliseconds);
    int tryPend();
    int post();

  private:
    struct Internal;
    std::unique_ptr<Internal> m_internal;
};

}  // namespace General::Infra
