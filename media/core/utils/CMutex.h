#pragma once
// An unnamed mutex waited on without time limit; its owner may take it again (each Lock needs its
// Unlock), and only the owner can release it.
#include <condition_variable>
#include <mutex>

namespace Foundation {

class CMutex {
  public:
    CMutex() = default;
    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;

    void Lock();
    // False when the caller does not hold it.
    bool Unlock();

  private:
    std::mutex m_mutex;
    std::condition_variable m_free;
    int m_owner = 0;
    int m_depth = 0;
};

}  // namespace Foundation
