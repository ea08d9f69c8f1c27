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

namespace platform {
class DrawingContext;
}  // namespace platform
#include "sdkshelf/sketchlay/TargetScript.h"
#include "sdkshelf/wirelink/CallLog.h"

namespace Sketchlay {

class StrokePainter;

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

    // The analysis overlay of a port (DrawerOverlay.cpp).
    bool Open(int port);
    // Waits for a paint in progress, so that no callback comes after it returns.
    bool Close(int port);
    bool SetEnable(int port, int item, int value);
    bool ResetItem(int port, int item);
    bool SetPen(int port, int pen, int colour);
    // Command 6: 0 with the object under the point written into the record, -1 for none.
    int Ioctl(int port, int command, void* record, int length);
    bool SetTranslateCallback(int port, SketchlayApi::TranslateCallback callback, void* user);
    bool SetDrawExtraCallback(int port, SketchlayApi::DrawExtraCallback callback, void* user);
    bool InputRules(int port, const SketchlayApi::IvsRuleList* list);
    bool InputAlarms(int port, const void* block, int length);
    bool InputTracks(int port, int type, const char* buffer, int length);
    bool InputJson(int port);
    // Paints into the device context's raster when it has one (a platform drawing context).
    bool Draw(int port, void* dc);
    // Extra marks, painted into the canvas of the port's draw in progress (called from its
    // extra-draw callback), in that canvas's pixels; corners may come in either order. Outside a
    // draw of the port, or past the paint's caps (DrawerCaps.h), they paint nothing and answer false.
    bool ExtraEllipse(int port, const int* rect, int colour);
    bool ExtraRectangle(int port, const int* rect, int colour, int width);
    bool ExtraPolyLine(int port, const int* points, int count, int colour, int width);
    bool ExtraText(int port, const char* text, const int* position, int colour, int size);
    bool GetOverlayState(int port, SketchlaySim::OverlayState& state);
    bool QueueExtraBuffer(int port, int type, const void* buffer, int length);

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

  public:
    struct DrawnRule {
        std::string name;
        std::vector<SketchlayApi::IvsPoint> line;
        std::vector<SketchlayApi::IvsPoint> region;
    };

  private:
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
        // The analysis overlay.
        bool open = false;
        std::map<int, int> enables;
        std::map<int, int> pens;
        std::vector<DrawnRule> rules;
        std::map<std::string, Clock::time_point> alarmedUntil;
        std::vector<SketchlayApi::TrackObject> tracks;
        // The targets last handed to the per-target callback, and whether track data came since.
        std::vector<SketchlayApi::TrackObject> tracksReported;
        bool tracksFresh = false;
        int trackRange = 0;
        int alarmBatches = 0;
        int alarms = 0;
        int jsonTexts = 0;
        int draws = 0;
        SketchlayApi::TranslateCallback translate = nullptr;
        void* translateUser = nullptr;
        SketchlayApi::DrawExtraCallback extra = nullptr;
        void* extraUser = nullptr;
        std::deque<std::pair<int, std::vector<char>>> extraBuffers;
    };

    Drawer() = default;
    Port& PortOf(int port);
    void EnsureThread();
    void Run();
    // The port whose next step is due first, 0 when none waits.
    int NextPort();
    static void Queue(Port& port, const TargetScript& script, Clock::time_point start);
    void Report(int port, const TargetStep& step);
    // What the per-target callback hears of the newest track data: a new target appears, a known
    // one moves, one no longer listed disappears. Takes the port's fresh flag; under the lock.
    static std::vector<TargetStep> TrackSteps(Port& port);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::recursive_mutex callbackGate_;  // held while a per-target callback runs
    std::recursive_mutex paintGate_;     // held while a paint calls back
    // What the draw in progress may still draw of extra marks.
    struct PaintBudget {
        StrokePainter* strokes = nullptr;
        int pointsLeft = 0;
        int textsLeft = 0;
        int ellipsesLeft = 0;
    };
    // True inside a draw of the port that has a canvas; under paintGate_.
    bool PaintingPort(int port) const;

    // The canvas of the draw in progress, its port and what it may still draw, under paintGate_.
    platform::DrawingContext* painting_ = nullptr;
    int paintingPort_ = 0;
    PaintBudget paint_;
    std::map<int, Port> ports_;
    int stringEncodeType_ = -1;
    int reporting_ = 0;  // port whose step is being reported
    bool stopping_ = false;
    std::thread thread_;
    Wirelink::CallLog log_;
};

}  // namespace Sketchlay
