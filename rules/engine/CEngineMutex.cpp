/*
 * Wraps a platform mutex that may fail to be created: Lock then returns false and Unlock true, so
 * callers need no null test.
 */
#include "rules/engine/CEngineMutex.h"

#include <new>

#include "platform/Mutex.h"

namespace Ruledraw {

CEngineMutex::CEngineMutex() : mutex_(new (std::nothrow) platform::Mutex(false)) {}

CEngineMutex::~CEngineMutex() = default;

bool CEngineMutex::Lock() {
    if (!mutex_) {
        return false;
    }
    return mutex_->wait() == platform::WaitResult::Signaled;
}

bool CEngineMutex::Unlock() {
    if (!mutex_) {
        return true;
    }
    return mutex_->release();
}

}  // namespace Ruledraw
