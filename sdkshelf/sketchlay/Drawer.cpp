/*
 * Plays scripted targets to a track callback per port, all from one worker thread. Setters store
 * into the port's record under mutex_; PlayTargets queues timed steps there, and Run takes the
 * earliest due step and has Report deliver it. changed_ wakes both the worker, for new steps or
 * the stop, and callers in WaitTargets, after a delivery. callbackGate_ is held for the length of
 * a callback, while mutex_ is not; code that needs both takes the gate first.
 */
#include "sdkshelf/sketchlay/Drawer.h"

#include <algorithm>

namespace Sketchlay {

Drawer& Drawer::Instance() {
    static Drawer drawer;
    return drawer;
}

Drawer::~Drawer() {
    {
        // The block ends before the join, because the worker needs mutex_ to leave its loop.
        // Setting the flag under the lock keeps the worker from missing it between its test and
        // its wait.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

// Creates the record on first use, so any setter brings a port into being. The caller must hold
// mutex_.
Drawer::Port& Drawer::PortOf(int port) {
    return ports_[port];
}

void Drawer::SetStringEncodeType(int type) {
    std::lock_guard<std::mutex> lock(mutex_);
    stringEncodeType_ = type;
}

bool Drawer::SetShowTrackType(int port, int type) {
    std::lock_guard<std::mutex> lock(mutex_);
    PortOf(port).showTrackType = type;
    return true;
}

bool Drawer::SetTrackCallback(int port, SketchlayApi::DrawOneTrackCallback callback, void* user) {
    // Waits for a callback running on the worker, so after the return the old callback and its
    // user pointer are no longer in use. The gate is recursive, which lets a callback replace
    // itself.
    std::lock_guard<std::recursive_mutex> gate(callbackGate_);
    std::lock_guard<std::mutex> lock(mutex_);
    Port& record = PortOf(port);
    record.callback = callback;
    record.user = callback == nullptr ? nullptr : user;
    return true;
}

bool Drawer::SetRuleTrackAlarm(int port, const std::string& rule, bool enable) {
    std::lock_guard<std::mutex> lock(mutex_);
    PortOf(port).ruleAlarms[rule] = enable;
    return true;
}

bool Drawer::SetDisplayRegion(int port, const int* region, int enable) {
    std::lock_guard<std::mutex> lock(mutex_);
    Port& record = PortOf(port);
    record.regionSet = true;
    std::copy(region, region + 4, record.region);
    record.regionEnable = enable;
    return true;
}

void Drawer::Reset() {
    // With the callback gate held, no delivery on another thread is under way while the records
    // vanish. Pending steps go with them, and the notification releases waiters, for whom a
    // missing port counts as finished.
    std::lock_guard<std::recursive_mutex> paint(paintGate_);
    std::lock_guard<std::recursive_mutex> gate(callbackGate_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ports_.clear();
        stringEncodeType_ = -1;
    }
    changed_.notify_all();
    log_.Clear();
}

bool Drawer::PortState(int port, SketchlaySim::PortState& state) {
    state = SketchlaySim::PortState{};
    std::lock_guard<std::mutex> lock(mutex_);
    // Looks the port up without PortOf, so that asking about a port does not create it.
    auto found = ports_.find(port);
    if (found == ports_.end()) {
        state.showTrackType = -1;
        return false;
    }
    const Port& record = found->second;
    state.exists = 1;
    state.showTrackType = record.showTrackType;
    state.trackCallbackSet = record.callback != nullptr ? 1 : 0;
    state.displayRegionSet = record.regionSet ? 1 : 0;
    std::copy(std::begin(record.region), std::end(record.region), state.displayRegion);
    state.displayRegionEnable = record.regionEnable;
    state.ruleAlarms = static_cast<int32_t>(record.ruleAlarms.size());
    state.stepsPending = static_cast<int32_t>(record.pending.size());
    state.targetsReported = record.reported;
    return true;
}

SketchlaySim::LibraryState Drawer::State() {
    std::lock_guard<std::mutex> lock(mutex_);
    SketchlaySim::LibraryState state{};
    state.stringEncodeType = stringEncodeType_;
    state.ports = static_cast<int32_t>(ports_.size());
    return state;
}

int Drawer::RuleTrackAlarm(int port, const std::string& rule) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = ports_.find(port);
    if (found == ports_.end()) {
        return -1;
    }
    auto flag = found->second.ruleAlarms.find(rule);
    // -1 means that the port or the rule was never set, which differs from 0 for a rule switched
    // off.
    return flag == found->second.ruleAlarms.end() ? -1 : (flag->second ? 1 : 0);
}

void Drawer::Queue(Port& port, const TargetScript& script, Clock::time_point start) {
    Clock::time_point due = start;
    for (const TargetStep& step : script.steps) {
        // Pauses count from the previous step: 100 and 50 fall due 100 and 150 ms after the start.
        due += std::chrono::milliseconds(step.afterMs);
        port.pending.push_back(Pending{due, step});
    }
}

int Drawer::PlayTargets(int port, const std::string& text) {
    TargetScript script;
    if (!ParseTargetScript(text, script)) {
        return -1;
    }
    int totalMs = 0;
    for (const TargetStep& step : script.steps) {
        totalMs += step.afterMs;
    }
    script.repeat = script.repeat && totalMs > 0;  // a script without pauses would never let go
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Port& record = PortOf(port);
        // New steps join those still pending, but the stored script is replaced, so a repeat plays
        // the latest one.
        Queue(record, script, Clock::now());
        record.script = script;
        EnsureThread();
    }
    changed_.notify_all();
    return static_cast<int>(script.steps.size());
}

bool Drawer::WaitTargets(int port, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)), [&] {
        auto found = ports_.find(port);
        // The worker removes a step before delivering it, so an empty queue alone would end the
        // wait while the last callback still runs. A repeating script is refilled under the same
        // lock and so lasts until the timeout, unless the port is reset.
        return reporting_ != port && (found == ports_.end() || found->second.pending.empty());
    });
}

void Drawer::EnsureThread() {
    if (!thread_.joinable()) {
        thread_ = std::thread(&Drawer::Run, this);
    }
}

// Compares only the front step of each port; 0 means that nothing is pending.
int Drawer::NextPort() {
    int next = 0;
    Clock::time_point first = Clock::time_point::max();
    for (const auto& [number, record] : ports_) {
        if (!record.pending.empty() && record.pending.front().due < first) {
            first = record.pending.front().due;
            next = number;
        }
    }
    return next;
}

void Drawer::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        const int port = NextPort();
        if (port == 0) {
            changed_.wait(lock);
            continue;
        }
        Port& record = ports_[port];
        const Clock::time_point due = record.pending.front().due;
        if (due > Clock::now()) {
            // Every wake-up starts the loop afresh, since a reset may have removed the port or
            // another script may have an earlier step.
            changed_.wait_until(lock, due);
            continue;
        }
        // Copied and removed before unlocking, because a reset during the callback may destroy the
        // record.
        const TargetStep step = record.pending.front().step;
        record.pending.pop_front();
        if (record.pending.empty() && record.script.repeat) {
            // The next round counts from now, so a late delivery shifts it instead of being caught
            // up.
            Queue(record, record.script, Clock::now());
        }
        reporting_ = port;
        // Report locks mutex_ itself, and the callback may call back into the drawer; either would
        // deadlock if the lock were kept.
        lock.unlock();
        Report(port, step);
        lock.lock();
        reporting_ = 0;
        changed_.notify_all();
    }
}

// The callback is read again under the gate: a clear that came in between has been made.
void Drawer::Report(int port, const TargetStep& step) {
    std::lock_guard<std::recursive_mutex> gate(callbackGate_);
    SketchlayApi::DrawOneTrackCallback callback = nullptr;
    void* user = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = ports_.find(port);
        if (found == ports_.end() || found->second.callback == nullptr) {
            return;
        }
        callback = found->second.callback;
        user = found->second.user;
        // Counts only steps that reach a callback; without one the step is dropped.
        ++found->second.reported;
    }
    // Called with the gate held but mutex_ free. The box pointer refers to the worker's copy of
    // the step and is valid only during the call.
    callback(step.objectId, step.subId, step.event, step.objectClass, step.hasBox ? &step.box : nullptr,
             step.boxValid ? 1 : 0, user);
}

}  // namespace Sketchlay
