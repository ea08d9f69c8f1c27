/*
 * Lets a page place calibration points on a still picture of a camera channel while the same
 * channel plays in a second view. Switching the channel starts live video and a worker thread;
 * when the player reports that it plays, the worker gets the resolution reported, then has a
 * snapshot taken, shown in the picture view and tied to the point editors. Points of type 0 live
 * in one editor and all other types in a second, and both are kept in step with the window's size
 * and enlarged region. Points travel as pixels inside and as 0..8191 grid values to and from the
 * page. statusLock_ guards the received and the handled player status, through which player
 * callbacks and worker talk.
 */
#include "media/calibration/CGPSvCameraCalibration.h"

#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <memory>
#include <new>
#include <vector>

#include <json/json.h>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/Settings.h"
#include "framework/SystemFiles.h"
#include "media/core/RectHelpers.h"
#include "media/core/WholeFileThroughHost.h"
#include "media/overlays/GetModuleFilePath.h"
#include "media/players/CPicturePlayerCtrl.h"
#include "media/players/PlayLibrary.h"
#include "platform/FileUtf8.h"

namespace Avcore {

namespace {

constexpr size_t kPictureSlack = 4096;
constexpr auto kIdlePoll = std::chrono::milliseconds(100);
constexpr auto kBeforeSnapshot = std::chrono::milliseconds(400);
constexpr size_t kLogLineBytes = 16384;
const char* const kSnapshotName = "CrabPicture.bmp";

// Gives an empty string for a name without a slash; "a/b.txt" gives "a".
std::string FolderOf(const std::string& file) {
    const size_t slash = file.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

}  // namespace

CGPSvCameraCalibration::CGPSvCameraCalibration(const ComponentContext* context)
    : typeZeroEditor_(context), otherTypeEditor_(context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CGPSvCameraCalibration;
    using Foundation::MakeComMethod;
    auto add = [this](const char* name, Foundation::IComInterface* method) {
        bindings_.RegisterMethod(name, 0, method);
    };
    // Page method "EnableGPSvCameraCalibration": GPS-to-camera calibration on (bFlag: the picture view and the video view shown, point editing on) or off (the picture hidden, the editors off); true.
    add("EnableGPSvCameraCalibration", MakeComMethod(this, &C::EnableGPSvCameraCalibration, "bFlag"));
    // Page method "OpenGPSvCameraCalibrationChannel": the points of channel qmvChannel are edited on the picture view from now, with the location mark placed; false without a logged-in device.
    add("OpenGPSvCameraCalibrationChannel",
        MakeComMethod(this, &C::OpenGPSvCameraCalibrationChannel, "qmvChannel"));
    // Page method "SwitchGPSvCameraCalibrationChannel": plays channel qmvChannel live in the video view and clears the points; once it plays, its resolution is sent as "GPSvCameraCalibrationResolution" and a snapshot is shown in the picture view; false without a logged-in device.
    add("SwitchGPSvCameraCalibrationChannel",
        MakeComMethod(this, &C::SwitchGPSvCameraCalibrationChannel, "qmvChannel"));
    // Page method "AddOneGpsvCamCalibrationPt": shows point id of type nType (0 movable, 1 a fixed mark) at x, y on the 0..8191 grid of the picture; false for another channel than the one open.
    add("AddOneGpsvCamCalibrationPt",
        MakeComMethod(this, &C::AddOneGpsvCamCalibrationPt, "channel", "id", "nType", "x", "y"));
    // Page method "DetermineOneGpsvCamCalibrationPt": fixes movable point id where it stands; false for another channel or an unknown point.
    add("DetermineOneGpsvCamCalibrationPt",
        MakeComMethod(this, &C::DetermineOneGpsvCamCalibrationPt, "channel", "id"));
    // Page method "UnDetermineOneGpsvCamCalibrationPt": kept for older pages; does nothing and answers true.
    add("UnDetermineOneGpsvCamCalibrationPt",
        MakeComMethod(this, &C::UnDetermineOneGpsvCamCalibrationPt, "channel", "id"));
    // Page method "DeleteOneGpsvCamCalibrationPt": removes point id from the picture; false for another channel or an unknown point.
    add("DeleteOneGpsvCamCalibrationPt", MakeComMethod(this, &C::DeleteOneGpsvCamCalibrationPt, "channel", "id"));
    // Page method "DeleteAllGpsvCamCalibrationPts": removes every point from the picture; false for another channel.
    add("DeleteAllGpsvCamCalibrationPts", MakeComMethod(this, &C::DeleteAllGpsvCamCalibrationPts, "channel"));
    // Page method "CrabCalibrationPic": saves a snapshot of the video view as a BMP ("Calibration" under the live snapshot folder) and shows it in the picture view; false when it cannot be taken or written.
    add("CrabCalibrationPic", MakeComMethod(this, &C::CrabCalibrationPic));
    // Page method "GetCalibrationChannelResolution": sends the size of the video channel playing as "GPSvCameraCalibrationResolution"; false when channel is not the one open or its size is not known yet.
    add("GetCalibrationChannelResolution", MakeComMethod(this, &C::GetCalibrationChannelResolution, "channel"));
    bindings_.Connect("localFuncOPExitSignal", fastdelegate::FastDelegate0<>(this, &C::OnLocalFuncOPExit));
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
}

CGPSvCameraCalibration::~CGPSvCameraCalibration() {
    // Cleared before anything else, because the tasks handed to RunOrPostWhileAlive use this
    // object and are tied to this flag.
    alive_->store(false);
    {
        // running_ changes under the lock the worker's waits use. Otherwise the change could fall
        // between the worker's test and its sleep, and the notification would be missed.
        std::lock_guard<std::mutex> lock(statusLock_);
        running_.store(false);
    }
    statusChanged_.notify_all();
    // The worker uses the editors, the interfaces and the lock, so it has to end before any of
    // them is taken down.
    worker_.Join();
    if (signalsConnected_) {
        Foundation::DisconnectHostSignal(
            &context_, "videoPlayWinRegionChangeSignal",
            fastdelegate::FastDelegate2<int, const wpRect&>(this, &CGPSvCameraCalibration::OnWindowRegionChanged));
        Foundation::DisconnectHostSignal(
            &context_, "videoPlaChangeSignal",
            fastdelegate::FastDelegate2<int, wpRect>(this, &CGPSvCameraCalibration::OnEnlargeRegionChanged));
    }
    typeZeroEditor_.Deactivate();
    otherTypeEditor_.Deactivate();
    bindings_.Release();
}

void CGPSvCameraCalibration::OnImplComLoaded() {
    // Until these are fetched the helpers below answer 0 or an empty rectangle, and calls that
    // need a device answer false.
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    devices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    streams_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRealtimeStreamPlayerSet>(&context_, "");
    locate_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPTZLocateSet>(&context_, "");
    remoteFiles_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteFileManagerSet>(&context_, "");
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    files_ = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, "");
    avOperations_ = Foundation::QueryInterfaceSetOf<Partsdeck::IAVOperationSet>(&context_, "");
    pictures_ = Foundation::QueryInterfaceSetOf<CPicturePlayerCtrl>(&context_, "");
    // Connected after display_ is set, since the handler asks it for the picture window and would
    // otherwise get 0.
    bindings_.Connect("UserDisplayCreatedSignal",
                      fastdelegate::FastDelegate2<int, int>(this, &CGPSvCameraCalibration::OnUserDisplayCreated));
}

void CGPSvCameraCalibration::OnLocalFuncOPExit() {
    typeZeroEditor_.Deactivate();
    otherTypeEditor_.Deactivate();
}

int CGPSvCameraCalibration::ViewWindow(int view) const {
    return display_ && !display_->GetWindowId.empty() ? display_->GetWindowId(view, 0) : 0;
}

int CGPSvCameraCalibration::ActivePlayer(int window) const {
    return players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(window) : 0;
}

int CGPSvCameraCalibration::LastLogin() const {
    return devices_ && !devices_->GetLastLoginResult.empty() ? devices_->GetLastLoginResult() : 0;
}

wpRect CGPSvCameraCalibration::PictureRect() const {
    // Without a display the rectangle is empty, so sizes derived from it are 0.
    return display_ && !display_->GetWindowDisplayRect.empty() ? display_->GetWindowDisplayRect(window_)
                                                                : wpRect{0, 0, 0, 0};
}

wpPoint CGPSvCameraCalibration::LocationMarker() const {
    const wpRect rect = PictureRect();
    // A quarter across and half way down, in whole pixels measured from the window's own corner: a
    // 1281 x 720 picture gives (320, 360).
    return wpPoint{std::trunc(RectWidth(rect) * 0.25f), std::trunc(RectHeight(rect) * 0.5f)};
}

void CGPSvCameraCalibration::OnUserDisplayCreated(int, int) {
    // The picture view's window is looked up here and kept; the region handlers compare against it
    // to ignore other windows.
    window_ = ViewWindow(kPictureView);
    for (CGPSvCameraCalibrationData* editor : {&typeZeroEditor_, &otherTypeEditor_}) {
        editor->AttachEditor(window_, CManualCalibrationData::PointCallback(this, &CGPSvCameraCalibration::OnPoint));
        editor->SetRedrawCallback(fastdelegate::FastDelegate0<>(this, &CGPSvCameraCalibration::RedrawPicture));
    }
}

void CGPSvCameraCalibration::RedrawPicture() {
    if (pictures_) {
        pictures_->RedrawPictureOfWindow(window_);
    }
}

void CGPSvCameraCalibration::SwitchOn() {
    if (display_ && !display_->ShowViews.empty()) {
        display_->ShowViews(2, 0, 2);
    }
    // This runs when the page enables calibration and again each time the channel starts to play,
    // so the flag keeps the two signals from being connected twice.
    if (!signalsConnected_) {
        Foundation::ConnectHostSignal(
            &context_, "videoPlayWinRegionChangeSignal",
            fastdelegate::FastDelegate2<int, const wpRect&>(this, &CGPSvCameraCalibration::OnWindowRegionChanged));
        Foundation::ConnectHostSignal(
            &context_, "videoPlaChangeSignal",
            fastdelegate::FastDelegate2<int, wpRect>(this, &CGPSvCameraCalibration::OnEnlargeRegionChanged));
        signalsConnected_ = true;
    }
    typeZeroEditor_.Activate();
    otherTypeEditor_.Activate();
}

void CGPSvCameraCalibration::ConnectEditorsToPicture() {
    // Asks for the player at the time of the call, so this has to run after the picture has been
    // opened in the window.
    const int player = ActivePlayer(window_);
    typeZeroEditor_.OpenChannel(player);
    otherTypeEditor_.OpenChannel(player);
}

bool CGPSvCameraCalibration::EnableGPSvCameraCalibration(bool enable) {
    // A repeated call changes nothing, which keeps a second "on" from showing the views again and
    // a second "off" from hiding a picture.
    if (enable == enabled_.load()) {
        return true;
    }
    if (enable) {
        SwitchOn();
        enabled_.store(true);
        return true;
    }
    if (avOperations_ && !avOperations_->EnlargeWindow.empty()) {
        avOperations_->EnlargeWindow(kPictureView, false);
    }
    typeZeroEditor_.Deactivate();
    otherTypeEditor_.Deactivate();
    // Mirrors SwitchOn: the flag is cleared together with the connections, so that the next "on"
    // connects them again.
    if (signalsConnected_) {
        Foundation::DisconnectHostSignal(
            &context_, "videoPlayWinRegionChangeSignal",
            fastdelegate::FastDelegate2<int, const wpRect&>(this, &CGPSvCameraCalibration::OnWindowRegionChanged));
        Foundation::DisconnectHostSignal(
            &context_, "videoPlaChangeSignal",
            fastdelegate::FastDelegate2<int, wpRect>(this, &CGPSvCameraCalibration::OnEnlargeRegionChanged));
        signalsConnected_ = false;
    }
    if (pictures_) {
        pictures_->HidePicture(kPictureView);
    }
    if (players_ && !players_->DisconnectPlayerStatus.empty()) {
        players_->DisconnectPlayerStatus(ActivePlayer(ViewWindow(kVideoView)), StatusHandler());
    }
    enabled_.store(false);
    // Making both values equal leaves the worker nothing pending. The worker itself is not stopped
    // here; it goes on waiting until the destructor ends it.
    std::lock_guard<std::mutex> lock(statusLock_);
    handledStatus_ = 0;
    playerStatus_ = 0;
    return true;
}

bool CGPSvCameraCalibration::OpenGPSvCameraCalibrationChannel(int channel) {
    // Tested before any change, so a refused call leaves the channel, the marker and the editors
    // as they were.
    if (LastLogin() <= 0) {
        return false;
    }
    // Kept as the size the coming points refer to; OnWindowRegionChanged scales from it when the
    // window is resized.
    windowRect_ = PictureRect();
    channel_.store(channel);
    const wpPoint marker = LocationMarker();
    for (CGPSvCameraCalibrationData* editor : {&typeZeroEditor_, &otherTypeEditor_}) {
        editor->SetLocationPoint(marker);
    }
    ConnectEditorsToPicture();
    return true;
}

bool CGPSvCameraCalibration::SwitchGPSvCameraCalibrationChannel(int channel) {
    const wpPoint marker = LocationMarker();
    for (CGPSvCameraCalibrationData* editor : {&typeZeroEditor_, &otherTypeEditor_}) {
        // The old channel's points go before the login test, so they are cleared even when the
        // call then answers false.
        editor->ClearAll();
        editor->DeleteAllPoints();
        editor->SetLocationPoint(marker);
    }
    if (avOperations_ && !avOperations_->EnlargeWindow.empty()) {
        avOperations_->EnlargeWindow(kPictureView, false);
    }
    const int device = LastLogin();
    if (device <= 0) {
        return false;
    }
    if (!running_.load()) {
        // Set before the start because the loop ends as soon as it reads false. The worker is
        // started once and then serves every later channel switch.
        running_.store(true);
        worker_.Start(CDelegateThread::Body(this, &CGPSvCameraCalibration::WorkerLoop));
    }
    const int result = streams_ && !streams_->ConnectRealVideo.empty()
                           ? streams_->ConnectRealVideo(device, kVideoView, 0, channel, 0, 0)
                           : 0;
    // The result only goes to the log and does not change the answer. The page learns that the
    // channel plays from the resolution event.
    Log("[info] Open Real Video:ch=%d, index=%d, ret=%d", channel, kVideoView, result);
    windowRect_ = PictureRect();
    // The enlarged region starts as the whole picture, matching the enlargement that was switched
    // off above.
    regionRect_ = windowRect_;
    if (players_ && !players_->ConnectPlayerStatus.empty()) {
        players_->ConnectPlayerStatus(ActivePlayer(ViewWindow(kVideoView)), StatusHandler());
    }
    channel_.store(channel);
    return true;
}

bool CGPSvCameraCalibration::OnPlayerStatus(int, int, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                                            Partsdeck::IPlayerMgrSet::PlayingSubState) {
    {
        std::lock_guard<std::mutex> lock(statusLock_);
        // Only the latest status is kept and the work is left to the worker, so the player's
        // callback returns at once. If Playing is followed by Closed before the worker looks, only
        // Closed is handled.
        playerStatus_ = status;
    }
    statusChanged_.notify_all();
    return true;
}

// The worker: waits for a status change and handles it; woken at once when the control goes.
void CGPSvCameraCalibration::WorkerLoop() {
    while (running_.load()) {
        // After handling a status the loop looks again without waiting, as another may have come
        // in meanwhile. The wait ends early on a new status or on shutdown, and after 100 ms in
        // any case.
        if (!HandlePlayerStatus()) {
            std::unique_lock<std::mutex> lock(statusLock_);
            statusChanged_.wait_for(lock, kIdlePoll,
                                    [this] { return !running_.load() || playerStatus_ != handledStatus_; });
        }
    }
}

bool CGPSvCameraCalibration::HandlePlayerStatus() {
    int status = 0;
    {
        std::lock_guard<std::mutex> lock(statusLock_);
        if (playerStatus_ == handledStatus_) {
            return false;
        }
        // Copied so that the lock is free during the handling, which can take several hundred
        // milliseconds while further statuses arrive.
        status = playerStatus_;
    }
    if (status == Partsdeck::IPlayerMgrSet::PlayerPlaying) {
        HandlePlaying();
    } else if (status == Partsdeck::IPlayerMgrSet::PlayerClosed) {
        HandleClosed();
    }
    {
        std::lock_guard<std::mutex> lock(statusLock_);
        // Stores the status that was handled, not the present one. If Closed arrives while Playing
        // is being handled, the two values still differ and the next pass handles Closed.
        handledStatus_ = status;
    }
    // Follows every handled status, whichever kind it was, and after the tasks that the handling
    // itself handed over.
    RunOrPostWhileAlive(&context_, alive_, [this] {
        typeZeroEditor_.PublishPoints();
        otherTypeEditor_.PublishPoints();
    });
    return true;
}

void CGPSvCameraCalibration::HandlePlaying() {
    bool known = false;
    for (int attempt = 0; attempt < kResolutionAttempts && !known; ++attempt) {
        // A successful attempt has already sent the event, so only the failure is left to report
        // below.
        known = GetCalibrationChannelResolution(channel_.load());
    }
    if (!known) {
        Log("[warning] Get resolution timeout\n");
        ReportResolution(-1, -1);
    }
    std::unique_lock<std::mutex> lock(statusLock_);
    // The condition tests nothing but shutdown, so a new player status does not cut the 400 ms
    // short while the destructor does.
    statusChanged_.wait_for(lock, kBeforeSnapshot, [this] { return !running_.load(); });
    // Released before the task is handed over, so OnPlayerStatus is not held up by the snapshot if
    // the task runs at once.
    lock.unlock();
    RunOrPostWhileAlive(&context_, alive_, [this] {
        // The order matters: the snapshot opens the picture in the window, SwitchOn turns the
        // editors back on after an earlier close, and only then can they be tied to the player
        // that shows the new picture.
        CrabCalibrationPic();
        SwitchOn();
        ConnectEditorsToPicture();
    });
}

void CGPSvCameraCalibration::HandleClosed() {
    RunOrPostWhileAlive(&context_, alive_, [this] {
        const std::string background = FolderOf(GetModuleFilePath()) + "/Res/background.png";
        if (pictures_) {
            pictures_->OpenPictureWindow(window_, 2);
            pictures_->ShowPicture(kPictureView, background.c_str());
        }
        // With the channel closed the view shows a background image, so there is nothing to place
        // points on; the next Playing status activates the editors again.
        typeZeroEditor_.Deactivate();
        otherTypeEditor_.Deactivate();
    });
}

void CGPSvCameraCalibration::ReportResolution(int width, int height) {
    // Read now and carried along, so the event names the channel that was measured even if the
    // page switches before the task runs.
    const int channel = channel_.load();
    RunOrPostWhileAlive(&context_, alive_, [this, channel, width, height] {
        // Tested when the task runs, not when it is handed over, so a result that arrives after
        // calibration was switched off is dropped.
        if (!enabled_.load()) {
            return;
        }
        Json::Value params;
        params["channel"] = channel;
        params["width"] = width;
        params["height"] = height;
        // Page event "GPSvCameraCalibrationResolution" {channel, width, height}: the picture size of the calibration channel, -1 x -1 when it could not be read.
        Foundation::FirePageEvent(&context_, "GPSvCameraCalibrationResolution", params);
    });
}

bool CGPSvCameraCalibration::GetCalibrationChannelResolution(int channel) {
    const int player = ActivePlayer(ViewWindow(kVideoView));
    int width = 0;
    int height = 0;
    // The tests run left to right: the players_ check has to stand before its uses, and the size
    // is looked at only after the player has filled it in. A single zero side counts as not known
    // yet.
    if (channel != channel_.load() || !players_ || players_->GetPictureSize.empty() ||
        players_->GetPictureSize(player, &width, &height) == 0 || width == 0 || height == 0) {
        return false;
    }
    ReportResolution(width, height);
    return true;
}

bool CGPSvCameraCalibration::CrabCalibrationPic() {
    std::string path;
    // Only 1 means success, and path is filled in only then; on failure the picture shown before
    // stays.
    if (CaptureSnapshot(path) < 1) {
        return false;
    }
    if (pictures_) {
        pictures_->OpenPictureWindow(window_, 1);
        pictures_->ShowPicture(kPictureView, path.c_str());
    }
    return true;
}

// Gives 1 or a negative code for the step that failed: -1 folder, -2 size query, -3 empty size, -4
// buffer too large or no memory, -5 picture, -6 writing.
int CGPSvCameraCalibration::CaptureSnapshot(std::string& path) {
    const char* stored =
        customer_ && !customer_->GetStoragePath.empty() ? customer_->GetStoragePath("LiveSnapshot") : nullptr;
    // A null path is replaced first, since a std::string cannot be built from null. The test below
    // then refuses null and empty alike, so that "/Calibration" is not created at the root.
    const std::string folder = std::string(stored == nullptr ? "" : stored) + "/Calibration";
    if (stored == nullptr || *stored == '\0' || !files_ || files_->CreateDirectoryPath.empty() ||
        !files_->CreateDirectoryPath("", folder.c_str())) {
        return -1;
    }
    const int port =
        players_ && !players_->GetPlayPort.empty() ? players_->GetPlayPort(ActivePlayer(ViewWindow(kVideoView))) : -1;
    int32_t size[6] = {};
    int returned = 0;
    if (Reel::QueryInfo(&context_, port, 3, reinterpret_cast<char*>(size), static_cast<int>(sizeof size),
                        &returned) == 0) {
        return -2;
    }
    if (size[0] <= 0 || size[1] <= 0) {
        return -3;
    }
    // Four bytes a pixel plus room for headers: 1920 x 1080 needs 8294400 + 4096 = 8298496 bytes.
    const size_t bytes = static_cast<size_t>(size[0]) * static_cast<size_t>(size[1]) * 4 + kPictureSlack;
    // The library takes the buffer size as an int, so larger pictures are refused before the cast;
    // 32768 x 16384 is already too big.
    if (bytes > static_cast<size_t>(INT32_MAX)) {
        return -4;
    }
    std::vector<char> buffer;
    try {
        buffer.resize(bytes);
    } catch (const std::bad_alloc&) {
        return -4;
    }
    int written = 0;
    // The reported length is held against the buffer before use, because the write below reads
    // that many bytes from it.
    if (Reel::GetPicBMP(&context_, port, buffer.data(), static_cast<int>(bytes), &written) == 0 || written <= 0 ||
        static_cast<size_t>(written) > bytes) {
        return -5;
    }
    if (files_->OpenFile.empty() || files_->WriteFile.empty() || files_->CloseFile.empty()) {
        return -6;
    }
    // Every snapshot uses this one name, so callers should not count on an earlier picture still
    // being there.
    const std::string snapshot = folder + "/" + kSnapshotName;
    if (!WriteBytesWholeThroughHost(*files_, snapshot, buffer.data(), static_cast<std::size_t>(written))) {
        return -6;
    }
    path = snapshot;
    return 1;
}

CGPSvCameraCalibrationData& CGPSvCameraCalibration::EditorOfType(int type) {
    // Every type but 0 shares the second editor, so 1 and any other value end up there.
    return type == 0 ? typeZeroEditor_ : otherTypeEditor_;
}

bool CGPSvCameraCalibration::AddOneGpsvCamCalibrationPt(int channel, int id, int type, int x, int y) {
    if (channel != channel_.load()) {
        return false;
    }
    const wpRect rect = PictureRect();
    const float width = RectWidth(rect);
    const float height = RectHeight(rect);
    // Scales from the page's grid to the picture's present size: in a 1920 x 1080 window (8191,
    // 8191) becomes (1920, 1080) and (0, 0) stays.
    const wpPoint pixels = ScalePointRounded(wpPoint{static_cast<float>(x), static_cast<float>(y)},
                                             static_cast<int>(width), static_cast<int>(height), 8191, 8191);
    Log("[info] Add Calibration Pt:ch=%d, id=%d, x=%d, y=%d, pt=(%.2f,%.2f), window=(%.1f,%.1f)", channel, id, x, y,
        pixels.x, pixels.y, width, height);
    return EditorOfType(type).AddTypedPoint(id, type, pixels);
}

bool CGPSvCameraCalibration::DetermineOneGpsvCamCalibrationPt(int channel, int id) {
    // Only type 0 points can be fixed. For another channel the editor is not asked at all.
    return channel == channel_.load() && typeZeroEditor_.DeterminePoint(id);
}

bool CGPSvCameraCalibration::UnDetermineOneGpsvCamCalibrationPt(int, int) {
    return true;
}

bool CGPSvCameraCalibration::DeleteOneGpsvCamCalibrationPt(int channel, int id) {
    otherTypeEditor_.DeletePoint(id);
    return channel == channel_.load() && typeZeroEditor_.DeletePoint(id);
}

bool CGPSvCameraCalibration::DeleteAllGpsvCamCalibrationPts(int channel) {
    otherTypeEditor_.DeleteAllPoints();
    return channel == channel_.load() && typeZeroEditor_.DeleteAllPoints();
}

void CGPSvCameraCalibration::OnWindowRegionChanged(int window, const wpRect& rect) {
    const float oldWidth = RectWidth(windowRect_);
    const float oldHeight = RectHeight(windowRect_);
    const float newWidth = RectWidth(rect);
    const float newHeight = RectHeight(rect);
    // A window that merely moved keeps its size and needs no scaling. Zero sizes, as a hidden
    // window might give, are ignored so that the last usable size remains the base.
    if (window != window_ || newWidth == 0 || newHeight == 0 || (newWidth == oldWidth && newHeight == oldHeight)) {
        return;
    }
    typeZeroEditor_.OnVideoRectChanged(windowRect_, rect);
    otherTypeEditor_.OnVideoRectChanged(windowRect_, rect);
    // Guards the divisions. The region grows with the window: from 800 x 600 to 1600 x 1200 both
    // factors are 2, and (100, 50, 500, 350) becomes (200, 100, 1000, 700).
    if (oldWidth != 0 && oldHeight != 0) {
        const float sx = newWidth / oldWidth;
        const float sy = newHeight / oldHeight;
        regionRect_ = wpRect{regionRect_.left * sx, regionRect_.top * sy, regionRect_.right * sx,
                             regionRect_.bottom * sy};
    }
    // Replaced last, because the editors and the factors above need the old size.
    windowRect_ = rect;
}

void CGPSvCameraCalibration::OnEnlargeRegionChanged(int window, wpRect rect) {
    if (window != window_) {
        return;
    }
    Log("QMV_DEBUG | GPS VideoRegionChanged (%.1f, %.1f, %.1f, %.1f)", rect.left, rect.top, rect.right, rect.bottom);
    typeZeroEditor_.OnRegionChanged(regionRect_, rect);
    otherTypeEditor_.OnRegionChanged(regionRect_, rect);
    // Stored after both editors have used the old region, and serves as the starting region of the
    // next change.
    regionRect_ = rect;
}

void CGPSvCameraCalibration::OnPoint(int window, int id, const float* position, const wpRect* eventRect) {
    if (!enabled_.load() || position == nullptr || eventRect == nullptr) {
        return;
    }
    Log("[info] Publish Calibration Pt:id=%d, pt=(%.2f,%.2f), window=(%.1f,%.1f,%.1f,%.1f)", id, position[0],
        position[1], eventRect->left, eventRect->top, eventRect->right, eventRect->bottom);
    // The event's own rectangle is used rather than windowRect_, so position and size belong to
    // the same moment.
    const GridPoint grid = PointToGrid(wpPoint{position[0], position[1]}, static_cast<int>(RectWidth(*eventRect)),
                                       static_cast<int>(RectHeight(*eventRect)));
    Json::Value params;
    params["channel"] = channel_.load();
    params["sensor"] = kPictureView;
    params["id"] = id;
    params["x"] = static_cast<int>(grid.x);
    params["y"] = static_cast<int>(grid.y);
    // Page event "GPSvCameraCalibrationData" {channel, sensor, id, x, y}: a point placed or moved on the picture view, on the 0..8191 grid.
    Foundation::FirePageEvent(&context_, "GPSvCameraCalibrationData", params);
    Json::FastWriter writer;
    Log("[info] GPSvCameraCalibrationData %s", writer.write(params).c_str());
    (void)window;
}

std::string CGPSvCameraCalibration::DebugLogPath() {
    return Foundation::CalibrationLogFile();
}

void CGPSvCameraCalibration::Log(const char* format, ...) const {
    // Taken from the heap to keep 16 KB off the calling thread's stack; without memory the line is
    // dropped and nothing is thrown.
    std::unique_ptr<char[]> text(new (std::nothrow) char[kLogLineBytes]);
    if (!text) {
        return;
    }
    va_list arguments;
    va_start(arguments, format);
    // Longer texts are cut at the buffer's end.
    std::vsnprintf(text.get(), kLogLineBytes, format, arguments);
    va_end(arguments);
    if (text[0] == '\0') {
        return;
    }
    const std::string path = DebugLogPath();
    // The file is opened and closed for each line, so a line is on its way to disk when the call
    // returns and the folder may be missing at first.
    MakeDirectoryPath(FolderOf(path).c_str());
    FILE* file = OpenFileUtf8("a", path.c_str());
    if (file == nullptr) {
        return;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The variant with a caller's buffer is needed because the worker logs as well as the page
    // calls.
    localtime_r(&now, &local);
    std::fprintf(file, "%02d-%02d-%02d %02d:%02d:%02d [info] %s\n", local.tm_year + 1900, local.tm_mon + 1,
                 local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, text.get());
    std::fclose(file);
}

}  // namespace Avcore
