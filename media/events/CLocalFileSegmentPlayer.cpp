/*
 * Takes one file from open to close on a play library port. OpenFile gets the port, hooks the
 * callbacks and stores the slice; Play starts decoding and blocks until the callbacks have raised
 * their flags; Close gives the port back and clears the state. Those atomic flags are shared by
 * callbacks and operations, which is how a file end reaches QueryPlayInfo. Pause, speed and step
 * requests pass through Control to the state in current_, which can be replaced through
 * SwitchState.
 */
#include "media/events/CLocalFileSegmentPlayer.h"

#include <cstring>

#include "framework/ComponentHelpers.h"
#include "media/recording/CPlaybackClosedStatus.h"
#include "media/recording/CPlaybackFrameByFrameStatus.h"
#include "media/recording/CPlaybackPauseStatus.h"
#include "media/recording/CPlaybackPlayStatus.h"
#include "media/recording/CPlaybackSpeedStatus.h"

namespace Avcore {

namespace {

using ViewDrawHandler = fastdelegate::FastDelegate2<int, HDC, bool>;

constexpr int kStatusFileEnd = 3;
constexpr int kStatusClosed = 4;
constexpr int kQueryRecordBytes = 24;

}  // namespace

CLocalFileSegmentPlayer::CLocalFileSegmentPlayer(const ComponentContext* context, int playerId, int windowId,
                                                 HWND window, HWND overlay)
    : CPlayer(context, playerId, windowId, window, overlay) {
    using C = CLocalFileSegmentPlayer;
    AskAnalysisPublishers(false);
    // Only playback controls: this player has no sound or decode-type control.
    PlayerControlDelegates controls{};
    controls.pause.bind(this, &C::Pause);
    controls.resume.bind(this, &C::Resume);
    controls.stopPlay.bind(this, &C::Close);
    controls.playFaster.bind(this, &C::Faster);
    controls.playSlower.bind(this, &C::Slower);
    controls.oneFrameForward.bind(this, &C::StepForward);
    controls.oneFrameBackward.bind(this, &C::StepBackward);
    RegisterControls(controls);

    PlayerInfoDelegates info{};
    info.pictureSize.bind(this, &CPlayer::GetPictureSize);
    info.streamInfo.bind(this, &C::QueryPlayInfo);
    info.playPort.bind(this, &CPlayer::GetPort);
    info.windowHandle.bind(this, &CPlayer::GetWindowHandle);
    if (!playerMgr_.RegisterPlayerQueries.empty()) {
        playerMgr_.RegisterPlayerQueries(playerId_, &info);
    }
    if (!playerMgr_.SetPlayerCloseHandler.empty()) {
        Set::CloseHandler close(this, &C::Close);
        playerMgr_.SetPlayerCloseHandler(playerId_, &close);
    }

    // Each slot up to kStatusCount must be filled: the loop below and Close use every entry
    // without a null check.
    states_[CPlaybackStatus::Closed] = std::make_unique<CPlaybackClosedStatus>(context_);
    states_[CPlaybackStatus::Playing] = std::make_unique<CPlaybackPlayStatus>(context_);
    states_[CPlaybackStatus::Paused] = std::make_unique<CPlaybackPauseStatus>(context_);
    states_[CPlaybackStatus::Speed] = std::make_unique<CPlaybackSpeedStatus>(context_);
    states_[CPlaybackStatus::FrameByFrame] = std::make_unique<CPlaybackFrameByFrameStatus>(context_);
    for (auto& state : states_) {
        state->SetDelegates(CPlaybackStatus::PortGetter(this, &CPlayer::GetPort),
                            CPlaybackStatus::WindowGetter(this, &CPlayer::GetWindowHandle),
                            CPlaybackStatus::SpeedNotice(), CPlaybackStatus::SwitchState(this, &C::SwitchState));
    }
    current_ = states_[CPlaybackStatus::Closed].get();
}

CLocalFileSegmentPlayer::~CLocalFileSegmentPlayer() {
    Close();
}

// --- open, play, close ---

bool CLocalFileSegmentPlayer::OpenFile(const char* path, uint32_t startOffset, uint32_t endOffset) {
    if (path == nullptr || *path == '\0') {
        return false;
    }
    Close();
    int port = 0;
    if (Reel::GetFreePort(context_, &port) == 0 || port == 0) {
        return false;
    }
    // The callbacks here cast this void pointer back to CPlayer before the derived class, so it
    // must hold the CPlayer address, not plain this.
    void* user = static_cast<CPlayer*>(this);
    using C = CLocalFileSegmentPlayer;
    // The flags and events start afresh before the library may call back.
    ClearFlags();
    firstFrameEvent_.reset();
    indexReadyEvent_.reset();
    // The chain stops at the first failing call, with the file opened last so that the callbacks
    // are already in place. A failure leaves port_ and opened_ untouched.
    const bool opened = Reel::SetFileRefCallBackEx(context_, port, &C::OnFileIndex, user) != 0 &&
                        Reel::SetVisibleDecodeCallBack(context_, port, &C::OnFirstFrameOrMore, user) != 0 &&
                        Reel::SetFileEndCallBack(context_, port, &C::OnFileEnd, user) != 0 &&
                        Reel::SetIVSCallBack(context_, port, &CPlayer::OnIvsCallback, user) != 0 &&
                        Reel::RigisterDrawFun(context_, port, &CPlayer::OnDrawCallback, user) != 0 &&
                        Reel::OpenFile(context_, port, path) == 1;
    if (!opened) {
        Reel::ReleasePort(context_, port);
        return false;
    }
    // Port first, then opened_; Close clears them the other way round, so these steps never leave
    // opened_ true with port_ at 0.
    port_.store(port);
    opened_.store(true);
    if (!playerMgr_.SetActivePlayer.empty()) {
        playerMgr_.SetActivePlayer(windowId_, playerId_);
    }
    // Windows with an overlay view draw through the display's signal, as the other players do.
    Foundation::ConnectHostSignal(context_, "ViewDrawSignal", ViewDrawHandler(this, &CPlayer::OnViewDraw));
    startOffset_ = startOffset;
    endOffset_ = endOffset;
    current_ = states_[CPlaybackStatus::Closed].get();
    return true;
}

// The flag decides the result, not the event: a callback that ran before the wait is seen at once,
// and a timeout gives false. The callbacks raise the flag before setting the event, so a woken
// Play finds it at 1.
bool CLocalFileSegmentPlayer::WaitFor(platform::Event& event, const std::atomic<uint8_t>& flag) {
    if (flag.load() == 0) {
        event.wait(frameWaitMs_);
    }
    return flag.load() != 0;
}

// The conditions run in order and the first failure ends the start. With the default limit a
// missing frame blocks the caller for about 10001 ms, a late frame followed by a missing index for
// up to about 20002 ms.
bool CLocalFileSegmentPlayer::Play() {
    if (!opened_.load()) {
        return false;
    }
    const int port = GetPort();
    if (Reel::Play(context_, port, PlayWindow(window_)) == 0 || !WaitFor(firstFrameEvent_, firstFrameSeen_) ||
        !WaitFor(indexReadyEvent_, indexReady_) || Reel::Pause(context_, port, 0) == 0) {
        Close();
        return false;
    }
    // The window's own picture gives way to the video, as for the other players.
    if (display_ && !display_->SetWindowPictureVisible.empty()) {
        display_->SetWindowPictureVisible(windowId_, false);
    }
    current_ = states_[CPlaybackStatus::Playing].get();
    return true;
}

// Succeeds without reporting a status when nothing is open, so OpenFile, a failed Play and the
// destructor can call it unchecked.
bool CLocalFileSegmentPlayer::Close() {
    if (!opened_.load()) {
        return true;
    }
    const int port = GetPort();
    // Removed before the stop so that closing is not also reported as a file end.
    Reel::SetFileEndCallBack(context_, port, nullptr, nullptr);
    Reel::Stop(context_, port);
    Reel::CloseFile(context_, port);
    Reel::ResetSourceBuffer(context_, port);
    Reel::ReleasePort(context_, port);
    Foundation::DisconnectHostSignal(context_, "ViewDrawSignal", ViewDrawHandler(this, &CPlayer::OnViewDraw));
    opened_.store(false);
    port_.store(0);
    for (auto& state : states_) {
        state->Reset();
    }
    current_ = states_[CPlaybackStatus::Closed].get();
    ClearFlags();
    startOffset_ = 0;
    endOffset_ = 0;
    if (!playerMgr_.RemoveActivePlayer.empty()) {
        playerMgr_.RemoveActivePlayer(windowId_);
    }
    if (display_ && !display_->SetWindowPictureVisible.empty()) {
        display_->SetWindowPictureVisible(windowId_, true);
    }
    if (analysis_ && !analysis_->DetachIvsAnalysis.empty()) {
        analysis_->DetachIvsAnalysis(playerId_);
    }
    // Reported last, so a receiver that asks back finds opened_ false and the closed state
    // current.
    ReportStatus(kStatusClosed);
    return true;
}

void CLocalFileSegmentPlayer::ClearFlags() {
    endReached_.store(0);
    firstFrameSeen_.store(0);
    indexReady_.store(0);
}

// --- position ---

bool CLocalFileSegmentPlayer::SetPlayedTime(uint32_t offset) {
    // Both bounds belong to the slice: for 5000 to 20000, those two offsets pass while 4999 and
    // 20001 are refused.
    if (offset > endOffset_ || offset < startOffset_) {
        return false;
    }
    // After a seek back from the end, a flag left at 1 would keep QueryPlayInfo answering 2.
    endReached_.store(0);
    return Reel::SetPlayedTimeEx(context_, GetPort(), static_cast<int>(offset)) != 0;
}

uint32_t CLocalFileSegmentPlayer::GetPlayedTime() {
    return static_cast<uint32_t>(Reel::GetPlayedTimeEx(context_, GetPort()));
}

// A caller's record must have room for 24 bytes, six int32_t. With null the query fills a local
// buffer and only the result code is of use.
int CLocalFileSegmentPlayer::QueryPlayInfo(int32_t* record) {
    if (!opened_.load()) {
        return 1;
    }
    int32_t local[kQueryRecordBytes / sizeof(int32_t)] = {};
    char* target = record != nullptr ? reinterpret_cast<char*>(record) : reinterpret_cast<char*>(local);
    std::memset(target, 0, kQueryRecordBytes);
    int returned = 0;
    if (Reel::QueryInfo(context_, GetPort(), ReelcastApi::kQueryFrameTime, target, kQueryRecordBytes, &returned) ==
            0 ||
        returned <= 0) {
        return 1;
    }
    // Checked before the time because the file may end short of the slice: with endOffset_ 20000
    // and a file of 18000 ms, the time alone would keep giving 0.
    if (endReached_.load() != 0) {
        return 2;
    }
    return GetPlayedTime() < endOffset_ ? 0 : 2;
}

// --- controls ---

CPlaybackStatus* CLocalFileSegmentPlayer::SwitchState(int id) {
    if (id < 0 || id >= CPlaybackStatus::kStatusCount) {
        return nullptr;
    }
    current_ = states_[static_cast<size_t>(id)].get();
    current_->Reset();
    return current_;
}

// Runs the operation on whichever state is current; a closed player refuses before any state is
// asked.
bool CLocalFileSegmentPlayer::Control(bool (CPlaybackStatus::*operation)()) {
    if (!opened_.load() || current_ == nullptr) {
        return false;
    }
    return (current_->*operation)();
}

bool CLocalFileSegmentPlayer::Pause() {
    return Control(&CPlaybackStatus::Pause);
}

bool CLocalFileSegmentPlayer::Resume() {
    return Control(&CPlaybackStatus::Play);
}

bool CLocalFileSegmentPlayer::Faster() {
    return Control(&CPlaybackStatus::Fast);
}

bool CLocalFileSegmentPlayer::Slower() {
    return Control(&CPlaybackStatus::Slow);
}

// Refused at the bound itself: at 20000 of a slice ending at 20000 no step is tried. StepBackward
// mirrors this at startOffset_.
bool CLocalFileSegmentPlayer::StepForward() {
    if (!opened_.load() || GetPlayedTime() >= endOffset_) {
        return false;
    }
    return Control(&CPlaybackStatus::StepForward);
}

bool CLocalFileSegmentPlayer::StepBackward() {
    if (!opened_.load() || GetPlayedTime() <= startOffset_) {
        return false;
    }
    return Control(&CPlaybackStatus::StepBackward);
}

// --- status and callbacks ---

void CLocalFileSegmentPlayer::ReportStatus(int status) {
    if (!statusPublisher_.empty()) {
        statusPublisher_(windowId_, playerId_, static_cast<Set::PlayerStatus>(status),
                         static_cast<Set::PlayingSubState>(0));
    }
}

// A failed index raises nothing, so Play notices it only when its wait runs out.
void CLocalFileSegmentPlayer::OnFileIndex(int, int success, void* user) {
    auto* player = static_cast<CLocalFileSegmentPlayer*>(static_cast<CPlayer*>(user));
    if (player != nullptr && success != 0) {
        player->indexReady_.store(1);
        player->indexReadyEvent_.set();
    }
}

void CLocalFileSegmentPlayer::OnFirstFrameOrMore(int port, const ReelcastApi::DecodedFrame* frame,
                                                 const ReelcastApi::FrameInfoEx* info, void* user) {
    auto* player = static_cast<CLocalFileSegmentPlayer*>(static_cast<CPlayer*>(user));
    if (player == nullptr) {
        return;
    }
    // The exchange lets only the first frame after OpenFile set the event; every frame still goes
    // on to the base class.
    if (player->firstFrameSeen_.exchange(1) == 0) {
        player->firstFrameEvent_.set();
    }
    CPlayer::OnVisibleDecode(port, frame, info, user);
}

// The flag is raised before the report, so a receiver that queries in response finds the end
// recorded.
void CLocalFileSegmentPlayer::OnFileEnd(int, void* user) {
    auto* player = static_cast<CLocalFileSegmentPlayer*>(static_cast<CPlayer*>(user));
    if (player != nullptr) {
        player->endReached_.store(1);
        player->ReportStatus(kStatusFileEnd);
    }
}

}  // namespace Avcore
