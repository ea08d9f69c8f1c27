/*
 * Keeps at most one installed wait and lends it to a thread for one Wait and the Serve that
 * follows. WaitIfInstalled counts the loan under the mutex, ServeWhatWasFound gives it back, and
 * Remove stays until no other thread has one.
 */
#include "platform/MainThreadIdleWait.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/StaticTls.h"

namespace platform {
namespace MainThreadIdleWait {
namespace {

struct Slot {
    std::mutex mutex;
    std::condition_variable released;  // a Serve ended
    IMainThreadIdleWait* installed = nullptr;
    int inUse = 0;
};

Slot& TheSlot() {
    static auto* slot = new Slot;  // a queue may wait while the process ends
    return *slot;
}

std::atomic<bool> g_installed{false};
// Set from the Wait until its Serve has ended; it also tells Remove that the calling thread holds
// a loan.
PP_THREAD_LOCAL IMainThreadIdleWait* t_held = nullptr;
PP_THREAD_LOCAL bool t_serving = false;

}  // namespace

bool Install(IMainThreadIdleWait* wait) {
    Slot& slot = TheSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    if (slot.installed != nullptr || wait == nullptr) {
        return false;
    }
    slot.installed = wait;
    g_installed.store(true, std::memory_order_release);
    return true;
}

void Remove(IMainThreadIdleWait* wait) {
    Slot& slot = TheSlot();
    std::unique_lock<std::mutex> lock(slot.mutex);
    if (slot.installed != wait) {
        return;
    }
    // Cleared before the loop, so no new loan can start while Remove waits for the old ones.
    slot.installed = nullptr;
    g_installed.store(false, std::memory_order_release);
    // A Serve of the calling thread itself (a reading that stops the server) is not waited for.
    const int own = t_held == wait ? 1 : 0;
    while (slot.inUse > own) {
        // Repeated every 10 ms, since a loan is counted before its Wait begins and a single call
        // could come too early.
        wait->Interrupt();
        slot.released.wait_for(lock, std::chrono::milliseconds(10));
    }
}

bool WaitIfInstalled(int wakeFd, int timeoutMs, bool& mayBeWritten) {
    if (!g_installed.load(std::memory_order_acquire) || t_serving || t_held != nullptr) {
        return false;
    }
    Slot& slot = TheSlot();
    {
        // The flag was read without the mutex, so the pointer is tested again; reading it and
        // counting the loan under one lock leaves Remove no gap between them.
        std::lock_guard<std::mutex> lock(slot.mutex);
        if (slot.installed == nullptr) {
            return false;
        }
        t_held = slot.installed;
        ++slot.inUse;
    }
    // Called without the mutex, which Remove needs in order to interrupt it.
    mayBeWritten = t_held->Wait(wakeFd, timeoutMs);
    return true;
}

void ServeWhatWasFound() {
    IMainThreadIdleWait* held = t_held;
    if (held == nullptr) {
        return;
    }
    t_serving = true;
    held->Serve();
    t_serving = false;
    t_held = nullptr;
    Slot& slot = TheSlot();
    {
        std::lock_guard<std::mutex> lock(slot.mutex);
        // Once the count drops, Remove may return and the wait may be gone, so `held` is not used
        // after this.
        --slot.inUse;
    }
    slot.released.notify_all();
}

bool Installed() {
    return g_installed.load(std::memory_order_relaxed);
}

bool ServingNow() {
    return t_serving;
}

}  // namespace MainThreadIdleWait
}  // namespace platform
