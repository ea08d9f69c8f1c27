#include "media/recording/CRemoteRecordPlayer.h"

#include <cmath>
#include <cstring>
#include <string>

#include "framework/CClosureTask.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "media/recording/CPlaybackClosedStatus.h"
#include "media/recording/CPlaybackFrameByFrameStatus.h"
#include "media/recording/CPlaybackPauseStatus.h"
#include "media/recording/CPlaybackPlayStatus.h"
#include "media/recording/CPlaybackSpeedStatus.h"

namespace Avcore {

namespace {

constexpr int kDecodeThreads = 2;
constexpr int kSourceBufferBytes = 102400000;
constexpr int kPlayingSubStateClosed = 6;

using ViewDrawHandler = fastdelegate::FastDelegate2<int, HDC, bool>;

bool IsSpeedProduct(const char* field) {
    return field != nullptr && (std::strcmp(field, "Camera") == 0 || std::strcmp(field, "ZORA") == 0);
}

}  // namespace

CRemoteRecordPlayer::CRemoteRecordPlayer(const ComponentContext* context,
                                         const Partsdeck::IRemoteFileStreamMgrSet& streams, int playerId,
                                         int windowId, HWND window, HWND overlay)
    : CPlayer(context, playerId, windowId, window, overlay), streams_(streams) {
    using C = CRemoteRecordPlayer;
    dataHandler_.bind(this, &C::OnData);
    positionHandler_.bind(this, &C::OnPosition);

    if (!playerMgr_.SetPlayerCloseHandler.empty()) {
        Set::CloseHandler close(this, &C::Close);
        playerMgr_.SetPlayerCloseHandler(playerId_, &close);
    }
    AskAnalysisPublishers(true);

    PlayerControlDelegates controls{};
    controls.startSound.bind(&soundShare_, &CSoundShare::Start);
    controls.chooseSoundChannel.bind(&soundShare_, &CSoundShare::ChooseChannels);
    controls.stopSound.bind(&soundShare_, &CSoundShare::Stop);
    controls.pause.bind(this, &C::Pause);
    controls.resume.bind(this, &C::Resume);
    controls.stopPlay.bind(this, &C::Close);
    controls.playFaster.bind(this, &C::Faster);
    controls.playSlower.bind(this, &C::Slower);
    controls.oneFrameForward.bind(this, &C::StepForward);
    controls.setVolume.bind(&soundShare_, &CSoundShare::SetVolume);
    // The player manager steers a play group by the direction and speed of this player's state.
    controls.playDirection.bind(this, &C::GetPlayDirection);
    controls.playSpeed.bind(this, &C::GetGroupSpeed);
    RegisterControls(controls);

    PlayerInfoDelegates info{};
    info.deviceId.bind(this, &C::GetDeviceIdValue);
    info.pictureSize.bind(this, &CPlayer::GetPictureSize);
    info.playState.bind(this, &CPlayer::GetPlayState);
    info.streamInfo.bind(this, &CPlayer::QueryStreamInfo);
    info.playPort.bind(this, &CPlayer::GetPort);
    info.windowHandle.bind(this, &CPlayer::GetWindowHandle);
    info.channel.bind(this, &C::GetChannel);
    info.changeDecodeType.bind(this, &C::ChangeDecodeType);
    info.verticalSync.bind(this, &CPlayer::SetVerticalSyncEnable);
    info.pictureQuality.bind(this, &CPlayer::SetPicQuality);
    if (!playerMgr_.RegisterPlayerQueries.empty()) {
        playerMgr_.RegisterPlayerQueries(playerId_, &info);
    }

    states_[CPlaybackStatus::Closed] = std::make_unique<CPlaybackClosedStatus>(context_);
    states_[CPlaybackStatus::Playing] = std::make_unique<CPlaybackPlayStatus>(context_);
    states_[CPlaybackStatus::Paused] = std::make_unique<CPlaybackPauseStatus>(context_);
    states_[CPlaybackStatus::Speed] = std::make_unique<CPlaybackSpeedStatus>(context_);
    states_[CPlaybackStatus::FrameByFrame] = std::make_unique<CPlaybackFrameByFrameStatus>(context_);
    for (auto& state : states_) {
        state->SetDelegates(CPlaybackStatus::PortGetter(this, &CPlayer::GetPort),
                            CPlaybackStatus::WindowGetter(this, &CPlayer::GetWindowHandle),
                            CPlaybackStatus::SpeedNotice(this, &C::NoticeSpeed),
                            CPlaybackStatus::SwitchState(this, &C::SwitchState));
    }
    current_ = states_[CPlaybackStatus::Closed].get();
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(context_, "");
}

CRemoteRecordPlayer::~CRemoteRecordPlayer() {
    session_->fetch_add(1);
    // A start still on its way answers nobody; the device client stops its stream.
    if (starting_) {
        starting_.reset();
        ClosePort();
    }
    if (opened_.load()) {
        Close();
    }
    customer_.reset();
}

// --- port ---

bool CRemoteRecordPlayer::OpenPort() {
    int port = 0;
    Reel::GetFreePort(context_, &port);
    if (port == 0) {
        return false;
    }
    Reel::SetDecodeThreadNum(context_, port, kDecodeThreads);
    Reel::SetEngine(context_, port, decodeType_, renderType_);
    void* user = static_cast<CPlayer*>(this);
    const bool prepared = Reel::RigisterDrawFun(context_, port, &CPlayer::OnDrawCallback, user) != 0 &&
                          Reel::OpenStream(context_, port, nullptr, 0, kSourceBufferBytes) != 0 &&
                          Reel::SetStreamOpenMode(context_, port, ReelcastApi::kStreamModeFile) != 0 &&
                          Reel::Play(context_, port, PlayWindow(window_)) != 0;
    if (!prepared) {
        Reel::ReleasePort(context_, port);
        return false;
    }
    port_.store(port);
    Reel::EnableLargePicAdjustment(context_, port, 1);
    // Each callback is optional: a library without it still plays.
    Reel::SetIVSCallBack(context_, port, &CPlayer::OnIvsCallback, user);
    Reel::SetEncTypeChangeCallBackEx(context_, port, &CRemoteRecordPlayer::OnEncodeChange, user);
    Reel::SetDecInfoCallBack(context_, port, &CPlayer::OnDecodeInfo, user);
    return true;
}

void CRemoteRecordPlayer::ClosePort() {
    const int port = port_.exchange(0);
    if (port == 0) {
        return;
    }
    Reel::Stop(context_, port);
    Reel::CloseStream(context_, port);
    Reel::ResetSourceBuffer(context_, port);
    soundShare_.Stop();
    Reel::ReleasePort(context_, port);
}

// --- device stream ---

bool CRemoteRecordPlayer::StartDeviceStream(unsigned int deviceId, const Json::Value& record,
                                            const char* locateTime) {
    // A record of the device's record search names no file: the device finds it again by its query
    // and index. A record with a file path is played from that file.
    const bool byFile = record.isObject() && record.isMember("FilePath");
    const auto& open = byFile ? streams_.PlayBackByRecordFile : streams_.PlayBackByFileInfo;
    if (open.empty()) {
        return false;
    }
    const std::string text = Foundation::WriteFastJson(record);
    int error = 0;
    const int handle = open(static_cast<int>(deviceId), text.c_str(), locateTime == nullptr ? "" : locateTime,
                            &dataHandler_, &positionHandler_, &error);
    // The device client answers a negative handle for a refused stream.
    if (handle <= 0) {
        return false;
    }
    streamHandle_.store(handle);
    return true;
}

// --- open and close ---

bool CRemoteRecordPlayer::Open(unsigned int deviceId, const Json::Value& record, const char* locateTime) {
    if (opened_.load() || starting_) {
        Close();
    }
    session_->fetch_add(1);
    // No device stream runs now: positions of the last record must not end this one.
    positions_.Clear();
    if (!OpenPort()) {
        return false;
    }
    if (!StartDeviceStream(deviceId, record, locateTime)) {
        Close();
        return false;
    }
    FinishOpen(deviceId, record);
    return true;
}

void CRemoteRecordPlayer::OpenLater(unsigned int deviceId, const Json::Value& record, const char* locateTime,
                                    Opened opened) {
    // A device client without the later start (a test's) opens as before.
    if (streams_.PlayBackLater.empty()) {
        opened(Open(deviceId, record, locateTime));
        return;
    }
    if (opened_.load() || starting_) {
        Close();
    }
    session_->fetch_add(1);
    positions_.Clear();
    if (!OpenPort()) {
        opened(false);
        return;
    }
    auto finish = [this, deviceId, record, opened](int handle, const char*) {
        OnDeviceStreamStarted(handle, deviceId, record, opened);
    };
    starting_ = std::make_unique<PendingStart>(finish);
    startingDevice_ = deviceId;
    // As StartDeviceStream: a record with a file path is played from that file.
    using Request = Partsdeck::IRemoteFileStreamMgrSet::PlaybackRequest;
    const bool byFile = record.isObject() && record.isMember("FilePath");
    const std::string text = Foundation::WriteFastJson(record);
    const Request request{byFile ? Request::ByRecordFile : Request::ByFileInfo,
                          static_cast<int>(deviceId),
                          0,
                          text.c_str(),
                          locateTime == nullptr ? "" : locateTime,
                          nullptr,
                          nullptr,
                          &dataHandler_,
                          &positionHandler_};
    if (!streams_.PlayBackLater(&request, starting_->Answer())) {
        starting_->Cancel(0);
    }
}

void CRemoteRecordPlayer::OnDeviceStreamStarted(int handle, unsigned int deviceId, const Json::Value& record,
                                                const Opened& opened) {
    // A close took the pending start already: it answers false and leaves the port closed.
    const bool closed = !starting_;
    auto done = std::move(starting_);
    startingDevice_ = 0;
    if (closed) {
        opened(false);
        return;
    }
    if (handle <= 0) {
        Close();
        opened(false);
        return;
    }
    streamHandle_.store(handle);
    FinishOpen(deviceId, record);
    opened(true);
}

void CRemoteRecordPlayer::FinishOpen(unsigned int deviceId, const Json::Value& record) {
    deviceId_ = deviceId;
    const Json::Value& channel = record["Channel"];
    channel_ = channel.isUInt() && !channel.isInt() ? static_cast<int>(channel.asUInt()) : channel.asInt();
    current_ = states_[CPlaybackStatus::Playing].get();
    if (!playerMgr_.SetActivePlayer.empty()) {
        playerMgr_.SetActivePlayer(windowId_, playerId_);
    }
    if (analysis_ && !analysis_->DetachIvsAnalysis.empty()) {
        analysis_->DetachIvsAnalysis(playerId_);
    }
    if (analysis_ && !analysis_->FeedIvsFrame.empty()) {
        analysis_->FeedIvsFrame(windowId_, window_, playerId_);
    }
    Foundation::ConnectHostSignal(context_, "ViewDrawSignal", ViewDrawHandler(this, &CPlayer::OnViewDraw));
    opened_.store(true);
    record_ = record;
    playState_.store(Waiting);
    ReportStatus(Set::PlayerOpened, playingSubState_);
}

bool CRemoteRecordPlayer::Close() {
    if (starting_) {
        // The start answers false now; its stream, when it comes, is stopped by the device client.
        std::unique_ptr<PendingStart> pending = std::move(starting_);
        startingDevice_ = 0;
        pending->Cancel(0);
    }
    const bool wasOpen = opened_.exchange(false);
    if (wasOpen) {
        Foundation::DisconnectHostSignal(context_, "ViewDrawSignal",
                                         ViewDrawHandler(this, &CPlayer::OnViewDraw));
    }
    session_->fetch_add(1);
    ReportStatus(4, 0);
    if (const int handle = streamHandle_.load(); handle != 0) {
        NoticeSpeed(1);
        // The device's thread has returned from its last block once this answers.
        if (!streams_.StopPlayBack.empty()) {
            streams_.StopPlayBack(handle);
        }
    }
    streamHandle_.store(0);
    ClosePort();
    ResetAfterClose();
    return true;
}

void CRemoteRecordPlayer::ResetAfterClose() {
    deviceId_ = 0;
    playState_.store(Closed);
    playingSubState_ = kPlayingSubStateClosed;
    if (!playerMgr_.RemoveActivePlayer.empty()) {
        playerMgr_.RemoveActivePlayer(windowId_);
    }
    if (display_ && !display_->SetWindowPictureVisible.empty()) {
        display_->SetWindowPictureVisible(windowId_, true);
    }
    endStage_ = 0;
    for (auto& state : states_) {
        state->Reset();
    }
    current_ = states_[CPlaybackStatus::Closed].get();
    deviceSpeedStep_ = 0;
    FireResolutionChange(0, 0);
}

void CRemoteRecordPlayer::ReportStatus(int status, int subState) {
    if (!statusPublisher_.empty()) {
        statusPublisher_(windowId_, playerId_, static_cast<Set::PlayerStatus>(status),
                         static_cast<Set::PlayingSubState>(subState));
    }
}

// --- data and positions from the device ---

// On the device SDK's thread, without a lock: the library may call back into this player from its
// own threads at any time, and a block refused while the port is exchanged is offered again.
bool CRemoteRecordPlayer::OnData(int /*dataType*/, int /*reserved*/, unsigned char* buffer, int length) {
    const int port = port_.load();
    if (playState_.load() == Waiting) {
        int32_t record[6] = {};
        int returned = 0;
        if (Reel::QueryInfo(context_, port, ReelcastApi::kQueryFrameTime, reinterpret_cast<char*>(record),
                            static_cast<int>(sizeof record), &returned) != 0) {
            int expected = Waiting;
            if (playState_.compare_exchange_strong(expected, Flowing)) {
                // The window's picture and the status go from the component thread.
                RunInSession(context_, session_, [this](uint64_t session) { OnFirstData(session); });
            }
        }
    }
    // A refused block is the device side's to hold back and offer again.
    return Reel::InputData(context_, port, reinterpret_cast<const char*>(buffer), length) != 0;
}

void CRemoteRecordPlayer::OnFirstData(uint64_t /*session*/) {
    if (display_ && !display_->SetWindowPictureVisible.empty()) {
        display_->SetWindowPictureVisible(windowId_, false);
    }
    ReportStatus(Set::PlayerPlaying, 0);
}

void CRemoteRecordPlayer::OnPosition(int total, int position, int /*reserved*/) {
    positions_.Put(total, position);
}

bool CRemoteRecordPlayer::HasEnded() {
    if (playState_.load() == Waiting) {
        return false;
    }
    if (endStage_ != 2) {
        int total = 0;
        int position = 0;
        if (!positions_.Take(total, position)) {
            return false;
        }
        if (position != total && position != -1) {
            return false;
        }
        endStage_ = 2;
    }
    const int port = GetPort();
    return Reel::GetBufferValue(context_, port, ReelcastApi::kBufferSourceBytes) +
               Reel::GetBufferValue(context_, port, ReelcastApi::kBufferDecodedFrames) ==
           0;
}

// --- states ---

CPlaybackStatus* CRemoteRecordPlayer::SwitchState(int id) {
    if (id < 0 || id >= CPlaybackStatus::kStatusCount) {
        return nullptr;
    }
    current_ = states_[static_cast<size_t>(id)].get();
    current_->Reset();
    return current_;
}

bool CRemoteRecordPlayer::NoticeSpeed(int step) {
    if (step < 1 || step == deviceSpeedStep_) {
        const char* field =
            customer_ && !customer_->GetProductField.empty() ? customer_->GetProductField() : "";
        if (!IsSpeedProduct(field)) {
            return false;
        }
    }
    deviceSpeedStep_ = step;
    if (streams_.FastPlayBackEx.empty()) {
        return false;
    }
    return streams_.FastPlayBackEx(streamHandle_.load(), step);
}

bool CRemoteRecordPlayer::Control(bool (CPlaybackStatus::*operation)()) {
    if (!opened_.load()) {
        return false;
    }
    return (current_->*operation)();
}

bool CRemoteRecordPlayer::Pause() {
    return Control(&CPlaybackStatus::Pause);
}

bool CRemoteRecordPlayer::Resume() {
    return Control(&CPlaybackStatus::Play);
}

bool CRemoteRecordPlayer::Faster() {
    return Control(&CPlaybackStatus::Fast);
}

bool CRemoteRecordPlayer::Slower() {
    return Control(&CPlaybackStatus::Slow);
}

bool CRemoteRecordPlayer::StepForward() {
    return Control(&CPlaybackStatus::StepForward);
}

bool CRemoteRecordPlayer::SetDisplayFlag(bool flag) {
    displayFlag_ = flag ? 1 : 0;
    return true;
}

uint8_t CRemoteRecordPlayer::GetPlayDirection() {
    return current_->IsBackward() ? 1 : 0;
}

// The group's play speed for the speed level: 1 at normal speed, doubled by each faster level and
// halved by each slower one, as the library's own fast and slow steps change a port's speed.
float CRemoteRecordPlayer::GetGroupSpeed() {
    const int level = current_->GetSpeedLevel();
    return std::ldexp(1.0f, level - CPlaybackStatus::kNormalSpeedLevel);
}

// --- decoding ---

bool CRemoteRecordPlayer::ChangeDecodeType(int type) {
    if (!SetDecodeType(type) || !opened_.load()) {
        return false;
    }
    // The device stream keeps running: while no port is there its blocks are refused, and the device
    // offers them again. A port that cannot be opened again ends the playback: the device would
    // otherwise offer the same block for ever.
    ClosePort();
    if (!OpenPort()) {
        Close();
        return false;
    }
    return true;
}

void CRemoteRecordPlayer::OnEncodeChange(int /*port*/, void* user, int width, int height) {
    if (auto* player = static_cast<CPlayer*>(user)) {
        player->FireResolutionChange(width, height);
    }
}

}  // namespace Avcore
