#pragma once
// The electronic-PTZ sub-views of a split mode: their source rectangles on the window's 0..8191 grid
// (what each magnifies inside the full view) and the picture regions the play library shows in them.
// A sub-view follows an alarmed target that the overlay drawer reports, gliding towards it in small
// steps, and returns to its fixed region when the target goes or its time runs out. The user selects,
// moves, resizes and zooms the fixed regions with the mouse; every edit goes to the page as
// "SplitMode".
//
// Threads: targets come on the drawer's thread, picture-size changes and draws on the play library's
// threads, the mouse and the page on the component thread, and a worker ("SplitMode") advances the
// following sub-views every 40 ms. Sub-views, regions and tracks are guarded by the data lock, the
// recent alarms by the alarm lock; the two are never held together.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IWinEventManagerSet.h"
#include "interfaces/types/wpRect.h"
#include "media/core/IWinEventHandler.h"
#include "media/core/RectHelpers.h"
#include "sdkshelf/sketchlay/SketchlayApi.h"

namespace Avcore {

// What the play library shows in one sub-view, in picture pixels.
struct SplitRegion {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
static_assert(sizeof(SplitRegion) == 16);

class CSplitModeHelper : public Foundation::IWinEventHandler {
  public:
    struct SubView {
        wpRect source;       // grid, inside the full-view area
        wpRect destination;  // grid
        bool fixed = false;  // shows its source rectangle and is free for a new target
        bool expired = false;
        std::list<wpPoint> queue;  // picture points still to glide through
    };
    struct Track {
        int objectId = 0;
        int subId = 0;
        int objectClass = 0;
        int subView = -1;
        float x = 0;
        float y = 0;
        int halfWidth = 0;
        int halfHeight = 0;
        float zoom = 1.0f;
        uint64_t bornUs = 0;  // on the helper's clock
        int counter = -1;
    };
    // A mode's own update record from (regions, count, picture width, picture height).
    using SplitUpdateBuilder = std::function<void(const SplitRegion*, int, int, int)>;
    // Microseconds of a steady clock; tests put in their own.
    using Clock = std::function<uint64_t()>;

    CSplitModeHelper(const ComponentContext* context, int windowId, int playerId, int count);
    CSplitModeHelper(const CSplitModeHelper&) = delete;
    CSplitModeHelper& operator=(const CSplitModeHelper&) = delete;
    ~CSplitModeHelper() override;

    // Starts the play library's split mode, the target tracking and the worker; false (and nothing
    // but the connections of the first step) when the library refuses the mode.
    bool Start(int splitMode);
    void Stop();
    void SetTrackTime(int minSeconds, int maxSeconds);
    void EnableOperation(bool enable) { operationEnabled_ = enable; }
    void SetTrackMode(int mode);
    bool Draw(int windowId, HDC dc);
    void SetSplitUpdateBuilder(SplitUpdateBuilder builder);

    // Writes a layout: the full-view area and each sub-view's source and destination (as many as the
    // helper has); every sub-view starts fixed and not expired.
    void SetLayout(const wpRect& area, const std::vector<std::pair<wpRect, wpRect>>& subViews);

    // Window events.
    bool AcceptLButtonDown(int, WinEventArgs*, int* primary, int* secondary) override;
    bool AcceptKind11(int, WinEventArgs*, int* primary, int* secondary) override;
    bool AcceptMouseMove(int, WinEventArgs*, int*, int*) override;
    bool AcceptMouseWheel(int, WinEventArgs*, int*, int*) override;
    int OnLButtonDown(WinEventArgs* event, int) override;
    int OnKind11(WinEventArgs* event, int) override;
    int OnMouseMove(WinEventArgs* event, int) override;
    int OnMouseWheel(WinEventArgs* event, int) override;

    // Where the drawer's per-target callback and the other outside calls land.
    void OnTarget(int objectId, int subId, int eventKind, int objectClass, const SketchlayApi::TrackBox* box,
                  bool boxValid);
    // "AlarmInfo" carries (class index, object ID) as the frame analysis sends it.
    void OnAlarmInfo(int classIndex, int objectId);
    bool OnDecodedFrame(int playerId, char* data, long type, long length, long realLength, void* user);
    void OnPictureSizeChanged();
    // One run of the worker: time limits, then the regions.
    void RunWorkerStep();
    void UpdateRegions();

    // What tests read.
    std::vector<SubView> SubViews() const;
    std::vector<SplitRegion> Regions() const;
    std::vector<Track> Tracks() const;
    std::vector<std::pair<int, int>> RecentAlarms() const;
    int CurrentSubView() const;
    int CoordinateRange() const { return coordinateRange_; }
    void SetClockForTests(Clock clock) { clock_ = std::move(clock); }
    // A paused worker skips its runs; the test runs them with RunWorkerStep.
    void PauseWorkerForTests(bool paused) { workerPaused_ = paused; }
    bool WorkerRunning() const { return running_; }
    // The play port the helper started on, -1 before.
    int Port() const;

  private:
    uint64_t NowUs() const;
    void WorkerLoop();
    void StartWorker();
    void StopWorker();
    void ReadPictureSize();

    // Under the data lock.
    void NewTrack(int objectId, int subId, int objectClass, const SketchlayApi::TrackBox& box);
    void UpdateTrack(Track& track, const SketchlayApi::TrackBox& box);
    void RemoveTrack(int objectId, int subId);
    Track* FindTrack(int objectId, int subId);
    int ChooseSubView(float tx, float ty) const;
    SplitRegion RegionAround(const Track& track, const wpPoint& centre) const;
    SplitRegion SourceInPicture(const SubView& subView) const;
    int HitTest(const wpPoint& g, float tolerance) const;
    bool MoveCorner(SubView& subView, const wpPoint& g);
    bool ZoomRegion(SubView& subView, float g);
    bool IsAcceptableSource(const wpRect& rect) const;

    void SendLayout();
    wpPoint GridPoint(const WinEventArgs& event) const;
    static float Tolerance(const WinEventArgs& event);

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> playerMgr_;
    Foundation::CSharedPtr<Partsdeck::IWinEventManagerSet> winEvents_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    int windowId_;
    int playerId_;
    std::atomic<int> port_{-1};
    std::atomic<bool> stopped_{false};
    int count_;
    std::atomic<int> trackMode_{0};
    std::vector<SubView> subViews_;
    wpRect area_{0, 0, 0, 0};
    std::vector<SplitRegion> regions_;
    std::vector<Track> tracks_;
    std::atomic<int> coordinateRange_{8192};
    int currentSubView_;
    wpPoint lastPoint_{0, 0};
    std::atomic<uint64_t> minTimeUs_{0};
    std::atomic<uint64_t> maxTimeUs_{0};
    std::thread worker_;
    std::atomic<bool> running_{false};
    std::atomic<bool> workerPaused_{false};
    std::mutex workerMutex_;
    std::condition_variable workerWake_;
    mutable std::mutex dataLock_;
    mutable std::mutex alarmLock_;
    SplitUpdateBuilder builder_;
    int dragState_ = 0;
    int dragCorner_ = -1;
    std::atomic<bool> operationEnabled_{true};
    std::atomic<int> pictureWidth_{0};
    std::atomic<int> pictureHeight_{0};
    std::vector<std::pair<int, int>> recentAlarms_;  // (class index, object ID)
    Clock clock_;
};

}  // namespace Avcore
