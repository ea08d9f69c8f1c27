/*
 * Keeps delays per address and parks calling threads on one condition variable until their delay
 * has passed. Hold enters a record from its own stack into the set of waiters; the other changing
 * methods alter delays or flags under the same mutex and wake the waiters, which then judge their
 * own case again. A released waiter fails, while an ended one, or one whose delay has run out, may
 * answer.
 */
#include "sdkshelf/wirelink/SlowCalls.h"

#include <algorithm>
#include <chrono>

namespace Wirelink {

namespace {

bool Covers(const std::string& ip, int32_t port, const std::string& otherIp, int32_t otherPort) {
    return ip == otherIp && (port == 0 || port == otherPort);
}

}  // namespace

void SlowCalls::Set(const std::string& ip, int32_t port, int32_t ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Port 0 clears the address's port entries too, but a Set for port 80 leaves a port 0 entry
    // standing.
    std::erase_if(entries_, [&](const Entry& entry) { return Covers(ip, port, entry.ip, entry.port); });
    // A 0 stays as an entry: it overrides an earlier one of the whole address for this port.
    entries_.push_back(Entry{ip, port, std::max(ms, 0)});
    changed_.notify_all();
}

void SlowCalls::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
    changed_.notify_all();
}

int32_t SlowCalls::DelayOf(const std::string& ip, int32_t port) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return DelayLocked(ip, port);
}

int32_t SlowCalls::DelayLocked(const std::string& ip, int32_t port) const {
    // Newest first: after 500 ms for port 0 and then 0 ms for port 80, port 80 gets 0 and port 81
    // gets 500.
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
        if (Covers(entry->ip, entry->port, ip, port)) {
            return entry->ms;
        }
    }
    return 0;
}

bool SlowCalls::Hold(const std::string& ip, int32_t port, int32_t loginHandle, int32_t fixedMs,
                     const std::function<bool()>& open) {
    const auto start = std::chrono::steady_clock::now();
    Waiter waiter{ip, port, loginHandle, fixedMs > 0};
    std::unique_lock<std::mutex> lock(mutex_);
    if (!waiter.fixed && DelayLocked(ip, port) == 0) {
        return true;
    }
    waiters_.insert(&waiter);
    // open runs without this lock; a release that comes meanwhile still finds the waiter in the
    // set.
    lock.unlock();
    const bool stillOpen = open();
    lock.lock();
    while (stillOpen && !waiter.released && !waiter.ended) {
        // Read afresh at each wake and counted from start: a delay cut from 5000 to 1000 ms after
        // 2 s ends the wait at once.
        const int32_t ms = waiter.fixed ? fixedMs : DelayLocked(ip, port);
        const auto until = start + std::chrono::milliseconds(ms);
        if (std::chrono::steady_clock::now() >= until) {
            break;
        }
        changed_.wait_until(lock, until);
    }
    // The set holds a pointer into this stack frame, so it must go before the return.
    waiters_.erase(&waiter);
    return stillOpen && !waiter.released;
}

void SlowCalls::EndFixedHolds() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Waiter* waiter : waiters_) {
        waiter->ended = waiter->ended || waiter->fixed;
    }
    changed_.notify_all();
}

void SlowCalls::ReleaseWhere(const std::function<bool(const Waiter&)>& which) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Waiter* waiter : waiters_) {
        waiter->released = waiter->released || which(*waiter);
    }
    changed_.notify_all();
}

void SlowCalls::ReleaseLogin(int32_t loginHandle) {
    // A login still under way has no handle yet.
    ReleaseWhere([loginHandle](const Waiter& waiter) {
        return loginHandle != 0 && waiter.loginHandle == loginHandle;
    });
}

void SlowCalls::ReleaseAddress(const std::string& ip, int32_t port) {
    ReleaseWhere([&](const Waiter& waiter) { return Covers(ip, port, waiter.ip, waiter.port); });
}

void SlowCalls::ReleaseAll() {
    ReleaseWhere([](const Waiter&) { return true; });
}

}  // namespace Wirelink
