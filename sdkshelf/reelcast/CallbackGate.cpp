/*
 * Puts waiting changes ahead of the decode thread's next frame by counting them before they block
 * on the gate.
 */
#include "sdkshelf/reelcast/CallbackGate.h"

namespace Reelcast {

void CallbackGate::EnterCallbacks() {
    // Only the outermost entry waits: a nested one holds the gate already, and the change it
    // waited for could never get in.
    if (callbackDepth_ == 0) {
        std::unique_lock<std::mutex> lock(waitLock_);
        changesDone_.wait(lock, [this] { return waitingChanges_ == 0; });
    }
    gate_.lock();
    ++callbackDepth_;
}

void CallbackGate::LeaveCallbacks() {
    --callbackDepth_;
    gate_.unlock();
}

void CallbackGate::EnterChange() {
    {
        std::lock_guard<std::mutex> lock(waitLock_);
        ++waitingChanges_;
    }
    gate_.lock();
    {
        std::lock_guard<std::mutex> lock(waitLock_);
        --waitingChanges_;
    }
    changesDone_.notify_all();
}

void CallbackGate::LeaveChange() {
    gate_.unlock();
}

int CallbackGate::WaitingChanges() {
    std::lock_guard<std::mutex> lock(waitLock_);
    return waitingChanges_;
}

}  // namespace Reelcast
