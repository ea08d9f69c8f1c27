#pragma once

#include "rules/engine/CEngineMutex.h"

namespace Ruledraw {

// Holds a CEngineMutex for a scope: locks it on construction when asked, unlocks it on destruction.
class CEngineMutexLock {
  public:
    CEngineMutexLock(CEngineMutex* mutex, bool lockNow) : mutex_(mutex) {
        if (lockNow && mutex_ != nullptr) {
            mutex_->Lock();
        }
    }
    ~CEngineMutexLock() {
        if (mutex_ != nullptr) {
            mutex_->Unlock();
        }
    }
    CEngineMutexLock(const CEngineMutexLock&) = delete;
    CEngineMutexLock& operator=(const CEngineMutexLock&) = delete;

  private:
    CEngineMutex* mutex_;
};

}  // namespace Ruledraw
