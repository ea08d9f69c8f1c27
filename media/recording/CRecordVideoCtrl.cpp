#include "media/recording/CRecordVideoCtrl.h"

#include <json/json.h>

#include <cstring>
#include <filesystem>
#include <new>
#include <set>
#include <vector>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/LocalPath.h"
#include "interfaces/DeviceCallLater.h"
#include "interfaces/IAVOperationSet.h"
#include "media/core/AddToolbarButton.h"
#include "media/recording/CRecordTranscoderFactory.h"
#include "media/recording/RecordingPaths.h"
#include "media/recording/ToolbarButtons.h"
#include "platform/FileUtf8.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

namespace {

// Format indices of the integer methods, the set slot and the button: transcoder name and extension.
constexpr const char* kFormats[] = {"dav", "avi", "asf", "mp4", "ps", "ts"};
constexpr size_t kMaxPathLength = 260;
constexpr int kKeyFrameReplySize = 1024;
constexpr int kButtonPlace = 5;
constexpr int kButtonFormat = 3;
constexpr int kNotRecording = 2;
constexpr int kRecording = 3;
constexpr const char* kKeyFrameRequest = R"({"method":"devVideoEncode.setIFrame","params":null})";

const char* FormatOf(int index) {
    if (index < 0 || index >= static_cast<int>(sizeof kFormats / sizeof kFormats[0])) {
        return nullptr;
    }
    return kFormats[index];
}

bool IsEmpty(const char* text) {
    return text == nullptr || text[0] == '\0';
}

}  // namespace

// --- the owner the player's signal keeps ---

CRecordVideoCtrl::CDestructor::CDestructor(IRecordTranscoder* transcoder, HolderState holder)
    : transcoder_(transcoder), holder_(std::move(holder)) {
    holder_->store(Holder::Signal);
}

CRecordVideoCtrl::CDestructor::~CDestructor() {
    // Dropped by a signal that did not keep it: the control holds the transcoder again.
    if (transcoder_ != nullptr) {
        holder_->store(Holder::Control);
    }
}

void CRecordVideoCtrl::CDestructor::Notify() {
    delete transcoder_;
    transcoder_ = nullptr;
    holder_->store(Holder::Deleted);
}

// --- life ---

CRecordVideoCtrl::CRecordVideoCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    click_.bind(this, &CRecordVideoCtrl::OnButtonClick);
    diskWatch_.bind(this, &CRecordVideoCtrl::OnDiskWatch);
    freeSpace_ = [](const std::string& folder) { return GetDiskFreeBytes(folder.c_str()); };
    using Handler = fastdelegate::FastDelegate0<>;
    using C = CRecordVideoCtrl;
    bindings_.Connect("localFuncOPExitSignal", Handler(this, &C::OnLocalFuncExit));
    bindings_.Connect("InterfaceInstantiationSignal", Handler(this, &C::OnInterfaceInstantiation));
    bindings_.Connect("ImplComLoaded", Handler(this, &C::OnImplComLoaded));
    RegisterMethods();
}

CRecordVideoCtrl::~CRecordVideoCtrl() {
    deviceCallsAlive_->store(false);
    bindings_.Release();
    OnLocalFuncExit();
    alive_->fetch_add(1);
}

void CRecordVideoCtrl::RegisterMethods() {
    using Foundation::MakeComMethod;
    using C = CRecordVideoCtrl;
    auto add = [this](const char* name, Foundation::IComInterface* method) {
        bindings_.RegisterMethod(name, 0, method);
    };
    // Page method "OpenVideoRecording": records the selected window's video into the folder path in format;
    // true when recording started (false for a folder outside the page folders, a format with a separator
    // or ".." or one no recording is written in ("mkv", "DAV"), which leave a running recording as it is; not
    // with less than 64 MiB free there; a recording whose disk runs short stops with "RecordVideoEvent"
    // BtStatus 2 and "RecordDiskFull"). A local path (path) must lie inside a page folder or come from the
    // file dialog.
    add("OpenVideoRecording", MakeComMethod(this, &C::OpenVideoRecording, "format", "path"));
    // Page method "CloseVideoRecording": stops recording the selected window and gives the file its name;
    // true, also when the disk cut the recording short (the frames before are kept and "RecordDiskFull"
    // follows), false when nothing of it could be kept.
    add("CloseVideoRecording", MakeComMethod(this, &C::CloseVideoRecording));
    // Page method "ControlRecordingVideo": starts (enable) or stops recording the selected window in format,
    // into the "LiveRecord" storage folder; true when done. A local path (path) must lie inside a page folder
    // or come from the file dialog.
    add("ControlRecordingVideo", MakeComMethod(this, &C::ControlRecordingVideo, "format", "enable"));
    // Page method "ControlRecordingVideo" (path, format, enable): the same into the folder path instead of
    // the "LiveRecord" folder; false for a folder outside the page folders.
    add("ControlRecordingVideo",
        MakeComMethod(this, &C::ControlRecordingVideoIn, "path", "format", "enable"));
    // Page method "ControlRecordingOfAllVideo": starts recording every shown window's video in format into
    // path (enable), or stops every local recording, shown or not; true, false (nothing started) for a folder
    // outside the page folders. A local path (path) must lie inside a page folder or come from the file
    // dialog.
    add("ControlRecordingOfAllVideo",
        MakeComMethod(this, &C::ControlRecordingOfAllVideo, "enable", "format", "path"));
}

void CRecordVideoCtrl::OnInterfaceInstantiation() {
    if (auto set = Foundation::QueryInterfaceSetOf<Partsdeck::IAVOperationSet>(&context_, "")) {
        set->ControlLiveRecord.bind(this, &CRecordVideoCtrl::ControlLiveRecord);
    }
}

void CRecordVideoCtrl::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    playerMgr_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    customerInfo_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    files_ = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, "");
    deviceManager_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    livePlayers_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRealtimeStreamPlayerSet>(&context_, "");
    remoteDevices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(&context_, "");
    translations_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITranslationTableSet>(&context_, "");
    timers_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITimerSet>(&context_, "");
    // The signal returns nothing: a handler of another signature would be refused.
    bindings_.Connect("UserCreatingButtonSignal",
                      fastdelegate::FastDelegate2<int, int>(this, &CRecordVideoCtrl::OnUserCreatingButton));
}

void CRecordVideoCtrl::OnLocalFuncExit() {
    KillDiskWatch();
    // The page is going: nothing is told.
    while (!recordings_.empty()) {
        EndRecording(recordings_.begin()->first);
    }
}

// --- starting and stopping ---

const char* CRecordVideoCtrl::StoragePath(const char* key) {
    if (!customerInfo_ || customerInfo_->GetStoragePath.empty()) {
        return nullptr;
    }
    return customerInfo_->GetStoragePath(key);
}

std::string CRecordVideoCtrl::RecordingFolder(const std::string& path) {
    const char* stored = nullptr;
    if (path.empty()) {
        stored = StoragePath("LiveRecord");
    } else if (customerInfo_ && !customerInfo_->HasStoragePath.empty() &&
               customerInfo_->HasStoragePath(path.c_str())) {
        stored = StoragePath("szDir");
    } else {
        stored = path.c_str();
    }
    // Without the customer facts there is no folder to record into.
    if (IsEmpty(stored)) {
        return "";
    }
    return Foundation::CheckLocalPath(stored, Foundation::PathUse::Write).Path();
}

int CRecordVideoCtrl::ResolveDirectory(const std::string& path, std::string& directory) {
    // A folder outside the page folders is refused before anything is made in it.
    directory = RecordingFolder(path);
    if (directory.empty()) {
        return -2;
    }
    if (!files_ || files_->CreateDirectoryPath.empty() ||
        !files_->CreateDirectoryPath(path.c_str(), directory.c_str())) {
        return -2;
    }
    return 0;
}

bool CRecordVideoCtrl::QueryPictureTime(int playerId, FileNameTime& time) {
    time = FileNameTime{};
    if (!playerMgr_ || playerMgr_->QueryPlayInfo.empty()) {
        return true;
    }
    return playerMgr_->QueryPlayInfo(playerId, reinterpret_cast<int32_t*>(&time)) == 0;
}

void CRecordVideoCtrl::RequestKeyFrame(int playerId) {
    // The request goes to the device whose stream is recorded.
    const int deviceId =
        playerMgr_ && !playerMgr_->GetPlayDeviceID.empty() ? playerMgr_->GetPlayDeviceID(playerId) : 0;
    if (deviceId == 0) {
        return;
    }
    // Nothing waits for the answer: the recording starts meanwhile and takes the key frame when it comes.
    Partsdeck::PostDeviceCall(
        remoteDevices_, deviceId, deviceCallsAlive_,
        [](Partsdeck::IDeviceLine& line) {
            char reply[kKeyFrameReplySize] = {};
            line.TransmitInfo(kKeyFrameRequest, reply, sizeof reply - 1);
        },
        [] {});
}

int CRecordVideoCtrl::StartRecording(int formatIndex, int playerId, const char* path) {
    if (path == nullptr || std::strlen(path) > kMaxPathLength) {
        return -1;
    }
    lastPath_ = path;
    // An index outside the table starts nothing and says so.
    const char* format = FormatOf(formatIndex);
    if (format == nullptr) {
        return -1;
    }
    return Start(format, playerId, path);
}

int CRecordVideoCtrl::Start(const char* format, int playerId, const char* path) {
    if (path == nullptr || std::strlen(path) > kMaxPathLength || IsEmpty(format)) {
        return -1;
    }
    // A format no transcoder writes is refused before the window's running recording is stopped.
    if (!CRecordTranscoderFactory().Contains(format)) {
        return -1;
    }
    std::string directory;
    const int resolved = ResolveDirectory(path, directory);
    if (resolved != 0) {
        return resolved;
    }
    if (!HasRecordingSpace(directory)) {
        return -1;  // the play library would leave an empty file and say nothing
    }
    const int deviceId =
        playerMgr_ && !playerMgr_->GetPlayDeviceID.empty() ? playerMgr_->GetPlayDeviceID(playerId) : 0;
    FileNameTime time{};
    if (!QueryPictureTime(playerId, time)) {
        return -1;
    }
    if (!customerInfo_ || customerInfo_->MakeChannelFileName.empty()) {
        return -1;
    }
    const std::string madeName = customerInfo_->MakeChannelFileName(deviceId, playerId, &time, format);
    if (madeName.empty()) {
        return -1;
    }
    StopRecording(playerId);
    // Two windows on one channel, or a restart within the second, make one name: the later
    // recording takes the next free one instead of overwriting the earlier.
    const std::string fileName = FreeRecordingName(files_, directory, madeName);
    const std::string filePath = JoinRecordingPath(files_, directory, fileName);
    // The name is the system's, the folder the page's: the whole is held to the rule again.
    if (!Foundation::CheckLocalPath(filePath, Foundation::PathUse::Write) || !ClaimWritingPath(filePath)) {
        return -1;
    }
    IRecordTranscoder* transcoder = CRecordTranscoderFactory().Create(format, &context_, playerId);
    if (transcoder == nullptr) {
        ReleaseWritingPath(filePath);
        return -1;
    }
    // The play library writes the stream under its ".part" name; the stop gives it its name once it is
    // whole.
    Recording recording{transcoder, std::make_shared<std::atomic<Holder>>(Holder::Control),
                        filePath,   JoinRecordingPath(files_, directory, PartNameOf(fileName)),
                        directory,  ++nextSerial_};
    recordings_[playerId] = recording;
    transcoder->SetFailureHandler([this, playerId, serial = recording.serial] {
        RunInSession(&context_, alive_,
                     [this, playerId, serial](uint64_t) { OnFrameRefused(playerId, serial); });
    });
    RequestKeyFrame(playerId);
    const int port = playerMgr_ && !playerMgr_->GetPlayPort.empty() ? playerMgr_->GetPlayPort(playerId) : -1;
    if (!transcoder->Start(port, path, directory.c_str(), PartNameOf(fileName).c_str())) {
        recordings_.erase(playerId);
        delete transcoder;
        DeleteRecordedFile(recording.partPath);
        ReleaseWritingPath(filePath);
        return -1;
    }
    WatchDiskSpace();
    if (!playerMgr_->ConnectPlayerStatus.empty()) {
        playerMgr_->ConnectPlayerStatus(
            playerId, Partsdeck::IPlayerMgrSet::StatusHandler(this, &CRecordVideoCtrl::OnPlayerStatus));
    }
    if (!playerMgr_->ConnectFrameData.empty()) {
        auto* owner = new (std::nothrow) CDestructor(transcoder, recording.holder);
        if (owner != nullptr) {
            playerMgr_->ConnectFrameData(playerId, transcoder->FrameHandler(), owner);
        }
    }
    return 0;
}

void CRecordVideoCtrl::Release(const Recording& recording) {
    // Only a transcoder that no signal took is the control's to delete.
    if (recording.holder->load() == Holder::Control) {
        delete recording.transcoder;
    }
}

bool CRecordVideoCtrl::StopRecording(int playerId) {
    auto found = recordings_.find(playerId);
    if (found == recordings_.end()) {
        return true;
    }
    const std::string folder = found->second.folder;
    const Ending ending = EndRecording(playerId);
    if (ending == Ending::CutShort) {
        TellDiskFull({folder});
    }
    return ending != Ending::Lost;
}

CRecordVideoCtrl::Ending CRecordVideoCtrl::EndRecording(int playerId) {
    auto found = recordings_.find(playerId);
    if (found == recordings_.end()) {
        return Ending::Kept;
    }
    const Recording recording = found->second;
    recordings_.erase(found);
    // A transcoder the frame signal already deleted (its connection went) is neither stopped nor
    // asked for its handler; the connection it had is gone with it.
    const bool exists = recording.holder->load() != Holder::Deleted;
    Partsdeck::IPlayerMgrSet::FrameDataHandler frames;
    // A transcoder deleted with its connection stopped then; the play library leaves no frame it
    // could not write whole, so what stays of it is whole.
    bool whole = true;
    if (exists) {
        frames = recording.transcoder->FrameHandler();
        whole = recording.transcoder->Stop();
    }
    if (playerMgr_ && !playerMgr_->DisconnectPlayerStatus.empty()) {
        playerMgr_->DisconnectPlayerStatus(
            playerId, Partsdeck::IPlayerMgrSet::StatusHandler(this, &CRecordVideoCtrl::OnPlayerStatus));
    }
    if (exists && playerMgr_ && !playerMgr_->DisconnectFrameData.empty()) {
        playerMgr_->DisconnectFrameData(playerId, frames);
    }
    Release(recording);
    const Ending ending = KeepRecordedFile(recording, whole);
    ReleaseWritingPath(recording.path);
    return ending;
}

// What was recorded takes the recording's name: all of it, or, when the disk refused a frame, the
// frames before it (the play library cut its file back to the last whole frame and reported the
// failure). A file that holds nothing does not pose as a recording.
CRecordVideoCtrl::Ending CRecordVideoCtrl::KeepRecordedFile(const Recording& recording, bool whole) {
    std::error_code error;
    const auto size = std::filesystem::file_size(recording.partPath, error);
    if (error) {
        return whole ? Ending::Kept : Ending::Lost;  // nothing came, or no whole frame reached the disk
    }
    if (size == 0) {
        DeleteRecordedFile(recording.partPath);
        return whole ? Ending::Kept : Ending::Lost;
    }
    if (!KeepWholeStream(recording.partPath, recording.path)) {
        return Ending::Lost;
    }
    return whole ? Ending::Kept : Ending::CutShort;
}

void CRecordVideoCtrl::DeleteRecordedFile(const std::string& path) {
    if (files_ && !files_->DeleteFile.empty()) {
        files_->DeleteFile(path.c_str());
    }
}

int CRecordVideoCtrl::StopAndResetButton(int playerId, Ending& ending) {
    // The player manager answers the window that shows the player.
    const int windowId =
        playerMgr_ && !playerMgr_->GetNodeOfPlayer.empty() ? playerMgr_->GetNodeOfPlayer(playerId) : -1;
    ending = EndRecording(playerId);
    auto window = windowButtons_.find(windowId);
    auto button = window == windowButtons_.end() ? buttons_.end() : buttons_.find(window->second);
    if (button != buttons_.end()) {
        button->second.button->SetState(kNotRecording);
        return button->second.nodeIndex;
    }
    return display_ && !display_->GetNodeIndexOfWindow.empty() ? display_->GetNodeIndexOfWindow(windowId)
                                                               : -1;
}

// --- the free space of the folders recorded into ---

bool CRecordVideoCtrl::HasRecordingSpace(const std::string& folder) {
    return !freeSpace_ || freeSpace_(folder) >= kMinFreeBytes;
}

void CRecordVideoCtrl::WatchDiskSpace() {
    if (diskTimer_ != 0 || !timers_ || timers_->AddTimer.empty()) {
        return;
    }
    diskTimer_ = timers_->AddTimer(kDiskWatchMs, &diskWatch_);
}

void CRecordVideoCtrl::KillDiskWatch() {
    if (diskTimer_ != 0 && timers_ && !timers_->KillTimer.empty()) {
        timers_->KillTimer(diskTimer_);
    }
    diskTimer_ = 0;
}

// A recording whose folder ran short stops as a closed player's does, and the page hears once
// per folder that its disk is full, whether the disk had refused a frame already or not.
int CRecordVideoCtrl::OnDiskWatch(uint64_t) {
    std::vector<int> stopping;
    std::set<std::string> fullFolders;
    for (const auto& [player, recording] : recordings_) {
        if (!HasRecordingSpace(recording.folder)) {
            stopping.push_back(player);
            fullFolders.insert(recording.folder);
        }
    }
    StopForFullDisk(stopping, fullFolders);
    if (recordings_.empty()) {
        diskTimer_ = 0;
        return -1;
    }
    return 1;
}

void CRecordVideoCtrl::StopForFullDisk(const std::vector<int>& players,
                                       const std::set<std::string>& folders) {
    for (int player : players) {
        Ending ending = Ending::Kept;
        FireRecordVideoEvent(StopAndResetButton(player, ending), kNotRecording);
    }
    TellDiskFull(folders);
}

// A disk full for a moment only: by the next watch the room may be back, and the play library writes
// no more frames of this recording.
void CRecordVideoCtrl::OnFrameRefused(int playerId, uint64_t serial) {
    auto found = recordings_.find(playerId);
    if (found == recordings_.end() || found->second.serial != serial) {
        return;  // stopped, or started anew, before the news came
    }
    StopForFullDisk({playerId}, {found->second.folder});
}

void CRecordVideoCtrl::TellDiskFull(const std::set<std::string>& folders) {
    for (const std::string& folder : folders) {
        Json::Value params;
        params["path"] = folder;
        // The page hears of the full folder as a download's is reported.
        Foundation::FirePageEvent(&context_, "RecordDiskFull", params);
    }
}

bool CRecordVideoCtrl::OnPlayerStatus(int windowId, int playerId,
                                      Partsdeck::IPlayerMgrSet::PlayerStatus status,
                                      Partsdeck::IPlayerMgrSet::PlayingSubState /*subState*/) {
    if (status != Partsdeck::IPlayerMgrSet::PlayerClosed) {
        return true;
    }
    StopRecording(playerId);
    auto window = windowButtons_.find(windowId);
    if (window == windowButtons_.end()) {
        return false;
    }
    auto button = buttons_.find(window->second);
    if (button == buttons_.end()) {
        return false;
    }
    button->second.button->SetState(kNotRecording);
    FireRecordVideoEvent(button->second.nodeIndex, kNotRecording);
    return true;
}

// --- the tool-bar button ---

const char* CRecordVideoCtrl::ButtonTip() {
    return ToolbarTip(translations_, "w_Recordschedule", "med.Record");
}

bool CRecordVideoCtrl::IsProductField(const char* field) {
    const char* current =
        customerInfo_ && !customerInfo_->GetProductField.empty() ? customerInfo_->GetProductField() : nullptr;
    return current != nullptr && std::strcmp(current, field) == 0;
}

void CRecordVideoCtrl::FireRecordVideoEvent(int nodeIndex, int buttonStatus) {
    Json::Value params;
    params["Path"] = lastPath_;
    params["Index"] = nodeIndex;
    params["BtStatus"] = buttonStatus;
    // Page event "RecordVideoEvent" {Path, Index, BtStatus}: a window's record button pressed (BtStatus its
    // state) and the file being written.
    Foundation::FirePageEvent(&context_, "RecordVideoEvent", params);
}

void CRecordVideoCtrl::OnUserCreatingButton(int nodeIndex, int viewIndex) {
    Panekit::IButton* button =
        AddToolbarButton(display_.get(), nodeIndex, viewIndex, "LocalRecord", click_, kButtonPlace,
                         Partsdeck::IMultiNodeDisplayMgrSet::TipProvider(this, &CRecordVideoCtrl::ButtonTip));
    if (button == nullptr) {
        return;
    }
    const int buttonId = button->GetId();
    buttons_[buttonId] = Button{nodeIndex, 0, button};
    if (!display_->GetWindowId.empty()) {
        windowButtons_[display_->GetWindowId(nodeIndex, viewIndex)] = buttonId;
    }
}

int CRecordVideoCtrl::OnButtonClick(int buttonId, int /*value*/, int state) {
    auto found = buttons_.find(buttonId);
    if (found == buttons_.end()) {
        return state;
    }
    const int nodeIndex = found->second.nodeIndex;
    const int windowId =
        display_ && !display_->GetWindowId.empty() ? display_->GetWindowId(nodeIndex, 0) : -1;
    const int player = PlayerOf(nodeIndex, 0);
    if (state == kNotRecording) {
        if (livePlayers_ && !livePlayers_->RequestIFrame.empty()) {
            livePlayers_->RequestIFrame(windowId);
        }
        const char* path = StoragePath("LiveRecord");
        const int next = StartRecording(kButtonFormat, player, path == nullptr ? "" : path) == 0
                             ? kRecording
                             : kNotRecording;
        if (IsProductField("ZORA")) {
            FireRecordVideoEvent(nodeIndex, next);
        }
        return next;
    }
    if (state == kRecording) {
        StopRecording(player);
        FireRecordVideoEvent(nodeIndex, kNotRecording);
        return kNotRecording;
    }
    return state;
}

// --- windows and players ---

int CRecordVideoCtrl::SelectedPlayer() {
    if (!display_ || display_->GetSelectedWindowId.empty() || !playerMgr_ ||
        playerMgr_->GetActivePlayer.empty()) {
        return 0;
    }
    return playerMgr_->GetActivePlayer(display_->GetSelectedWindowId());
}

int CRecordVideoCtrl::PlayerOf(int nodeIndex, int viewIndex) {
    if (!display_ || display_->GetWindowId.empty() || !playerMgr_ || playerMgr_->GetActivePlayer.empty()) {
        return 0;
    }
    return playerMgr_->GetActivePlayer(display_->GetWindowId(nodeIndex, viewIndex));
}

// --- page methods and the set slot ---

bool CRecordVideoCtrl::OpenVideoRecording(const Foundation::NamePart& format, const char* path) {
    // The format ends the file's name: refused before the window's running recording is touched.
    if (!format) {
        return false;
    }
    return Start(format.c_str(), SelectedPlayer(), path) == 0;
}

bool CRecordVideoCtrl::CloseVideoRecording() {
    return StopRecording(SelectedPlayer());
}

bool CRecordVideoCtrl::ControlRecordingVideo(int format, bool enable) {
    const char* path = StoragePath("LiveRecord");
    return ControlRecordingVideoIn(path == nullptr ? "" : path, format, enable);
}

bool CRecordVideoCtrl::ControlRecordingVideoIn(const char* path, int format, bool enable) {
    const int player = SelectedPlayer();
    if (!enable) {
        return StopRecording(player);
    }
    return StartRecording(format, player, path) == 0;
}

bool CRecordVideoCtrl::ControlRecordingOfAllVideo(bool enable, int format, const char* path) {
    // Off ends every recording, also of windows no longer shown after a layout change.
    if (!enable) {
        std::set<std::string> cutShort;
        while (!recordings_.empty()) {
            const std::string folder = recordings_.begin()->second.folder;
            Ending ending = Ending::Kept;
            StopAndResetButton(recordings_.begin()->first, ending);
            if (ending == Ending::CutShort) {
                cutShort.insert(folder);
            }
        }
        TellDiskFull(cutShort);
        return true;
    }
    if (RecordingFolder(path == nullptr ? "" : path).empty() && path != nullptr && path[0] != '\0') {
        return false;  // a folder outside the page folders
    }
    if (!display_ || display_->GetVisibleCount.empty() || display_->IsDisplayReady.empty()) {
        return true;
    }
    const int visible = display_->GetVisibleCount();
    const int views = display_->IsDisplayReady();
    for (int node = 0; node < visible; ++node) {
        for (int view = 0; view < views; ++view) {
            const int player = PlayerOf(node, view);
            if (player == 0) {
                continue;
            }
            StartRecording(format, player, path);
        }
    }
    return true;
}

bool CRecordVideoCtrl::ControlLiveRecord(int nodeIndex, int viewIndex, const char* pathKey, int formatIndex,
                                         bool enable) {
    const int player = PlayerOf(nodeIndex, viewIndex);
    if (!enable) {
        return StopRecording(player);
    }
    const char* path = IsEmpty(pathKey) ? nullptr : StoragePath(pathKey);
    return StartRecording(formatIndex, player, path == nullptr ? "" : path) == 0;
}

}  // namespace Avcore
