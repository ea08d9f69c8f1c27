#include "platform/WatchForChange.h"

#include <sched.h>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Two looks at the clock this far apart, with a few dozen pauses between them: the thread lost its
// processor to another for longer than a burst of the process's own short-slice threads takes, so
// a thread from elsewhere ran a slice meanwhile.
constexpr std::chrono::microseconds kLostProcessor{200};
// How long watches stay off once the machine was found busy; then one tries again.
constexpr std::chrono::milliseconds kBusyFor{100};

std::atomic<std::int64_t> g_watchAgainAtNs{0};

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

void FoundBusy(std::int64_t nowNs) {
    g_watchAgainAtNs.store(nowNs + std::chrono::nanoseconds(kBusyFor).count(), std::memory_order_relaxed);
}

}  // namespace

bool WatchForChange(const std::atomic<std::uint64_t>& counter, std::uint64_t seen, std::chrono::microseconds limit) {
    std::int64_t now = NowNs();
    if (now < g_watchAgainAtNs.load(std::memory_order_relaxed)) {
        return counter.load(std::memory_order_acquire) != seen;
    }
    const std::int64_t until = now + std::chrono::nanoseconds(limit).count();
    const std::int64_t lost = std::chrono::nanoseconds(kLostProcessor).count();
    do {
        for (int i = 0; i < 64; ++i) {
            __builtin_ia32_pause();
            if (counter.load(std::memory_order_acquire) != seen) {
                return true;
            }
        }
        // Gives way to any thread waiting for this processor: the watch then takes no time from
        // the threads that would make the change, and when one was waiting, the clock below sees
        // it at once and the machine counts as busy.
        ::sched_yield();
        const std::int64_t before = now;
        now = NowNs();
        if (now - before > lost) {
            FoundBusy(now);
            return counter.load(std::memory_order_acquire) != seen;
        }
    } while (now < until);
    return false;
}

WatchResult WatchFor(const std::function<bool()>& look, std::chrono::microseconds limit) {
    std::int64_t now = NowNs();
    if (now < g_watchAgainAtNs.load(std::memory_order_relaxed)) {
        return look() ? WatchResult::Seen : WatchResult::NotSeen;
    }
    const std::int64_t until = now + std::chrono::nanoseconds(limit).count();
    const std::int64_t lost = std::chrono::nanoseconds(kLostProcessor).count();
    do {
        if (look()) {
            return WatchResult::Seen;
        }
        ::sched_yield();
        const std::int64_t before = now;
        now = NowNs();
        if (now - before > lost) {
            return look() ? WatchResult::Seen : WatchResult::LostProcessor;
        }
    } while (now < until);
    return WatchResult::NotSeen;
}

void NoteMachineBusy() {
    FoundBusy(NowNs());
}

bool WatchingNow() {
    return NowNs() >= g_watchAgainAtNs.load(std::memory_order_relaxed);
}

void SetMachineFoundBusy(bool busy) {
    if (busy) {
        FoundBusy(NowNs());
    } else {
        g_watchAgainAtNs.store(0, std::memory_order_relaxed);
    }
}

}  // namespace platform
