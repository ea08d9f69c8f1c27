#pragma once
// The state of the loaded overlay drawer: one record per port it was given, the library-wide text
// encoding, the call log, and the drawer's own thread that reports scripted targets to the
// per-target callback of their port.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sdkshelf/sketchlay/SketchlayApi.h"
#include "sdkshelf/sketchlay/SketchlaySim.h"
#include "sdkshelf/sketchlay/TargetScript.h"
#include "sdkshelf/wirelink/CallLog.h"

namespace Sketchlay {

class Drawer {
  public:
    static Drawer& Instance();
    ~Drawer();

    void Log(const std::string& line) { log_.Add(line); }

    void SetStringEncodeType(int type);
    bool SetShowTrackType(int port, int type);
    // Waits for a per-target call in progress, so that none comes after a clear returns (unless the
    // clear is made from inside that call).
    bool SetTrackCallback(int port, SketchlayApi::DrawOneTrackCallback callback, void* user);
    bool SetRuleTrackAlarm(int port, const std::string& rule, bool enable);
    bool SetDisplayRegion(int port, const int* region, int enable);

    // Test control.
    void Reset();
    std::string CallLogText() const { return log_.Text(); }
    void ClearCallLog() { log_.Clear(); }
    bool PortState(int port, SketchlaySim::PortState& state);
    SketchlaySim::LibraryState State();
    int RuleTrackAlarm(int port, const std::string& rule);
    // The number of steps queued, -1 for a bad script.
    int PlayTargets(int port, const std::string& script);
    bool WaitTargets(int port, int timeoutMs);

  private:
    using Clock = std::chrono::steady_clock;

    struct Pending {
        Clock::time_point due;
        TargetStep step;
    };
    struct Port {
        int showTrackType = -1;
        SketchlayApi::DrawOneTrackCallback callback = nullptr;
        void* user = nullptr;
        bool regionSet = false;
        int region[4] = {};
        int regionEnable = 0;
        std::map<std::string, bool> ruleAlarms;
        std::deque<Pending> pending;
        TargetScript script;  // played again when it repeats
        uint64_t reported = 0;
    };

    Drawer() = default;
    Port& PortOf(int port);
    void EnsureThread();
    void Run();
    // The port whose next step is due first, 0 when none waits.
    int NextPort();
    static void Queue(Port& port, const TargetScript& script, Clock::time_point start);
    void Report(int port, const TargetStep& step);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::recursive_mutex callbackGate_;  // held while a per-target callback runs
    std::map<int, Port> ports_;
    int stringEncodeType_ = -1;
    int reporting_ = 0;  // port whose step is being reported
    bool stopping_ = false;
    std::thread thread_;
    Wirelink::CallLog log_;
};

}  // namespace Sketchlay
