#include "media/events/CMisreportObjectsFilter.h"

#include <cstring>
#include <vector>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "framework/MethodRegistry.h"
#include "media/core/utils/StringUtils.h"
#include "media/recording/RecordDownloadRules.h"
#include "media/recording/RecordingPaths.h"

namespace Avcore {

namespace {

constexpr const char* kFolderKey = "PlaybackRecord";
constexpr const char* kUrlPath = "Onvif/device_service";

// A JSON integer or boolean as the page means it: unsigned values as unsigned, others as signed.
bool ReadWhole(const Json::Value& value, int64_t& out) {
    if (value.isBool()) {
        out = value.asBool() ? 1 : 0;
        return true;
    }
    if (value.type() == Json::uintValue) {
        out = static_cast<int64_t>(value.asUInt64());
        return true;
    }
    if (value.type() != Json::intValue) {
        return false;  // a real is no integer here, whatever its value
    }
    out = value.asInt64();
    return true;
}

}  // namespace

CMisreportObjectsFilter::CMisreportObjectsFilter(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CMisreportObjectsFilter;
    pollHandler_.bind(this, &C::PollDownload);
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
    bindings_.Connect("commonComExitSignal", fastdelegate::FastDelegate0<>(this, &C::OnCommonComExit));
    using Foundation::MakeComMethod;
    // Page method "DownloadMisreportVideo" (remotePath, id): as below, answered later, once the device's HTTP
    // connection is up or failed: the download's ID, or 0.
    bindings_.RegisterMethod("DownloadMisreportVideo", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &C::DownloadMisreportVideoLater, "remotePath", "id"));
    // Page method "DownloadMisreportVideo": downloads the device's recording remotePath of a false alarm into
    // the "PlaybackRecord" storage folder; "MisreportVideoDownloaded" tells when it ends; the download's ID,
    // or 0 (also when that folder lies outside the page folders).
    bindings_.RegisterMethod("DownloadMisreportVideo", 0,
                             MakeComMethod(this, &C::DownloadMisreportVideo, "remotePath"));
    // Page method "StopMisreportVideoDowload": stops the false-alarm download; true.
    bindings_.RegisterMethod("StopMisreportVideoDowload", 0,
                             MakeComMethod(this, &C::StopMisreportVideoDowload, "downloadID"));
    // Page method "PlayMisreportVideo": plays the slice playStart..playEnd (milliseconds) of the downloaded
    // recording localPath (videoStart..videoEnd) in the selected window with its analysis shown, paused
    // unless play; the player ID, or 0 (also for a file outside the page folders).
    bindings_.RegisterMethod(
        "PlayMisreportVideo", 0,
        MakeComMethod(this, &C::PlayMisreportVideo, "localPath", "videoStartTimetamp", "videoEndTimetamp",
                      "playStartTimetamp", "playEndTimetamp", "play"));
    // Page method "locatevideoByTimestamp": the false-alarm playback jumps to the time locate (milliseconds);
    // true when done.
    bindings_.RegisterMethod("locatevideoByTimestamp", 0,
                             MakeComMethod(this, &C::locatevideoByTimestamp, "playID", "locate"));
    // Page method "StopMisreportVideo": closes the false-alarm playback playID; true.
    bindings_.RegisterMethod("StopMisreportVideo", 0, MakeComMethod(this, &C::StopMisreportVideo, "playID"));
    // Page method "EnableMisreportObjectsSelection": clicking objects in the false-alarm playback playID
    // selects them, each sent as "MisreportObjectSelected"; false for another player.
    bindings_.RegisterMethod("EnableMisreportObjectsSelection", 0,
                             MakeComMethod(this, &C::EnableMisreportObjectsSelection, "playID"));
    // Page method "DisableMisreportObjectsSelection": clicking objects no longer selects them; false for
    // another player.
    bindings_.RegisterMethod("DisableMisreportObjectsSelection", 0,
                             MakeComMethod(this, &C::DisableMisreportObjectsSelection, "playID"));
    // Page method "CaptureMisreportMaterial": plays localFile's slice again and keeps the objects matching
    // condition (a JSON list of rules) as material; false for an unreadable condition, a file outside the
    // page folders or when the slice cannot play.
    bindings_.RegisterMethod("CaptureMisreportMaterial", 0,
                             MakeComMethod(this, &C::CaptureMisreportMaterial, "localFile", "condition"));
    // Page method "ClearMisreportMaterialEnvironment": stops the download, the selection, the capture and the
    // playback and deletes the downloaded file; true.
    bindings_.RegisterMethod("ClearMisreportMaterialEnvironment", 0,
                             MakeComMethod(this, &C::ClearMisreportMaterialEnvironment));
}

CMisreportObjectsFilter::~CMisreportObjectsFilter() {
    ++*session_;
    bindings_.Release();
    StopDownload();
}

void CMisreportObjectsFilter::OnImplComLoaded() {
    for (const char* signal : {"RemoteDevicePreLogoutSignal", "RemoteDeviceDisconnectSignal"}) {
        bindings_.Connect(
            signal, fastdelegate::FastDelegate1<unsigned int>(this, &CMisreportObjectsFilter::OnDeviceGone));
    }
    devices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    analysisSet_ = Foundation::QueryInterfaceSetOf<Partsdeck::IIVSFrameAnalyCtrlSet>(&context_, "");
    analysisCtrl_ = Foundation::QueryInterfaceSetOf<CIVSFrameAnalyCtrl>(&context_, "");
    segments_ = Foundation::QueryInterfaceSetOf<CLocalFileSegmentPlayerMgr>(&context_, "");
    timers_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITimerSet>(&context_, "");
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    files_ = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, "");
    extractor_ = Foundation::QueryInterfaceSetOf<CTrackObjectsExtractorMgr>(&context_, "");
    pickers_ = Foundation::QueryInterfaceSetOf<CObjectsIDSelectorMgr>(&context_, "");
}

void CMisreportObjectsFilter::OnCommonComExit() {
    ClearMisreportMaterialEnvironment();
}

// --- download ---

std::string CMisreportObjectsFilter::LocalFileNameOf(const std::string& remotePath) {
    // Both separators count: a page-given part must not lead the file out of the folder.
    std::string last;
    std::string part;
    auto take = [&] {
        if (!part.empty() && part != "." && part != "..") {
            last = part;
        }
        part.clear();
    };
    for (char c : remotePath) {
        if (c == '/' || c == '\\') {
            take();
        } else {
            part += c;
        }
    }
    take();
    const size_t dav = last.find(".dav");
    return dav == std::string::npos ? last : last.substr(0, dav);
}

unsigned int CMisreportObjectsFilter::DownloadMisreportVideo(const char* remotePath) {
    if (remotePath == nullptr) {
        return 0;
    }
    const int login = devices_ && !devices_->GetLastLoginResult.empty() ? devices_->GetLastLoginResult() : 0;
    if (login == 0 || !StartDownload(login, remotePath)) {
        return 0;
    }
    if (pollTimerId_ == 0 && timers_ && !timers_->AddTimer.empty()) {
        pollTimerId_ = timers_->AddTimer(kPollMs, &pollHandler_);
    }
    return downloadId_;
}

void CMisreportObjectsFilter::DownloadMisreportVideoLater(const char* remotePath, int id) {
    laterId_ = id;
    const unsigned int answer = DownloadMisreportVideo(remotePath);
    laterId_ = kAnsweredNow;
    if (pendingAnswer_ != id) {
        // Refused before anything went to the device: answered here.
        Foundation::SendLaterAnswer(&context_, id, static_cast<int>(answer));
    }
}

void CMisreportObjectsFilter::AnswerPending(unsigned int answer) {
    const int id = pendingAnswer_;
    pendingAnswer_ = kAnsweredNow;
    if (id != kAnsweredNow) {
        Foundation::SendLaterAnswer(&context_, id, static_cast<int>(answer));
    }
}

void CMisreportObjectsFilter::OnDownloadStarted(int id, bool connected) {
    if (pendingAnswer_ != id) {
        return;
    }
    if (!connected) {
        StopDownload();  // answers the page 0
        return;
    }
    AnswerPending(downloadId_);
}

bool CMisreportObjectsFilter::StartDownload(int login, const std::string& remotePath) {
    const std::string name = LocalFileNameOf(remotePath);
    if (name.empty()) {
        return false;
    }
    const char* stored =
        customer_ && !customer_->GetStoragePath.empty() ? customer_->GetStoragePath(kFolderKey) : "";
    const std::string folder = stored == nullptr ? "" : stored;
    // The page set the folder: the file made in it is held to the rule as a path the page named,
    // before the download running now is touched.
    if (folder.empty() ||
        !Foundation::CheckLocalPath(folder + "/" + name + ".dav", Foundation::PathUse::Write)) {
        return false;
    }
    // One download at a time: an older one is stopped and its file freed first.
    StopDownload();
    DeleteOwnDownload();
    if (!files_ || files_->CreateDirectoryPath.empty() || !files_->CreateDirectoryPath("", folder.c_str())) {
        return false;
    }
    auto downloader = std::make_unique<CHttpFileDownloader>(&context_);
    const int id = laterId_;
    CHttpFileDownloader::StartedCallback started;
    if (id != kAnsweredNow) {
        started = [this, id](bool connected) { OnDownloadStarted(id, connected); };
    }
    pendingAnswer_ = id;
    if (!downloader->Start(login, remotePath.c_str(), folder.c_str(), name.c_str(), "dav", kUrlPath,
                           std::move(started))) {
        pendingAnswer_ = kAnsweredNow;
        return false;
    }
    downloader_ = std::move(downloader);
    remotePath_ = remotePath;
    localPath_ = JoinRecordingPath(files_, folder, name + ".dav");
    return true;
}

int CMisreportObjectsFilter::PollDownload(uint64_t) {
    if (!downloader_) {
        pollTimerId_ = 0;
        return -1;
    }
    const DownloadStatus status = downloader_->GetStatus();
    // Before the reply's header both counters are 0: that is no end yet.
    if (!status.failed && (!status.started || status.bodyBytes != status.totalBytes)) {
        return 1;
    }
    const bool whole = !status.failed;
    // A download that did not arrive whole leaves no file: the downloader's reset removes it.
    downloader_->Reset();
    downloader_.reset();
    Json::Value params;
    params["remotePath"] = remotePath_;
    params["localPath"] = localPath_;
    params["result"] = whole;
    if (!whole) {
        localPath_.clear();
    }
    pollTimerId_ = 0;
    remotePath_.clear();
    // Page event "MisreportVideoDownloaded" {remotePath, localPath, result}: a false-alarm download ended,
    // whole (result true) or not (then no file is left).
    Foundation::FirePageEvent(&context_, "MisreportVideoDownloaded", params);
    return -1;
}

void CMisreportObjectsFilter::OnDeviceGone(unsigned int deviceID) {
    if (!downloader_ || downloader_->DeviceID() != static_cast<int>(deviceID)) {
        return;
    }
    // The download ends with its device's login: its file goes, the page hears it failed.
    Json::Value params;
    params["remotePath"] = remotePath_;
    params["localPath"] = localPath_;
    params["result"] = false;
    StopDownload();
    localPath_.clear();
    Foundation::FirePageEvent(&context_, "MisreportVideoDownloaded", params);
    FireDownloadError(context_, -1, 0, downloadId_);
}

void CMisreportObjectsFilter::StopDownload() {
    if (pollTimerId_ != 0) {
        if (timers_ && !timers_->KillTimer.empty()) {
            timers_->KillTimer(pollTimerId_);
        }
        pollTimerId_ = 0;
    }
    if (downloader_) {
        downloader_->Reset();
        downloader_.reset();
        remotePath_.clear();
    }
    AnswerPending(0);
}

bool CMisreportObjectsFilter::StopMisreportVideoDowload(unsigned int) {
    StopDownload();
    return true;
}

// localPath_ is set only for a file this filter downloads into its own folder.
void CMisreportObjectsFilter::DeleteOwnDownload() {
    if (localPath_.empty()) {
        return;
    }
    if (files_ && !files_->DeleteFile.empty()) {
        files_->DeleteFile(localPath_.c_str());
    }
    localPath_.clear();
}

// --- review ---

unsigned int CMisreportObjectsFilter::PlayMisreportVideo(const Foundation::ReadPath& localPath,
                                                         double videoStart, double videoEnd, double playStart,
                                                         double playEnd, bool play) {
    if (!localPath) {
        return 0;
    }
    return Play(localPath.c_str(), static_cast<int64_t>(videoStart), static_cast<int64_t>(videoEnd),
                static_cast<int64_t>(playStart), static_cast<int64_t>(playEnd), play);
}

unsigned int CMisreportObjectsFilter::Play(const char* localPath, int64_t videoStart, int64_t videoEnd,
                                           int64_t playStart, int64_t playEnd, bool play) {
    if (localPath == nullptr || !segments_) {
        return 0;
    }
    auto selected = [this] {
        return display_ && !display_->GetSelectedWindowId.empty() ? display_->GetSelectedWindowId() : 0;
    };
    const int selectedNode = selected();
    if (display_ && !display_->SetAllVideoDisplayRadio.empty()) {
        display_->SetAllVideoDisplayRadio(0, 0, 0);
    }
    const auto startOffset = static_cast<uint32_t>(playStart - videoStart);
    const auto endOffset = static_cast<uint32_t>(playEnd - videoStart);
    if (!segments_->OpenSegment(localPath, startOffset, endOffset)) {
        return 0;
    }
    const int node = selected();
    const int player = players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(node) : 0;
    if (player == 0) {
        segments_->CloseSegment(node);
        return 0;
    }
    ShowAnalysis(selectedNode, player);
    if (!play) {
        segments_->PauseSegment(node);
    }
    videoStart_ = videoStart;
    videoEnd_ = videoEnd;
    playStart_ = playStart;
    playEnd_ = playEnd;
    reviewNode_ = node;
    reviewPlayer_ = static_cast<unsigned int>(player);
    if (static_cast<uint64_t>(playStart) > static_cast<uint64_t>(videoStart)) {
        Locate(playStart);
    }
    return static_cast<unsigned int>(player);
}

// The analysis overlay serves the new player, with rules and tracks on in every window.
void CMisreportObjectsFilter::ShowAnalysis(int selectedNode, int player) {
    const HWND window =
        players_ && !players_->GetPlayWindow.empty() ? players_->GetPlayWindow(player) : nullptr;
    if (analysisSet_ && !analysisSet_->FeedIvsFrame.empty()) {
        analysisSet_->FeedIvsFrame(selectedNode, window, player);
    }
    if (analysisCtrl_) {
        analysisCtrl_->SetIVSEnable(true);
        analysisCtrl_->SetRuleEnable(true);
        analysisCtrl_->SetIVSTrackEnable(true);
        analysisCtrl_->ResetPlayerTrackOverlay(player);
    }
}

bool CMisreportObjectsFilter::locatevideoByTimestamp(unsigned int, double locate) {
    return Locate(static_cast<int64_t>(locate));
}

bool CMisreportObjectsFilter::Locate(int64_t locate) {
    CLocalFileSegmentPlayer* player = segments_ ? segments_->FindSegmentPlayer(reviewNode_) : nullptr;
    if (player == nullptr) {
        return false;
    }
    return player->SetPlayedTime(static_cast<uint32_t>(locate - videoStart_));
}

bool CMisreportObjectsFilter::CaptureMisreportMaterial(const Foundation::ReadPath& localFile,
                                                       const char* condition) {
    if (!localFile || condition == nullptr || !SetCaptureCondition(condition)) {
        return false;
    }
    // The slice opens held: its first frames show while it opens, before the extractor listens, and
    // a loaded machine can show a second or more of them. It plays from its start once the
    // extractor takes every frame.
    const unsigned int player = Play(localFile.c_str(), videoStart_, videoEnd_, playStart_, playEnd_, false);
    if (player == 0 || !extractor_) {
        return false;
    }
    extractor_->SetCaptureFilter(
        CTrackObjectsExtractorMgr::CaptureFilter(this, &CMisreportObjectsFilter::ShouldCaptureFrame));
    const int id = static_cast<int>(player);
    const int port = players_ && !players_->GetPlayPort.empty() ? players_->GetPlayPort(id) : 0;
    const int node = players_ && !players_->GetNodeOfPlayer.empty() ? players_->GetNodeOfPlayer(id) : 0;
    if (!extractor_->Start(node, player, port)) {
        return false;
    }
    CLocalFileSegmentPlayer* slice = segments_->FindSegmentPlayer(reviewNode_);
    if (slice != nullptr && Locate(playStart_) && slice->Resume()) {
        return true;
    }
    extractor_->Stop();
    return false;
}

bool CMisreportObjectsFilter::StopMisreportVideo(unsigned int playID) {
    if (players_ && !players_->ClosePlayer.empty()) {
        players_->ClosePlayer(static_cast<int>(playID));
    }
    reviewNode_ = 0;
    reviewPlayer_ = 0;
    videoStart_ = videoEnd_ = playStart_ = playEnd_ = 0;
    std::lock_guard<std::mutex> lock(captureMutex_);
    captureEnd_ = 0;
    return true;
}

// No review (player 0) matches no page ID, 0 included.
bool CMisreportObjectsFilter::EnableMisreportObjectsSelection(unsigned int playID) {
    if (reviewPlayer_ == 0 || playID != reviewPlayer_ || !pickers_) {
        return false;
    }
    return pickers_->EnableSelection(
        reviewNode_, CObjectsIDSelector::ChangedHandler(this, &CMisreportObjectsFilter::OnObjectSelected));
}

bool CMisreportObjectsFilter::DisableMisreportObjectsSelection(unsigned int playID) {
    if (reviewPlayer_ == 0 || playID != reviewPlayer_ || !pickers_) {
        return false;
    }
    return pickers_->DisableSelection(reviewNode_);
}

// The picker's callback, on the component thread (clicks come as its tasks).
void CMisreportObjectsFilter::OnObjectSelected(int, int node, int objectId, bool selected) {
    const int player = players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(node) : 0;
    if (player == 0) {
        return;
    }
    Json::Value params;
    params["playID"] = static_cast<unsigned int>(player);
    params["objectID"] = objectId;
    params["selected"] = selected;
    // Page event "MisreportObjectSelected" {playID, objectID, selected}: an object of the false-alarm
    // playback clicked (selected or no longer).
    Foundation::FirePageEvent(&context_, "MisreportObjectSelected", params);
}

bool CMisreportObjectsFilter::ClearMisreportMaterialEnvironment() {
    StopDownload();
    DisableMisreportObjectsSelection(reviewPlayer_);
    if (extractor_) {
        extractor_->Stop();
    }
    {
        std::lock_guard<std::mutex> lock(captureMutex_);
        captureRules_.clear();
        captureEnd_ = 0;
    }
    StopMisreportVideo(reviewPlayer_);
    DeleteOwnDownload();
    return true;
}

// --- capture rules ---

bool CMisreportObjectsFilter::SetCaptureCondition(const char* condition) {
    Json::Value root;
    if (condition == nullptr || !Foundation::ParseJson(condition, root) || root.isNull() ||
        !root.isObject()) {
        return false;
    }
    // Each time is stored as soon as it is read, as the page's earlier members count on their own.
    int64_t* const times[] = {&videoStart_, &videoEnd_, &playStart_, &playEnd_};
    const char* const names[] = {"videoStartTimetamp", "videoEndTimetamp", "playStartTimetamp",
                                 "playEndTimetamp"};
    for (size_t i = 0; i < 4; ++i) {
        const Json::Value& value = root[names[i]];
        if (value.type() != Json::realValue) {
            return false;
        }
        *times[i] = static_cast<int64_t>(value.asDouble());
    }
    int64_t interval = 0;
    if (!root.isMember("CaptureInterval") || !ReadWhole(root["CaptureInterval"], interval)) {
        return false;
    }
    std::map<uint32_t, MisreportCaptureRule> rules;
    const Json::Value& list = root["objectIDList"];
    if (list.isArray()) {
        for (const Json::Value& element : list) {
            int64_t id = 0;
            if (ReadWhole(element, id)) {
                // A repeated ID keeps its first rule.
                rules.emplace(
                    static_cast<uint32_t>(id),
                    MisreportCaptureRule{static_cast<uint64_t>(playStart_), static_cast<uint64_t>(playEnd_),
                                         static_cast<uint32_t>(interval)});
            }
        }
    }
    std::lock_guard<std::mutex> lock(captureMutex_);
    captureRules_ = std::move(rules);
    captureEnd_ = static_cast<uint64_t>(playEnd_);
    return true;
}

bool CMisreportObjectsFilter::ShouldCapture(int kind, const void* objectRecord, int length,
                                            uint64_t frameMs) {
    if (kind != 1 || objectRecord == nullptr || length < static_cast<int>(sizeof(uint32_t))) {
        return false;
    }
    uint32_t objectId = 0;
    std::memcpy(&objectId, objectRecord, sizeof(objectId));
    std::unique_lock<std::mutex> lock(captureMutex_);
    if (frameMs >= captureEnd_) {
        lock.unlock();
        // The extractor reports on the component thread; a later hand-over finds it stopped.
        if (!context_.RunAndReleaseTask.empty()) {
            RunInSession(&context_, session_, [this](uint64_t) { FinishCapture(); });
        }
        return false;
    }
    auto found = captureRules_.find(objectId);
    if (found == captureRules_.end() || found->second.nextCapture > frameMs) {
        return false;
    }
    found->second.nextCapture = frameMs + found->second.interval;
    return true;
}

bool CMisreportObjectsFilter::ShouldCaptureFrame(int kind, const void* objectRecord, int length,
                                                 const ReelcastApi::FrameInfoEx* frame) {
    if (kind != 1 || objectRecord == nullptr || frame == nullptr) {
        return false;
    }
    return ShouldCapture(kind, objectRecord, length, FrameTimeMs(*frame));
}

uint64_t CMisreportObjectsFilter::FrameTimeMs(const ReelcastApi::FrameInfoEx& frame) {
    DateTimeRecord date{frame.year, frame.month, frame.day, 0, frame.hour, frame.minute, frame.second};
    return static_cast<uint64_t>(DateTimeToTime(date)) * 1000U + static_cast<uint64_t>(frame.millisecond);
}

void CMisreportObjectsFilter::FinishCapture() {
    if (extractor_) {
        extractor_->Finish();
    }
}

uint64_t CMisreportObjectsFilter::CaptureEnd() {
    std::lock_guard<std::mutex> lock(captureMutex_);
    return captureEnd_;
}

size_t CMisreportObjectsFilter::CaptureRuleCount() {
    std::lock_guard<std::mutex> lock(captureMutex_);
    return captureRules_.size();
}

}  // namespace Avcore
