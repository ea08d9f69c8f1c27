#pragma once
// The engine's one kind of lock: recursive (the owner may take it again and must release it as
// often) and without a time limit. The drawing resources, every container and every shape own one
// to keep the drawing thread away from half-changed points.
#include <memory>

namespace platform {
class Mutex;
}

namespace Ruledraw {

class CEngineMutex {
  public:
    CEngineMutex();
    ~CEngineMutex();
    CEngineMutex(const CEngineMutex&) = delete;
    CEngineMutex& operator=(const CEngineMutex&) = delete;

    // True when the lock was obtained; false without a mutex.
    bool Lock();
    // True when released once, and true without a mutex; false for a thread that does not own it.
    bool Unlock();

  private:
    std::unique_ptr<platform::Mutex> mutex_;  // null when it could not be made
};

}  // namespace Ruledraw
