/*
 * Counts what keeps the server alive and ends it after an idle time. The Unlock that brings the
 * count to zero wakes the monitor thread, which waits until a whole time-out passes without
 * another such wake-up and then decides whether to post WM_QUIT. Locks, unlocks and that decision
 * share one mutex, so the count cannot change halfway through it.
 */
#include "hosts/pagehost/CExeModule.h"

#include <system_error>

#include "platform/MessageNumbers.h"
#include "platform/ThreadMessages.h"

namespace Pagehost {

CExeModule::CExeModule(std::chrono::milliseconds idleTimeout) : idleTimeout_(idleTimeout) {}

CExeModule::~CExeModule() {
    StopMonitor();
}

long CExeModule::Lock() {
    std::lock_guard<std::mutex> guard(decision_);
    return ++lockCount_;
}

bool CExeModule::TryLock() {
    std::lock_guard<std::mutex> guard(decision_);
    if (quitPosted_.load()) {
        return false;
    }
    ++lockCount_;
    return true;
}

long CExeModule::Unlock() {
    // Under the decision's lock: a last unlock always starts a new idle time.
    std::lock_guard<std::mutex> guard(decision_);
    const long left = --lockCount_;
    if (left == 0) {
        activity_.store(true);
        shutdownEvent_.set();
    }
    return left;
}

bool CExeModule::StartMonitor() {
    // A monitor that has returned by itself stays joinable until it is joined, so it is not
    // started a second time.
    if (monitor_.joinable()) {
        return false;
    }
    try {
        monitor_ = std::thread(&CExeModule::MonitorShutdown, this);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void CExeModule::StopMonitor() {
    if (!monitor_.joinable()) {
        return;
    }
    // The flag is set before the event, or the monitor could wake, see no stop and wait again
    // while join blocks.
    stopping_.store(true);
    shutdownEvent_.set();
    monitor_.join();
}

void CExeModule::MonitorShutdown() {
    const auto idleMs = static_cast<std::uint32_t>(idleTimeout_.count());
    while (true) {
        shutdownEvent_.wait();
        if (stopping_.load()) {
            return;
        }
        // Every unlock within the time-out starts the wait again.
        platform::WaitResult waited;
        do {
            // Cleared before each wait, so that a true value afterwards means a last unlock came
            // later. With 5000 ms, a last unlock at 0 s and another at 3 s move the earliest end
            // to 8 s.
            activity_.store(false);
            waited = shutdownEvent_.wait(idleMs);
        } while (waited == platform::WaitResult::Signaled && !stopping_.load());
        if (stopping_.load()) {
            return;
        }
        if (QuitWhenIdle()) {
            return;
        }
    }
}

bool CExeModule::QuitWhenIdle() {
    std::lock_guard<std::mutex> guard(decision_);
    // An unlock can come in between the time-out and this lock. Its event is then still set, so
    // the monitor's outer wait returns at once and a new idle time begins.
    if (activity_.load() || lockCount_.load() != 0) {
        return false;
    }
    quitPosted_.store(true);
    platform::ThreadMessages::post(mainThread_.load(), platform::WM_QUIT, 0, 0);
    return true;
}

}  // namespace Pagehost
