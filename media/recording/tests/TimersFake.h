#pragma once
#include <cstdint>
#include <map>

#include "interfaces/ITimerSet.h"

namespace DownloadTesting {

// Timers the test fires by id; a handler answering anything but 1 ends its timer.
struct TimersFake {
    struct Timer {
        uint64_t interval;
        Partsdeck::ITimerSet::Handler handler;
    };
    std::map<uint64_t, Timer> timers;
    uint64_t nextId = 40;
    uint64_t AddTimer(uint64_t interval, const Partsdeck::ITimerSet::Handler* handler) {
        timers[++nextId] = {interval, *handler};
        return nextId;
    }
    bool KillTimer(uint64_t id) {
        timers.erase(id);
        return true;
    }
    // The running timer of that interval, 0 when none.
    uint64_t Of(uint64_t interval) const {
        for (const auto& [id, timer] : timers) {
            if (timer.interval == interval) {
                return id;
            }
        }
        return 0;
    }
    int Fire(uint64_t id) {
        auto found = timers.find(id);
        if (found == timers.end()) {
            return 0;
        }
        const Partsdeck::ITimerSet::Handler handler = found->second.handler;
        const int result = handler(id);
        if (result != 1) {
            timers.erase(id);
        }
        return result;
    }
};

}  // namespace DownloadTesting
