/*
 * Keeps a set of sub-views for one window's player and turns them into pixel regions of the
 * picture, handed to a builder or to the play library. A sub-view either shows its own source
 * rectangle, which the mouse can move and resize, or follows a target that raised an alarm. Target
 * callbacks create and update tracks that queue centres for their sub-view; a worker thread ages
 * the tracks and plays the queues. Sub-views, regions and tracks share dataLock_, the alarm list
 * has its own lock, and Start comes before Stop.
 */
#include "media/players/CSplitModeHelper.h"

#include <json/json.h>
#include <pthread.h>

#include <algorithm>
#include <cmath>

#include "framework/ComponentHelpers.h"
#include "interfaces/types/WinEventArgs.h"
#include "media/core/OverlayDrawer.h"
#include "media/core/WinEventKey.h"
#include "media/players/PlayLibrary.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

namespace {

// Largest coordinate on the window grid. GridPoint maps the full window width or height to it and
// Draw maps it back to pixels, so the stored rectangles do not depend on the window's size.
constexpr float kGrid = 8191.0f;
constexpr int kClassSteps = 16;  // targets of this class glide in fewer, larger steps
// This is the pause between two worker steps, and a followed view advances one queued centre per
// step. A glide of 14 centres needs 13 advances, so it takes a little over half a second.
constexpr auto kWorkerPeriod = std::chrono::milliseconds(40);
constexpr size_t kRecentAlarms = 21;

// One colour per sub-view index.
constexpr Panekit::wpColor kFrameColours[7] = {
    {255, 240, 0, 1}, {198, 0, 255, 1}, {0, 222, 255, 1}, {140, 0, 0, 1},
    {255, 126, 0, 1}, {0, 255, 144, 1}, {0, 0, 0, 1},
};

float Width(const wpRect& rect) {
    return rect.right - rect.left;
}
float Height(const wpRect& rect) {
    return rect.bottom - rect.top;
}

// Edges count as inside, so a point on a border shared by two rectangles lies in both, and the
// order in which the caller tests them decides.
bool Contains(const wpRect& rect, const wpPoint& point) {
    return point.x >= rect.left && point.x <= rect.right && point.y >= rect.top && point.y <= rect.bottom;
}

bool Inside(const wpRect& inner, const wpRect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Corners are numbered clockwise from the top left, which makes (corner + 2) % 4 the opposite one.
// MoveCorner depends on this order.
wpPoint Corner(const wpRect& rect, int corner) {
    switch (corner) {
        case 0:
            return {rect.left, rect.top};
        case 1:
            return {rect.right, rect.top};
        case 2:
            return {rect.right, rect.bottom};
        default:
            return {rect.left, rect.bottom};
    }
}

// The corner of the rectangle within the tolerance of the point, -1 for none.
int CornerNear(const wpRect& rect, const wpPoint& point, float tolerance) {
    for (int corner = 0; corner < 4; ++corner) {
        const wpPoint c = Corner(rect, corner);
        // The reach is a square around the corner, not a circle. In a rectangle smaller than the
        // tolerance several corners match, and the lowest number wins.
        if (std::fabs(point.x - c.x) <= tolerance && std::fabs(point.y - c.y) <= tolerance) {
            return corner;
        }
    }
    return -1;
}

wpPoint Centre(const wpRect& rect) {
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// The fraction is cut off, so 12.9 and 12.1 both count as 12. ChooseSubView therefore sees close
// distances as a tie.
int WholeDistance(float dx, float dy) {
    return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}

// The decisive size of a target: its half width when it is relatively wider than the picture.
int DecisiveSize(int width, int height, int halfWidth, int halfHeight) {
    // In a 1920x1080 picture (ratio 1.78) a target with halves 200x100 (ratio 2) is decided by its
    // half width, 200; one with halves 100x100 is decided by its half height.
    const float picture = static_cast<float>(width) / static_cast<float>(height);
    const float target = static_cast<float>(halfWidth) / static_cast<float>(halfHeight);
    return picture < target ? halfWidth : halfHeight;
}

// The drawing library takes a plain function, so the helper travels as the user pointer. It has to
// stay alive until Stop has cleared the callback.
void TargetThunk(int objectId, int subId, int eventKind, int objectClass, const SketchlayApi::TrackBox* box,
                 int boxValid, void* user) {
    static_cast<CSplitModeHelper*>(user)->OnTarget(objectId, subId, eventKind, objectClass, box, boxValid != 0);
}

void PictureSizeThunk(int /*port*/, void* user) {
    static_cast<CSplitModeHelper*>(user)->OnPictureSizeChanged();
}

}  // namespace

// The count is held to 1 to 6, which keeps every sub-view index inside the seven frame colours.
// Regions and sub-views get the same size here, and later code uses one index for both.
CSplitModeHelper::CSplitModeHelper(const ComponentContext* context, int windowId, int playerId, int count)
    : windowId_(windowId),
      playerId_(playerId),
      count_(std::clamp(count, 1, 6)),
      subViews_(static_cast<size_t>(count_)),
      regions_(static_cast<size_t>(count_), SplitRegion{0, 0, 0, 0}),
      currentSubView_(count_ >= 2 ? 1 : 0) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    // Any of these interfaces may come back empty, so every use below checks the pointer and then
    // the delegate before calling.
    playerMgr_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    winEvents_ = Foundation::QueryInterfaceSetOf<Partsdeck::IWinEventManagerSet>(&context_, "");
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
}

CSplitModeHelper::~CSplitModeHelper() {
    Stop();
}

// The port is the one the player plays on when the helper starts: the next video of the same player
// id comes on a port of its own, which this helper must leave alone.
int CSplitModeHelper::Port() const {
    return port_;
}

// A clock set from outside replaces the system one. The steady clock is used otherwise because
// track ages are differences, which a change of the wall clock must not alter.
uint64_t CSplitModeHelper::NowUs() const {
    if (clock_) {
        return clock_();
    }
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// Returns false when the library refuses the split mode. The alarm signal and the decoded-frame
// handler are connected by then and stay so until Stop, which the destructor also calls, takes
// them off.
bool CSplitModeHelper::Start(int splitMode) {
    Foundation::ConnectHostSignal(&context_, "AlarmInfo",
                                  fastdelegate::FastDelegate2<int, int>(this, &CSplitModeHelper::OnAlarmInfo));
    if (playerMgr_ && !playerMgr_->ConnectDecodedFrame.empty()) {
        playerMgr_->ConnectDecodedFrame(
            playerId_, Partsdeck::IPlayerMgrSet::DecodedFrameHandler(this, &CSplitModeHelper::OnDecodedFrame));
    }
    // The port has to be stored before the first library call below, since each of them addresses
    // the player by it. It is -1 when the player manager cannot be asked.
    port_ = playerMgr_ && !playerMgr_->GetPlayPort.empty() ? playerMgr_->GetPlayPort(playerId_) : -1;
    const int port = Port();
    if (Reel::SplitProc(&context_, port, splitMode) == 0) {
        return false;
    }
    Sketch::SetShowTrackType(&context_, port, 0);
    Sketch::SetDrawOneTrackCallback(&context_, port, &TargetThunk, this);
    if (winEvents_ && !winEvents_->RegisterWinEventHandler.empty()) {
        winEvents_->RegisterWinEventHandler(WinEventKeyOf(display_.get(), windowId_), this);
    }
    if (playerMgr_ && !playerMgr_->GetPictureSize.empty()) {
        // The sizes start at zero so that a call that fills in nothing leaves no picture size,
        // which RegionAround answers with an empty region.
        int width = 0;
        int height = 0;
        playerMgr_->GetPictureSize(playerId_, &width, &height);
        pictureWidth_ = width;
        pictureHeight_ = height;
    }
    Reel::SetEncTypeChangeCallBack(&context_, port, &PictureSizeThunk, this);
    // The first regions go out on the calling thread before the worker exists, so the picture does
    // not wait for the first worker step.
    UpdateRegions();
    StartWorker();
    return true;
}

// The size-change callback is cleared as well: the play library would otherwise call a helper that
// is gone. A helper stops once; the owners that stop it again on their way out reach no port.
void CSplitModeHelper::Stop() {
    if (stopped_.exchange(true)) {
        return;
    }
    if (playerMgr_ && !playerMgr_->DisconnectDecodedFrame.empty()) {
        playerMgr_->DisconnectDecodedFrame(
            playerId_, Partsdeck::IPlayerMgrSet::DecodedFrameHandler(this, &CSplitModeHelper::OnDecodedFrame));
    }
    Foundation::DisconnectHostSignal(&context_, "AlarmInfo",
                                     fastdelegate::FastDelegate2<int, int>(this, &CSplitModeHelper::OnAlarmInfo));
    const int port = Port();
    Sketch::SetDrawOneTrackCallback(&context_, port, nullptr, nullptr);
    Reel::SetEncTypeChangeCallBack(&context_, port, nullptr, nullptr);
    if (winEvents_ && !winEvents_->UnregisterWinEventHandler.empty()) {
        winEvents_->UnregisterWinEventHandler(WinEventKeyOf(display_.get(), windowId_), this);
    }
    // The worker is joined before the vectors are cleared and without dataLock_ held: its step
    // takes that lock, so joining under it could wait for ever.
    StopWorker();
    {
        std::lock_guard<std::mutex> lock(dataLock_);
        // With no sub-views left, a late OnTarget, Draw or UpdateRegions finds the list empty and
        // returns before it indexes anything.
        subViews_.clear();
        regions_.clear();
        tracks_.clear();
    }
    std::lock_guard<std::mutex> lock(alarmLock_);
    recentAlarms_.clear();
}

void CSplitModeHelper::StartWorker() {
    if (running_) {
        return;
    }
    // Set before the thread is made, because a loop that starts with the flag still false would
    // end at once.
    running_ = true;
    worker_ = std::thread(&CSplitModeHelper::WorkerLoop, this);
}

void CSplitModeHelper::StopWorker() {
    {
        // The flag changes under the mutex the worker waits with. Otherwise the change and its
        // wake could fall between the worker's check and its sleep, and the join would last until
        // the timeout.
        std::lock_guard<std::mutex> lock(workerMutex_);
        running_ = false;
    }
    workerWake_.notify_all();
    if (worker_.joinable()) {
        worker_.join();
    }
}

void CSplitModeHelper::WorkerLoop() {
    // Page event "SplitMode" {data}: the parts of the picture the split views show, each [left, top, right, bottom] on the 8192 grid.
    pthread_setname_np(pthread_self(), "SplitMode");
    std::unique_lock<std::mutex> lock(workerMutex_);
    while (running_) {
        // A step runs without the mutex, so StopWorker can clear the flag meanwhile instead of
        // waiting for the step to finish. A paused worker skips the step but keeps looping and
        // still reacts to a stop.
        lock.unlock();
        if (!workerPaused_) {
            RunWorkerStep();
        }
        lock.lock();
        // The wait ends early only for a stop. The period is counted from the end of a step, so
        // slow steps stretch the rhythm instead of piling up.
        workerWake_.wait_for(lock, kWorkerPeriod, [this] { return !running_; });
    }
}

// Negative values become 0, which turns a limit off; with a maximum of 0 the minimum has no effect
// either, as RunWorkerStep then skips ageing. The cast comes before the multiplication because
// 3600 seconds are 3,600,000,000 microseconds, more than a 32-bit int holds.
void CSplitModeHelper::SetTrackTime(int minSeconds, int maxSeconds) {
    minTimeUs_ = static_cast<uint64_t>(std::max(0, minSeconds)) * 1000000u;
    maxTimeUs_ = static_cast<uint64_t>(std::max(0, maxSeconds)) * 1000000u;
}

// Mode 1 stops listening to targets, and UpdateRegions then shows every sub-view's own source. Any
// other mode listens, but only in mode 0 does UpdateTrack release a sub-view to follow its target.
void CSplitModeHelper::SetTrackMode(int mode) {
    trackMode_ = mode;
    if (mode == 1) {
        Sketch::SetDrawOneTrackCallback(&context_, Port(), nullptr, nullptr);
        return;
    }
    Sketch::SetDrawOneTrackCallback(&context_, Port(), &TargetThunk, this);
}

// UpdateRegions copies the builder under this lock and calls the copy after releasing it, so the
// previous builder may still be running when this returns.
void CSplitModeHelper::SetSplitUpdateBuilder(SplitUpdateBuilder builder) {
    std::lock_guard<std::mutex> lock(dataLock_);
    builder_ = std::move(builder);
}

// Each pair is (source, destination). The number of sub-views stays as constructed: surplus pairs
// are ignored, and sub-views without a pair keep what they had. Those that get one drop their
// glide and show the new source until their target's next glide.
void CSplitModeHelper::SetLayout(const wpRect& area, const std::vector<std::pair<wpRect, wpRect>>& subViews) {
    std::lock_guard<std::mutex> lock(dataLock_);
    area_ = area;
    for (size_t i = 0; i < subViews_.size() && i < subViews.size(); ++i) {
        SubView& subView = subViews_[i];
        subView.source = subViews[i].first;
        subView.destination = subViews[i].second;
        subView.fixed = true;
        subView.expired = false;
        subView.queue.clear();
    }
}

// ---- Picture facts ----

bool CSplitModeHelper::OnDecodedFrame(int /*playerId*/, char* /*data*/, long type, long /*length*/,
                                      long /*realLength*/, void* /*user*/) {
    // The frame type selects the range in which target boxes are given, by which NewTrack and
    // UpdateTrack divide. Other types leave the last range in force.
    if (type == 6) {
        coordinateRange_ = 1024;
    } else if (type == 7) {
        coordinateRange_ = 8192;
    }
    return true;
}

// Called on the play library's thread: the size comes from the library itself rather than from the
// player manager, whose tables belong to the component thread.
void CSplitModeHelper::OnPictureSizeChanged() {
    int width = 0;
    int height = 0;
    // A result of 0 means the query failed, and the last known size is kept.
    if (Reel::GetPictureSize(&context_, Port(), &width, &height) != 0) {
        pictureWidth_ = width;
        pictureHeight_ = height;
    }
}

// ---- Targets ----

// The list keeps the 21 newest pairs: the oldest goes first, so later targets are still followed.
void CSplitModeHelper::OnAlarmInfo(int classIndex, int objectId) {
    std::lock_guard<std::mutex> lock(alarmLock_);
    // Pairs are not checked for duplicates, so a target that alarms repeatedly takes one place
    // each time.
    if (recentAlarms_.size() >= kRecentAlarms) {
        recentAlarms_.erase(recentAlarms_.begin());
    }
    recentAlarms_.emplace_back(classIndex, objectId);
}

void CSplitModeHelper::OnTarget(int objectId, int subId, int eventKind, int objectClass,
                                const SketchlayApi::TrackBox* box, bool boxValid) {
    std::vector<std::pair<int, int>> alarms;
    {
        std::lock_guard<std::mutex> lock(alarmLock_);
        // The list is copied and alarmLock_ released before dataLock_ is taken. The two locks are
        // never held together in this code, so they cannot block each other.
        alarms = recentAlarms_;
    }
    // An alarm names its target by object ID; the class index says what kind of rule it broke.
    const bool alarmed = std::any_of(alarms.begin(), alarms.end(),
                                     [objectId](const std::pair<int, int>& alarm) { return alarm.second == objectId; });
    std::lock_guard<std::mutex> lock(dataLock_);
    // A target without a listed alarm is ignored unless it already has a track. One being followed
    // therefore stays followed after newer alarms have pushed its own out of the list.
    if (!alarmed && FindTrack(objectId, subId) == nullptr) {
        return;
    }
    if (boxValid && box == nullptr) {
        return;
    }
    if (subViews_.empty()) {
        return;
    }
    switch (eventKind) {
        case SketchlayApi::kTargetAppear:
            if (box != nullptr) {
                NewTrack(objectId, subId, objectClass, *box);
            }
            break;
        case SketchlayApi::kTargetMove:
            if (boxValid) {
                // A target often moves into an alarm after it appeared, when its appearance was
                // ignored, so a move can create the track as well. For a known target this call
                // does nothing.
                NewTrack(objectId, subId, objectClass, *box);
                // The track is looked up after NewTrack because push_back may move the vector's
                // elements. A track without a sub-view is left alone, since UpdateTrack uses that
                // number as an index.
                Track* track = FindTrack(objectId, subId);
                if (track != nullptr && track->subView >= 0) {
                    UpdateTrack(*track, *box);
                }
            }
            break;
        case SketchlayApi::kTargetDisappear:
            RemoveTrack(objectId, subId);
            break;
        default:
            break;
    }
}

CSplitModeHelper::Track* CSplitModeHelper::FindTrack(int objectId, int subId) {
    // The caller holds dataLock_, and the pointer is good only until tracks_ next grows or
    // shrinks.
    for (Track& track : tracks_) {
        if (track.objectId == objectId && track.subId == subId) {
            return &track;
        }
    }
    return nullptr;
}

// The fixed sub-view whose source centre is nearest, the lower index on a tie; else the nearest
// expired one; else none.
int CSplitModeHelper::ChooseSubView(float tx, float ty) const {
    for (const bool wantFixed : {true, false}) {
        int chosen = -1;
        int best = 0;
        for (size_t i = 0; i < subViews_.size(); ++i) {
            const SubView& subView = subViews_[i];
            // The first pass takes only sub-views that show their own source, the second only
            // those whose target has reached the minimum time. A target still within its minimum
            // time is thus not pushed out.
            if (wantFixed ? !subView.fixed : !subView.expired) {
                continue;
            }
            const wpPoint c = Centre(subView.source);
            const int distance = WholeDistance(c.x - tx, c.y - ty);
            if (chosen < 0 || distance < best) {
                chosen = static_cast<int>(i);
                best = distance;
            }
        }
        if (chosen >= 0) {
            return chosen;
        }
    }
    return -1;
}

void CSplitModeHelper::NewTrack(int objectId, int subId, int objectClass, const SketchlayApi::TrackBox& box) {
    if (FindTrack(objectId, subId) != nullptr) {
        return;
    }
    const float tx = Width(area_) * box.x / kGrid;
    const float ty = Height(area_) * box.y / kGrid;
    const int chosen = ChooseSubView(tx, ty);
    if (chosen >= 0) {
        // A sub-view has at most one holder, so the search stops at the first. The ousted track
        // stays in the list without a sub-view, and NewTrack ignores its target until it has
        // disappeared.
        for (Track& other : tracks_) {
            if (other.subView == chosen) {
                other.subView = -1;
                break;
            }
        }
        // The sub-view goes on showing its own source until UpdateTrack has collected enough moves
        // for a first glide.
        subViews_[static_cast<size_t>(chosen)].fixed = true;
        subViews_[static_cast<size_t>(chosen)].queue.clear();
    }
    const int w = pictureWidth_;
    const int h = pictureHeight_;
    const int range = coordinateRange_;
    Track track;
    track.objectId = objectId;
    track.subId = subId;
    track.objectClass = objectClass;
    // Box values are scaled from the coordinate range to picture pixels: 4096 of 8192 in a picture
    // 1920 wide is 960.
    track.x = static_cast<float>(w * box.x / range);
    track.y = static_cast<float>(h * box.y / range);
    track.halfWidth = w * box.halfWidth / range;
    track.halfHeight = box.halfHeight * h / range;
    track.bornUs = NowUs();
    if (chosen >= 0) {
        track.subView = chosen;
        const int decisive = DecisiveSize(w, h, track.halfWidth, track.halfHeight);
        // Small targets get more surroundings. A decisive half size of 200 pixels is shown with a
        // half view of 300, one of 100 with a half view of 200.
        track.zoom = decisive > 130 ? 1.5f : 2.0f;
    }
    tracks_.push_back(track);
}

// Runs under dataLock_ for a track that holds a sub-view. It first decides whether the remembered
// target size still fits, then counts moves and, when enough have come and the target has left the
// middle of the view, queues a glide to it.
void CSplitModeHelper::UpdateTrack(Track& track, const SketchlayApi::TrackBox& box) {
    const int w = pictureWidth_;
    const int h = pictureHeight_;
    const int range = coordinateRange_;
    const float x = static_cast<float>(w * box.x / range);
    const float y = static_cast<float>(h * box.y / range);
    const int halfWidth = w * box.halfWidth / range;
    const int halfHeight = box.halfHeight * h / range;
    // The axis is chosen from the remembered size, and the new box is then compared on that same
    // axis.
    const bool byWidth = static_cast<float>(w) / static_cast<float>(h) <
                         static_cast<float>(track.halfWidth) / static_cast<float>(track.halfHeight);
    const int d = byWidth ? track.halfWidth : track.halfHeight;
    const int c = byWidth ? halfWidth : halfHeight;
    // The remembered size changes only on a clear difference, so small jitter of the box does not
    // make the view pulse. With a remembered 90, new values from 60 to 135 are ignored; 59 or 136
    // is taken over, together with a tighter zoom.
    if (c < d - d / 3 || c > d + d / 2) {
        track.halfWidth = halfWidth;
        track.halfHeight = halfHeight;
        track.zoom = track.objectClass == kClassSteps ? 1.3f : 1.2f;
    }
    // This also covers the axis not compared above. With a remembered half width of 50 and a zoom
    // of 2, a new half width over 200 is taken over.
    if (halfWidth > track.zoom * track.halfWidth * 2 || halfHeight > track.zoom * track.halfHeight * 2) {
        track.halfWidth = halfWidth;
        track.halfHeight = halfHeight;
    }
    track.x = x;
    track.y = y;
    SubView& subView = subViews_[static_cast<size_t>(track.subView)];
    // A negative counter marks a track with no starting point yet. The queue becomes just this
    // centre, from which the next glide sets out.
    if (track.counter < 0) {
        subView.queue.clear();
        subView.queue.push_back({x, y});
    }
    ++track.counter;
    const int steps = track.objectClass == kClassSteps ? 7 : 14;
    const int early = steps - 2;
    // Distance is measured from the region last computed for this sub-view, so it tells how far
    // the target has strayed from what is on screen, not from its previous position.
    const SplitRegion& shown = regions_[static_cast<size_t>(track.subView)];
    const int cx = (shown.left + shown.right) / 2;
    const int cy = (shown.top + shown.bottom) / 2;
    const int hw = (shown.right - shown.left) / 2;
    const int hh = (shown.bottom - shown.top) / 2;
    const int distance = WholeDistance(static_cast<float>(cx) - x, static_cast<float>(cy) - y);
    const float factor = track.objectClass == kClassSteps ? 0.7f : 0.5f;
    // The limit is a share of the region's half diagonal. A 640x360 region has a half diagonal of
    // 367, so the limit is 183 pixels with the factor 0.5.
    const int threshold = static_cast<int>(factor * std::sqrt(static_cast<float>(hw * hw + hh * hh)));
    // Checked from the 13th move on (the 6th for the special class). A target near the middle
    // restarts the count, and the view stays still.
    if (track.counter > early && distance < threshold) {
        track.counter = 0;  // the target is still well inside the view
        return;
    }
    if (track.counter < steps) {
        return;
    }
    if (!subView.queue.empty()) {
        // The glide starts at the last queued centre and drops those not yet shown, so it
        // continues towards the newest position without queuing up delay.
        const wpPoint last = subView.queue.back();
        subView.queue.clear();
        subView.queue.push_back(last);
        for (int k = 1; k <= early; ++k) {
            // The intermediate centres are evenly spaced, and the target's own position closes the
            // row. With 14 steps, going from x 100 to 230 queues 100, 110, 120 and so on up to
            // 220, then 230.
            const float share = static_cast<float>(k) / static_cast<float>(steps - 1);
            subView.queue.push_back({last.x + (x - last.x) * share, last.y + (y - last.y) * share});
        }
    }
    subView.queue.push_back({x, y});
    track.counter = 0;
    // Only mode 0 lets the view leave its source here. In other modes the queue is filled but
    // UpdateRegions does not read it.
    subView.fixed = trackMode_ != 0;
}

void CSplitModeHelper::RemoveTrack(int objectId, int subId) {
    for (auto it = tracks_.begin(); it != tracks_.end(); ++it) {
        if (it->objectId != objectId || it->subId != subId) {
            continue;
        }
        if (it->subView >= 0) {
            SubView& subView = subViews_[static_cast<size_t>(it->subView)];
            // The view falls back to its own source at the next region update. If it was the
            // current one the selection is dropped, and the next button press picks afresh.
            subView.fixed = true;
            subView.queue.clear();
            if (currentSubView_ == it->subView) {
                currentSubView_ = -1;
            }
        }
        tracks_.erase(it);
        // Returning here matters: erase has made the iterator invalid, and NewTrack keeps each
        // pair of IDs unique, so nothing is left to find.
        return;
    }
}

// ---- Regions ----

SplitRegion CSplitModeHelper::RegionAround(const Track& track, const wpPoint& centre) const {
    if (pictureWidth_ <= 0 || pictureHeight_ <= 0) {
        return SplitRegion{0, 0, 0, 0};  // no picture yet
    }
    const float w = static_cast<float>(pictureWidth_);
    const float h = static_cast<float>(pictureHeight_);
    const float aspect = w / h;
    const float z = track.zoom;
    float halfX = 0;
    float halfY = 0;
    // The longer relative side sets the size and the other follows the picture's proportions. In a
    // 1920x1080 picture, halves of 90x90 with zoom 2 give half sizes of 320x180, so a centre at
    // (960, 540) shows 640, 360 to 1280, 720.
    if (static_cast<float>(track.halfWidth) / static_cast<float>(track.halfHeight) > aspect) {
        halfX = z * track.halfWidth;
        halfY = z * track.halfWidth / aspect;
    } else {
        halfX = z * track.halfHeight * aspect;
        halfY = z * track.halfHeight;
    }
    SplitRegion region{static_cast<int>(centre.x - halfX), static_cast<int>(centre.y - halfY),
                       static_cast<int>(centre.x + halfX), static_cast<int>(centre.y + halfY)};
    // A region that crosses the picture's edge is cut, not shifted: with a half width of 320, a
    // centre at x 100 gives 0 to 420.
    region.left = std::max(region.left, 0);
    region.top = std::max(region.top, 0);
    region.right = std::min(region.right, pictureWidth_.load());
    region.bottom = std::min(region.bottom, pictureHeight_.load());
    return region;
}

// A layout without a full-view area (the modes the library lays out itself) maps to nothing.
SplitRegion CSplitModeHelper::SourceInPicture(const SubView& subView) const {
    const float areaWidth = Width(area_);
    const float areaHeight = Height(area_);
    if (areaWidth <= 0 || areaHeight <= 0) {
        return SplitRegion{0, 0, 0, 0};
    }
    const float w = static_cast<float>(pictureWidth_);
    const float h = static_cast<float>(pictureHeight_);
    // The source is taken relative to the full-view area and scaled to the picture. With an area
    // 4000 wide starting at 0 and a picture 1920 wide, a source from 1000 to 2000 becomes 480 to
    // 960.
    return SplitRegion{static_cast<int>((subView.source.left - area_.left) * w / areaWidth),
                       static_cast<int>((subView.source.top - area_.top) * h / areaHeight),
                       static_cast<int>((subView.source.right - area_.left) * w / areaWidth),
                       static_cast<int>((subView.source.bottom - area_.top) * h / areaHeight)};
}

// Called by Start, the worker and the mouse handlers, none of which may hold dataLock_ at that
// moment, because it is taken here and cannot be taken twice by one thread.
void CSplitModeHelper::UpdateRegions() {
    std::vector<SplitRegion> regions;
    SplitUpdateBuilder builder;
    {
        std::lock_guard<std::mutex> lock(dataLock_);
        if (subViews_.empty() || regions_.empty()) {
            return;
        }
        const bool keepFixed = trackMode_ == 1;
        for (size_t i = 0; i < subViews_.size(); ++i) {
            SubView& subView = subViews_[i];
            if (subView.fixed || keepFixed) {
                regions_[i] = SourceInPicture(subView);
                continue;
            }
            const auto holder = std::find_if(tracks_.begin(), tracks_.end(), [i](const Track& track) {
                return track.subView == static_cast<int>(i);
            });
            // With no centre queued or no track holding the view, its last region simply stays.
            if (subView.queue.empty() || holder == tracks_.end()) {
                continue;
            }
            // A followed view makes itself the current one. When several are followed, the highest
            // index ends up selected.
            currentSubView_ = static_cast<int>(i);
            regions_[i] = RegionAround(*holder, subView.queue.front());
            // The last centre is never removed, so the view rests there until the next glide.
            if (subView.queue.size() > 1) {
                subView.queue.pop_front();
            }
        }
        // Regions and builder are copied so that the calls below run without the lock. A slow
        // receiver then holds up neither drawing nor target updates, and one that calls back into
        // the helper does not block itself.
        regions = regions_;
        builder = builder_;
    }
    if (builder) {
        builder(regions.data(), static_cast<int>(regions.size()), pictureWidth_, pictureHeight_);
        return;
    }
    // The regions are passed as one run of ints, four for each sub-view in the order left, top,
    // right, bottom. SplitRegion must therefore keep exactly that layout.
    Reel::SplitProcUpdate(&context_, Port(), reinterpret_cast<const int*>(regions.data()));
}

void CSplitModeHelper::RunWorkerStep() {
    const uint64_t maximum = maxTimeUs_;
    const uint64_t minimum = minTimeUs_;
    if (maximum != 0) {
        std::lock_guard<std::mutex> lock(dataLock_);
        const uint64_t now = NowUs();
        for (Track& track : tracks_) {
            const uint64_t age = now - track.bornUs;
            const bool valid = track.subView >= 0 && track.subView < static_cast<int>(subViews_.size());
            if (age < maximum) {
                // With limits of 5 and 30 seconds, a target's view may be given to another target
                // from 5 seconds on, if no fixed view is left. At 30 seconds the view returns to
                // its source in any case.
                if (minimum != 0 && age >= minimum && valid) {
                    subViews_[static_cast<size_t>(track.subView)].expired = true;
                }
                continue;
            }
            if (valid) {
                subViews_[static_cast<size_t>(track.subView)].fixed = true;
                subViews_[static_cast<size_t>(track.subView)].queue.clear();
            }
            // The track stays listed without a sub-view. Erasing it would let the target's next
            // move create a new track and take a view again at once.
            track.subView = -1;
        }
    }
    // Comes after the block above has ended, since UpdateRegions takes dataLock_ itself.
    UpdateRegions();
}

// ---- Drawing ----

bool CSplitModeHelper::Draw(int windowId, HDC dc) {
    Panekit::IWindowRender* renderer =
        display_ && !display_->GetWindowRenderer.empty() ? display_->GetWindowRenderer(windowId, dc) : nullptr;
    const wpRect window =
        display_ && !display_->GetWindowDisplayRect.empty() ? display_->GetWindowDisplayRect(windowId) : wpRect{};
    const float ww = Width(window);
    const float wh = Height(window);
    // Maps grid coordinates to pixels of the window: in a window 1000 pixels wide, 8191 lands on
    // 1000.
    auto px = [&](float x, float y) { return Panekit::wpPoint{x * ww / kGrid, y * wh / kGrid}; };
    std::lock_guard<std::mutex> lock(dataLock_);
    // No sub-views gives false, whereas a missing renderer gives true with nothing drawn.
    if (subViews_.empty()) {
        return false;
    }
    if (renderer == nullptr) {
        return true;
    }
    const int current = currentSubView_;
    const bool currentValid = current >= 0 && current < static_cast<int>(subViews_.size());
    if (currentValid) {
        const wpRect& d = subViews_[static_cast<size_t>(current)].destination;
        renderer->DrawRectangle(dc, &window, px(d.left, d.top), px(d.right, d.bottom), 0, 4.0f,
                                kFrameColours[current]);
    }
    const bool all = trackMode_ == 1;
    for (size_t i = 0; i < subViews_.size(); ++i) {
        const SubView& subView = subViews_[i];
        // A followed view shows the surroundings of its target, so a frame around its source would
        // mark the wrong part. In mode 1 all views show their source and all are framed.
        if (!subView.fixed && !all) {
            continue;
        }
        const bool isCurrent = static_cast<int>(i) == current;
        const wpRect& s = subView.source;
        renderer->DrawRectangle(dc, &window, px(s.left, s.top), px(s.right, s.bottom), 0, isCurrent ? 4.0f : 1.0f,
                                kFrameColours[i]);
        // Corner handles, squares of 10 pixels, appear only where a drag would work: on the
        // current view and while operation is enabled, which OnMouseMove also requires.
        if (!isCurrent || !operationEnabled_) {
            continue;
        }
        for (int corner = 0; corner < 4; ++corner) {
            const wpPoint c = Corner(s, corner);
            const Panekit::wpPoint p = px(c.x, c.y);
            renderer->DrawRectangle(dc, &window, {p.x - 5, p.y - 5}, {p.x + 5, p.y + 5}, 0, 2.0f, kFrameColours[i]);
        }
    }
    return true;
}

// ---- Mouse ----

wpPoint CSplitModeHelper::GridPoint(const WinEventArgs& event) const {
    const float width = Width(event.windowRect);
    const float height = Height(event.windowRect);
    // A window without a size yields the grid's origin instead of a division by zero. Otherwise x
    // 250 in a window 1000 pixels wide becomes 2047.75.
    if (width <= 0 || height <= 0) {
        return {0, 0};
    }
    return {static_cast<float>(event.x) * kGrid / width, static_cast<float>(event.y) * kGrid / height};
}

// Five pixels in grid units, cut to a whole number: 40 for a window 1000 pixels wide. The width
// sets it for both axes.
float CSplitModeHelper::Tolerance(const WinEventArgs& event) {
    const float width = Width(event.windowRect);
    return width <= 0 ? 0 : static_cast<float>(static_cast<int>(5 * kGrid / width));
}

bool CSplitModeHelper::AcceptLButtonDown(int, WinEventArgs*, int* primary, int* secondary) {
    if (primary != nullptr) {
        *primary = 4;
    }
    if (secondary != nullptr) {
        *secondary = 1;
    }
    return true;
}

bool CSplitModeHelper::AcceptKind11(int unused, WinEventArgs* event, int* primary, int* secondary) {
    return AcceptLButtonDown(unused, event, primary, secondary);
}

// Moves are wanted only during a drag: dragState_ is 1 while a source rectangle is moved, 2 while
// one of its corners is pulled and 0 otherwise.
bool CSplitModeHelper::AcceptMouseMove(int, WinEventArgs*, int*, int*) {
    return dragState_ != 0;
}

bool CSplitModeHelper::AcceptMouseWheel(int, WinEventArgs*, int*, int*) {
    std::lock_guard<std::mutex> lock(dataLock_);
    return currentSubView_ >= 0;
}

int CSplitModeHelper::HitTest(const wpPoint& g, float tolerance) const {
    // Destinations are tested before sources, so where the two overlap the view drawn there wins.
    // Sources count only for fixed views, and a point just outside a corner still hits. The caller
    // holds dataLock_.
    for (size_t i = 0; i < subViews_.size(); ++i) {
        if (Contains(subViews_[i].destination, g)) {
            return static_cast<int>(i);
        }
    }
    for (size_t i = 0; i < subViews_.size(); ++i) {
        const SubView& subView = subViews_[i];
        if (subView.fixed && (Contains(subView.source, g) || CornerNear(subView.source, g, tolerance) >= 0)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int CSplitModeHelper::OnLButtonDown(WinEventArgs* event, int) {
    if (event == nullptr) {
        return 0;
    }
    const wpPoint g = GridPoint(*event);
    const float tolerance = Tolerance(*event);
    std::lock_guard<std::mutex> lock(dataLock_);
    const bool currentValid = currentSubView_ >= 0 && currentSubView_ < static_cast<int>(subViews_.size());
    // With nothing selected, the press selects what lies under it. With a selection, the press
    // drags that view wherever it lands, and only its distance to a corner decides between moving
    // and resizing; OnKind11 is what switches to another view.
    if (!currentValid) {
        currentSubView_ = HitTest(g, tolerance);
        dragState_ = currentSubView_ >= 0 ? 1 : 0;
    } else {
        dragCorner_ = CornerNear(subViews_[static_cast<size_t>(currentSubView_)].source, g, tolerance);
        dragState_ = dragCorner_ >= 0 ? 2 : 1;
    }
    lastPoint_ = g;
    return 1;
}

int CSplitModeHelper::OnKind11(WinEventArgs* event, int) {
    if (event == nullptr) {
        return 0;
    }
    const wpPoint g = GridPoint(*event);
    std::lock_guard<std::mutex> lock(dataLock_);
    // A point that hits nothing clears the selection, after which the wheel is no longer accepted.
    currentSubView_ = HitTest(g, Tolerance(*event));
    lastPoint_ = g;
    return 1;
}

// Each side must be at least a twentieth of the area's, so in an area 8191 wide the smallest
// source is about 410. Empty and inverted rectangles fail the first two tests.
bool CSplitModeHelper::IsAcceptableSource(const wpRect& rect) const {
    return Width(rect) > 0 && Height(rect) > 0 && Width(rect) >= 0.05f * Width(area_) &&
           Height(rect) >= 0.05f * Height(area_) && Inside(rect, area_);
}

// The dragged corner goes to the point, kept to the rectangle's proportions: the axis that changed
// more (relative to its size) follows the other.
bool CSplitModeHelper::MoveCorner(SubView& subView, const wpPoint& g) {
    const wpRect& s = subView.source;
    const float width = Width(s);
    const float height = Height(s);
    if (width <= 0 || height <= 0 || dragCorner_ < 0) {
        return false;
    }
    // The opposite corner is the fixed point of the resize.
    const wpPoint opposite = Corner(s, (dragCorner_ + 2) % 4);
    float dx = g.x - opposite.x;
    float dy = g.y - opposite.y;
    // The smaller relative change wins. For a 400x200 rectangle pulled to 600x240, the ratios are
    // 1.5 and 1.2, so the height is kept and the width becomes 480. copysign preserves the
    // direction of the pull.
    if (std::fabs(dx) / width > std::fabs(dy) / height) {
        dx = std::copysign(std::round(std::fabs(dy) * width / height), dx);
    } else {
        dy = std::copysign(std::round(std::fabs(dx) * height / width), dy);
    }
    const wpPoint moved{opposite.x + dx, opposite.y + dy};
    if (!Contains(area_, moved)) {
        return false;
    }
    // The corner may have been pulled past the opposite one, so the sides are sorted again. A
    // result that is too small or outside the area leaves the rectangle as it was.
    const wpRect spanned{std::min(moved.x, opposite.x), std::min(moved.y, opposite.y), std::max(moved.x, opposite.x),
                         std::max(moved.y, opposite.y)};
    if (!IsAcceptableSource(spanned)) {
        return false;
    }
    subView.source = spanned;
    return true;
}

int CSplitModeHelper::OnMouseMove(WinEventArgs* event, int) {
    if (event == nullptr || !operationEnabled_) {
        return 0;
    }
    const wpPoint g = GridPoint(*event);
    {
        std::lock_guard<std::mutex> lock(dataLock_);
        if (currentSubView_ < 0 || currentSubView_ >= static_cast<int>(subViews_.size())) {
            return 0;
        }
        SubView& subView = subViews_[static_cast<size_t>(currentSubView_)];
        if (dragState_ == 1) {
            // The result goes into a copy because the present source is also an input of the call.
            wpRect moved = subView.source;
            MoveRectWithinRect(g, subView.source, moved, lastPoint_, area_);
            subView.source = moved;
            // The next move is measured from here. A corner drag needs no such point, as
            // MoveCorner works from the absolute position.
            lastPoint_ = g;
        } else if (dragState_ == 2) {
            MoveCorner(subView, g);
        } else {
            return 0;
        }
    }
    // Both calls take dataLock_ themselves, hence the block above that releases it first.
    UpdateRegions();
    SendLayout();
    return 1;
}

// g > 0 widens the region by the share g of its size (not past the area), g < 0 narrows it.
bool CSplitModeHelper::ZoomRegion(SubView& subView, float g) {
    const wpRect& s = subView.source;
    const float width = Width(s);
    const float height = Height(s);
    const float areaWidth = Width(area_);
    const float areaHeight = Height(area_);
    wpRect result = s;
    if (g > 0) {
        if (width >= areaWidth || height >= areaHeight) {
            return false;
        }
        // The growth is capped by what the tighter axis has left. In an area of 8000x4000, a
        // 4000x2000 region with g 0.5 grows by 1000 on the left and right and 500 above and below,
        // to 6000x3000.
        const float t = std::min(g, 1 - std::max(width / areaWidth, height / areaHeight));
        const float growX = std::ceil(t * width / 2);
        const float growY = std::ceil(t * height / 2);
        result = {s.left - growX, s.top - growY, s.right + growX, s.bottom + growY};
        // What sticks out on one side is added to the other, so a region at the edge still grows
        // by the full amount. The limits at the end catch a region pushed past the far side by
        // this.
        if (result.left < area_.left) {
            result.right += area_.left - result.left;
            result.left = area_.left;
        }
        if (result.right > area_.right) {
            result.left -= result.right - area_.right;
            result.right = area_.right;
        }
        if (result.top < area_.top) {
            result.bottom += area_.top - result.top;
            result.top = area_.top;
        }
        if (result.bottom > area_.bottom) {
            result.top -= result.bottom - area_.bottom;
            result.bottom = area_.bottom;
        }
        result.left = std::max(result.left, area_.left);
        result.top = std::max(result.top, area_.top);
        result.right = std::min(result.right, area_.right);
        result.bottom = std::min(result.bottom, area_.bottom);
    } else if (g < 0) {
        if (width <= 0.05f * areaHeight || height <= 0.05f * areaHeight) {
            return false;
        }
        // Half of the loss comes off each side: with g -0.5, a width of 400 loses 100 left and
        // right. From g -1 on nothing positive remains, and the check below refuses the change.
        const float shrinkX = std::trunc(-g * width / 2);
        const float shrinkY = std::trunc(-g * height / 2);
        result = {s.left + shrinkX, s.top + shrinkY, s.right - shrinkX, s.bottom - shrinkY};
    }
    if (!IsAcceptableSource(result)) {
        return false;
    }
    subView.source = result;
    return true;
}

int CSplitModeHelper::OnMouseWheel(WinEventArgs* event, int) {
    if (event == nullptr || !operationEnabled_) {
        return 0;
    }
    // A wheelDelta of 120 gives -0.5 and narrows the source, which magnifies the picture; -120
    // gives 0.5 and widens it.
    const float g = static_cast<float>(event->wheelDelta / -240.0);
    {
        std::lock_guard<std::mutex> lock(dataLock_);
        if (currentSubView_ < 0 || currentSubView_ >= static_cast<int>(subViews_.size())) {
            return 0;
        }
        SubView& subView = subViews_[static_cast<size_t>(currentSubView_)];
        // A followed view takes its region from its target, so zooming its source would have no
        // visible effect.
        if (!subView.fixed) {
            return 0;
        }
        ZoomRegion(subView, g);
    }
    UpdateRegions();
    SendLayout();
    return 1;
}

void CSplitModeHelper::SendLayout() {
    Json::Value data(Json::arrayValue);
    {
        std::lock_guard<std::mutex> lock(dataLock_);
        // The rectangles go out in sub-view order, cut to whole grid units. A followed view
        // reports its own source, not the region around its target.
        for (const SubView& subView : subViews_) {
            Json::Value rect(Json::arrayValue);
            rect.append(static_cast<int>(subView.source.left));
            rect.append(static_cast<int>(subView.source.top));
            rect.append(static_cast<int>(subView.source.right));
            rect.append(static_cast<int>(subView.source.bottom));
            data.append(rect);
        }
    }
    Json::Value params;
    params["data"] = data;
    // Fired after the lock is released, so a receiver that calls back into the helper does not
    // block on it.
    Foundation::FirePageEvent(&context_, "SplitMode", params);
}

// ---- Test reads ----

std::vector<CSplitModeHelper::SubView> CSplitModeHelper::SubViews() const {
    // These reads return copies made under the lock, so the caller sees one consistent state that
    // later worker steps do not change.
    std::lock_guard<std::mutex> lock(dataLock_);
    return subViews_;
}

std::vector<SplitRegion> CSplitModeHelper::Regions() const {
    std::lock_guard<std::mutex> lock(dataLock_);
    return regions_;
}

std::vector<CSplitModeHelper::Track> CSplitModeHelper::Tracks() const {
    std::lock_guard<std::mutex> lock(dataLock_);
    return tracks_;
}

std::vector<std::pair<int, int>> CSplitModeHelper::RecentAlarms() const {
    std::lock_guard<std::mutex> lock(alarmLock_);
    return recentAlarms_;
}

int CSplitModeHelper::CurrentSubView() const {
    std::lock_guard<std::mutex> lock(dataLock_);
    return currentSubView_;
}

}  // namespace Avcore
