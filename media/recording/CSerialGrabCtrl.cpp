#include "media/recording/CSerialGrabCtrl.h"

#include <json/json.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/LocalPath.h"
#include "framework/LogWriter.h"
#include "framework/MethodRegistry.h"
#include "media/core/AddToolbarButton.h"
#include "media/players/PlayLibrary.h"
#include "media/recording/RecordingPaths.h"
#include "media/recording/SnapshotFormat.h"
#include "media/recording/ToolbarButtons.h"
#include "platform/FileUtf8.h"
#include "platform/Shell.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

namespace {

constexpr size_t kMaxPathLength = 255;
constexpr auto kFrameWait = std::chrono::milliseconds(500);
constexpr int kMaxFrameWaits = 3;
constexpr auto kIdleWait = std::chrono::milliseconds(10);
constexpr int kTripleCount = 3;
constexpr int kButtonPlace = 4;
constexpr int kBmpFormat = 0;

// The frame's planes one after another, as the picture writers take planar YUV 4:2:0.
bool CopyPlanes(const ReelcastApi::DecodedFrame& frame, std::vector<char>& yuv) {
    size_t total = 0;
    for (int plane = 0; plane < 3; ++plane) {
        if (frame.planes[plane] == nullptr || frame.widths[plane] <= 0 || frame.heights[plane] <= 0 ||
            frame.pitches[plane] < frame.widths[plane]) {
            return false;
        }
        total += static_cast<size_t>(frame.widths[plane]) * static_cast<size_t>(frame.heights[plane]);
    }
    yuv.resize(total);
    char* out = yuv.data();
    for (int plane = 0; plane < 3; ++plane) {
        for (int row = 0; row < frame.heights[plane]; ++row) {
            std::memcpy(out, frame.planes[plane] + static_cast<size_t>(row) * frame.pitches[plane],
                        static_cast<size_t>(frame.widths[plane]));
            out += frame.widths[plane];
        }
    }
    return true;
}

}  // namespace

CSerialGrabCtrl::CSerialGrabCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    click_.bind(this, &CSerialGrabCtrl::OnButtonClick);
    seriesTimer_.bind(this, &CSerialGrabCtrl::OnSeriesTimer);
    bindings_.RegisterSignal("CatchOnePicture", &pictureSignal_);
    using Handler = fastdelegate::FastDelegate0<>;
    bindings_.Connect("ImplComLoaded", Handler(this, &CSerialGrabCtrl::OnImplComLoaded));
    bindings_.Connect("InterfaceInstantiationSignal",
                      Handler(this, &CSerialGrabCtrl::OnInterfaceInstantiation));
    // Page method "CrabTriplePicture": three snapshots in a row of the selected window in format into path
    // (empty: the snapshot folder), opened after when open (a name already taken gets "_1", "_2", ... before
    // its extension); the folder sent as "CrabPicture"; false when the window plays nothing, while a series
    // still runs, or when the folder cannot be made. A local path (path) must lie inside a page folder or
    // come from the file dialog; answered later, once the three frames are taken (a frame too close to the
    // one before is asked again half a second later, three times at most).
    bindings_.RegisterMethod("CrabTriplePicture", Foundation::kIdInParamsLevel,
                             Foundation::MakeComMethod(this, &CSerialGrabCtrl::CrabTriplePictureLater,
                                                       "format", "path", "open", "id"));
    // Page method "CrabTriplePicture" (format, path, open): the same for a caller that waits (the page host,
    // the older interface), which waits for the frames.
    bindings_.RegisterMethod(
        "CrabTriplePicture", 0,
        Foundation::MakeComMethod(this, &CSerialGrabCtrl::CrabTriplePicture, "format", "path", "open"));
}

CSerialGrabCtrl::~CSerialGrabCtrl() {
    bindings_.Release();
    KillSeriesTimer();
    stepped_ = SteppedSeries{};
    busy_.store(false);
    worker_.Join();
    FailSeries();
    playing_.clear();
}

void CSerialGrabCtrl::OnInterfaceInstantiation() {
    snapshotSet_ = Foundation::QueryInterfaceSetOf<Partsdeck::ISerialCrabPicSet>(&context_, "");
    if (snapshotSet_) {
        snapshotSet_->crabPicture.bind(this, &CSerialGrabCtrl::crabPicture);
        snapshotSet_->crabPicture2.bind(this, &CSerialGrabCtrl::crabPicture);
    }
}

void CSerialGrabCtrl::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    playerMgr_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    customerInfo_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    files_ = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, "");
    deviceManager_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    translations_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITranslationTableSet>(&context_, "");
    timers_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITimerSet>(&context_, "");
    // The signal returns nothing: a handler of another signature would be refused.
    bindings_.Connect("UserCreatingButtonSignal",
                      fastdelegate::FastDelegate2<int, int>(this, &CSerialGrabCtrl::OnUserCreatingButton));
    bindings_.Connect("SetSnapSource",
                      fastdelegate::FastDelegate1<const char*>(this, &CSerialGrabCtrl::OnSetSnapSource));
    if (playerMgr_ && !playerMgr_->ConnectAllPlayerStatus.empty()) {
        playerMgr_->ConnectAllPlayerStatus(
            Partsdeck::IPlayerMgrSet::StatusHandler(this, &CSerialGrabCtrl::OnPlayerStatus));
    }
}

bool CSerialGrabCtrl::OnPlayerStatus(int, int playerId, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                                     Partsdeck::IPlayerMgrSet::PlayingSubState) {
    if (status == Partsdeck::IPlayerMgrSet::PlayerPlaying) {
        playing_[playerId] = true;
    } else if (status == Partsdeck::IPlayerMgrSet::PlayerClosed) {
        playing_[playerId] = false;
    }
    return true;
}

void CSerialGrabCtrl::OnSetSnapSource(const char* source) {
    if (source != nullptr && std::strcmp(source, "LocalSanp") == 0 && snapshotSet_) {
        snapshotSet_->crabPicture.bind(this, &CSerialGrabCtrl::crabPicture);
    }
}

// --- the engine ---

bool CSerialGrabCtrl::ResolveDirectory(const char* path, std::string& directory) {
    // Without the customer facts an empty path names no folder; a folder outside the page folders
    // is refused before anything is made.
    directory = PermittedSnapshotFolder(customerInfo_, path);
    if (directory.empty()) {
        return false;
    }
    return files_ && !files_->CreateDirectoryPath.empty() &&
           files_->CreateDirectoryPath("", directory.c_str());
}

// The checks every series passes before its first frame, then the writer's start.
bool CSerialGrabCtrl::BeginSeries(int playerId, int count, const char* path, std::string& directory) {
    if (path == nullptr || std::strlen(path) > kMaxPathLength || busy_.load() || stepped_.active ||
        count <= 0) {
        return false;
    }
    // The folder is held to the rule first, whatever the window shows.
    const std::string permitted = PermittedSnapshotFolder(customerInfo_, path);
    if (permitted.empty()) {
        return false;
    }
    auto found = playing_.find(playerId);
    if (found == playing_.end() || !found->second) {
        return false;
    }
    if (!ResolveDirectory(permitted.c_str(), directory)) {
        return false;
    }
    busy_.store(true);
    // The previous worker has left its loop (busy was false); wait until it is gone.
    worker_.Join();
    worker_.Start(CDelegateThread::Body(this, &CSerialGrabCtrl::WorkerLoop));
    return true;
}

void CSerialGrabCtrl::FireSeriesTaken(const std::string& directory) {
    Json::Value params;
    params["Path"] = directory;
    // Page event "CrabPicture" {Path}: snapshots taken, with the folder they are in.
    Foundation::FirePageEvent(&context_, "CrabPicture", params);
}

bool CSerialGrabCtrl::crabPicture(int playerId, int count, int format, const char* path, bool open) {
    std::string directory;
    if (!BeginSeries(playerId, count, path, directory)) {
        return false;
    }
    if (!GrabSeries(playerId, count, format, directory, open)) {
        FailSeries();
        return false;
    }
    FireSeriesTaken(directory);
    return true;
}

bool CSerialGrabCtrl::TakeFrame(int port, Job& job, uint32_t& stamp) {
    ReelcastApi::DecodedFrame frame{};
    if (Reel::GetLastYUVFrame(&context_, port, &frame) == 0) {
        Foundation::WriteLogLevel3("[error]", "REEL_GetLastYUVFrame return fail", "SerialGrabCtrl", __LINE__,
                                   "Avcore::CSerialGrabCtrl::crabPicture");
        return false;
    }
    stamp = frame.timestampMs;
    job.width = frame.widths[0];
    job.height = frame.heights[0];
    // A frame without picture data is queued and ends its series without a file.
    if (!CopyPlanes(frame, job.yuv)) {
        job.yuv.clear();
    }
    FileNameTime time{frame.year, frame.month, frame.day, frame.hour, frame.minute, frame.second};
    const int deviceId =
        playerMgr_ && !playerMgr_->GetPlayDeviceID.empty() ? playerMgr_->GetPlayDeviceID(job.playerId) : 0;
    const std::string name =
        customerInfo_ && !customerInfo_->MakeFileName.empty()
            ? customerInfo_->MakeFileName(deviceId, job.playerId, &time, SnapshotExtension(job.format))
            : std::string();
    if (name.empty()) {
        return false;
    }
    job.path = JoinRecordingPath(files_, job.path, name);
    // The name is the system's, the folder the page's: the whole is held to the rule again.
    return static_cast<bool>(Foundation::CheckLocalPath(job.path, Foundation::PathUse::Write));
}

bool CSerialGrabCtrl::GrabSeries(int playerId, int count, int format, const std::string& directory,
                                 bool open) {
    const int port = playerMgr_ && !playerMgr_->GetPlayPort.empty() ? playerMgr_->GetPlayPort(playerId) : -1;
    // The channel is read here, on the component thread, for the worker's "CatchOnePicture".
    const int channel =
        playerMgr_ && !playerMgr_->GetPlayChannel.empty() ? playerMgr_->GetPlayChannel(playerId) : 0;
    uint32_t previousStamp = 0;
    for (int index = 0; index < count; ++index) {
        for (int waits = 0;;) {
            auto* job = new (std::nothrow) Job();
            if (job == nullptr) {
                return false;
            }
            job->format = format;
            job->playerId = playerId;
            job->index = index;
            job->count = count;
            job->channel = channel;
            job->path = directory;
            job->open = open;
            uint32_t stamp = 0;
            if (!TakeFrame(port, *job, stamp)) {
                delete job;
                return false;
            }
            if (index > 0 && stamp - previousStamp < minimumSpacingMs_) {
                delete job;
                std::this_thread::sleep_for(kFrameWait);
                if (++waits > kMaxFrameWaits) {
                    return false;
                }
                continue;
            }
            previousStamp = stamp;
            jobs_.Push(job);
            break;
        }
    }
    return true;
}

void CSerialGrabCtrl::FailSeries() {
    Job* job = nullptr;
    while (jobs_.Take(job)) {
        delete job;
    }
    busy_.store(false);
}

// The series a frame at a time: a frame too close to the one before is asked again on a timer, on
// the component thread, as the synchronous series sleeps for it.
bool CSerialGrabCtrl::StartSteppedSeries(int playerId, int count, int format, const char* path, bool open,
                                         int answerId) {
    std::string directory;
    if (!timers_ || timers_->AddTimer.empty() || !BeginSeries(playerId, count, path, directory)) {
        return false;
    }
    stepped_ = SteppedSeries{};
    stepped_.active = true;
    stepped_.playerId = playerId;
    stepped_.count = count;
    stepped_.format = format;
    stepped_.directory = directory;
    stepped_.open = open;
    stepped_.port = playerMgr_ && !playerMgr_->GetPlayPort.empty() ? playerMgr_->GetPlayPort(playerId) : -1;
    // The channel is read here, on the component thread, for the worker's "CatchOnePicture".
    stepped_.channel =
        playerMgr_ && !playerMgr_->GetPlayChannel.empty() ? playerMgr_->GetPlayChannel(playerId) : 0;
    stepped_.answerId = answerId;
    StepSeries();
    return true;
}

void CSerialGrabCtrl::StepSeries() {
    while (stepped_.active && stepped_.index < stepped_.count) {
        auto job = std::make_unique<Job>();
        job->format = stepped_.format;
        job->playerId = stepped_.playerId;
        job->index = stepped_.index;
        job->count = stepped_.count;
        job->channel = stepped_.channel;
        job->path = stepped_.directory;
        job->open = stepped_.open;
        uint32_t stamp = 0;
        if (!TakeFrame(stepped_.port, *job, stamp)) {
            EndSteppedSeries(false);
            return;
        }
        if (stepped_.index > 0 && stamp - stepped_.previousStamp < minimumSpacingMs_) {
            seriesTimerId_ = timers_->AddTimer(static_cast<uint64_t>(kFrameWait.count()), &seriesTimer_);
            return;
        }
        stepped_.waits = 0;
        stepped_.previousStamp = stamp;
        jobs_.Push(job.release());
        ++stepped_.index;
    }
    if (stepped_.active) {
        EndSteppedSeries(true);
    }
}

void CSerialGrabCtrl::EndSteppedSeries(bool taken) {
    const SteppedSeries ended = stepped_;
    stepped_ = SteppedSeries{};
    if (taken) {
        FireSeriesTaken(ended.directory);
    } else {
        FailSeries();
    }
    if (ended.answerId >= 0) {
        Foundation::SendLaterAnswer(&context_, ended.answerId, taken);
    }
}

int CSerialGrabCtrl::OnSeriesTimer(uint64_t timerId) {
    if (timerId != seriesTimerId_ || !stepped_.active) {
        return -1;
    }
    seriesTimerId_ = 0;
    // As the synchronous series: the fourth wait without a new frame ends it.
    if (++stepped_.waits > kMaxFrameWaits) {
        EndSteppedSeries(false);
    } else {
        StepSeries();
    }
    return -1;
}

void CSerialGrabCtrl::KillSeriesTimer() {
    if (seriesTimerId_ != 0 && timers_ && !timers_->KillTimer.empty()) {
        timers_->KillTimer(seriesTimerId_);
    }
    seriesTimerId_ = 0;
}

// --- the worker ---

void CSerialGrabCtrl::WorkerLoop() {
    while (busy_.load()) {
        Job* job = nullptr;
        if (!jobs_.Take(job)) {
            std::this_thread::sleep_for(kIdleWait);
            continue;
        }
        Write(*job);
        const bool last = job->index == job->count - 1;
        delete job;
        if (last) {
            busy_.store(false);
        }
    }
}

void CSerialGrabCtrl::Write(const Job& job) {
    if (job.yuv.empty()) {
        return;
    }
    // Names carry the frame's second: a picture never replaces one taken before under its name,
    // it takes the next free one.
    const std::string path = CreateFreeFile(job.path);
    if (path.empty()) {
        return;
    }
    int written = 0;
    if (IsJpegSnapshotFormat(job.format)) {
        written =
            Reel::ConvertToJpegFile(&context_, job.yuv.data(), job.width, job.height,
                                    ReelcastApi::kPictureI420, JpegSnapshotQuality(job.format), path.c_str());
    } else {
        written = Reel::ConvertToBmpFile(&context_, job.yuv.data(), static_cast<int>(job.yuv.size()),
                                         job.width, job.height, ReelcastApi::kPictureI420, path.c_str());
    }
    // Only a picture that was written is announced and shown; a failed one leaves no file.
    if (written == 0) {
        DeleteFileUtf8(path.c_str());
        return;
    }
    pictureSignal_.Emit(job.channel, path.c_str(), job.width, job.height);
    if (job.open) {
        // The viewer gets the file as its own argument, never inside a command line.
        platform::Shell::execute("open", path);
    }
}

// --- the page method and the button ---

int CSerialGrabCtrl::SelectedPlayer() {
    if (display_ && !display_->GetSelectedWindowId.empty() && playerMgr_ &&
        !playerMgr_->GetActivePlayer.empty()) {
        return playerMgr_->GetActivePlayer(display_->GetSelectedWindowId());
    }
    return 0;
}

bool CSerialGrabCtrl::CrabTriplePicture(int format, const char* path, bool open) {
    const int player = SelectedPlayer();
    if (player < 0 || !snapshotSet_ || snapshotSet_->crabPicture2.empty()) {
        return false;
    }
    return snapshotSet_->crabPicture2(player, kTripleCount, format, path, open);
}

void CSerialGrabCtrl::CrabTriplePictureLater(int format, const char* path, bool open, int id) {
    const int player = SelectedPlayer();
    if (player < 0 || !StartSteppedSeries(player, kTripleCount, format, path, open, id)) {
        Foundation::SendLaterAnswer(&context_, id, false);
    }
}

const char* CSerialGrabCtrl::ButtonTip() {
    return ToolbarTip(translations_, "w_3Snap", "med.3Snap");
}

void CSerialGrabCtrl::OnUserCreatingButton(int nodeIndex, int viewIndex) {
    AddNodeButton(display_, nodeIndex, viewIndex, "3CapturePic", click_, kButtonPlace,
                  Partsdeck::IMultiNodeDisplayMgrSet::TipProvider(this, &CSerialGrabCtrl::ButtonTip),
                  buttons_);
}

int CSerialGrabCtrl::OnButtonClick(int buttonId, int /*value*/, int state) {
    auto found = buttons_.find(buttonId);
    if (found == buttons_.end()) {
        return 2;
    }
    if (!display_ || display_->GetWindowId.empty() || !playerMgr_ || playerMgr_->GetActivePlayer.empty() ||
        !snapshotSet_ || snapshotSet_->crabPicture.empty()) {
        return state;
    }
    const int player = playerMgr_->GetActivePlayer(display_->GetWindowId(found->second, 0));
    const char* path = customerInfo_ && !customerInfo_->GetStoragePath.empty()
                           ? customerInfo_->GetStoragePath("LiveSnapshot")
                           : nullptr;
    if (!StartSteppedSeries(player, kTripleCount, kBmpFormat, path == nullptr ? "" : path, true, -1)) {
        unheard_.Take(*snapshotSet_, player, kTripleCount, kBmpFormat, path == nullptr ? "" : path, true);
    }
    return state;
}

}  // namespace Avcore
