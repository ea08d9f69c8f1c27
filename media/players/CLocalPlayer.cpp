/*
 * Drives one file port of the play library through a small state machine. Open claims a port,
 * attaches the callbacks and publishes the port only when the file plays; the other operations
 * reach it through GetPort and move state_ when the library accepts them. Close and the destructor
 * share ReleaseQuietly, but only Close tells the owner. The session counter ties a file end, which
 * arrives on the library's thread, to the file it belongs to.
 */
#include "media/players/CLocalPlayer.h"

#include <json/json.h>

#include "framework/ComponentHelpers.h"

namespace Avcore {

CLocalPlayer::CLocalPlayer(const ComponentContext* context, int playerId, int windowId, HWND window)
    : CPlayer(context, playerId, windowId, window, nullptr) {
    AskAnalysisPublishers(false);
    PlayerInfoDelegates info{};
    info.pictureSize.bind(this, &CPlayer::GetPictureSize);
    info.streamInfo.bind(this, &CPlayer::QueryStreamInfo);
    info.playPort.bind(this, &CPlayer::GetPort);
    info.windowHandle.bind(this, &CPlayer::GetWindowHandle);
    if (!playerMgr_.RegisterPlayerQueries.empty()) {
        playerMgr_.RegisterPlayerQueries(playerId_, &info);
    }
}

CLocalPlayer::~CLocalPlayer() {
    ReleaseQuietly();
}

bool CLocalPlayer::Open(const char* path) {
    if (path == nullptr || *path == '\0') {
        return false;
    }
    opened_.store(false);
    session_->fetch_add(1);  // before the file-end callback can come
    int port = 0;
    if (Reel::GetFreePort(context_, &port) == 0 || port == 0) {
        Reel::GetLastErrorEx(context_);
        return false;
    }
    if (Reel::OpenFile(context_, port, path) == 0) {
        Reel::ReleasePort(context_, port);
        return false;
    }
    FireSpeedChange();
    Reel::SetEngine(context_, port, decodeType_, renderType_);
    // A void pointer must be cast back to the type it was made from: the CPlayer callbacks get a
    // CPlayer pointer, while OnFileEnd, which casts to CLocalPlayer, gets this.
    void* user = static_cast<CPlayer*>(this);
    const bool playing = Reel::RigisterDrawFun(context_, port, &CPlayer::OnDrawCallback, user) != 0 &&
                         Reel::Play(context_, port, PlayWindow(window_)) != 0 &&
                         Reel::SetFileEndCallBack(context_, port, &CLocalPlayer::OnFileEnd, this) != 0;
    if (!playing) {
        Reel::ReleasePort(context_, port);
        return false;
    }
    // Published only once the file plays; a failure above gives back the local port and leaves
    // port_ untouched.
    port_.store(port);
    opened_.store(true);
    speed_ = 1.0f;
    state_ = Playing;
    if (!playerMgr_.SetActivePlayer.empty()) {
        playerMgr_.SetActivePlayer(windowId_, playerId_);
    }
    Reel::SetIVSCallBack(context_, port, &CPlayer::OnIvsCallback, user);
    return true;
}

void CLocalPlayer::ReleaseQuietly() {
    session_->fetch_add(1);
    // The exchange makes a second release harmless: after Close, the destructor finds 0 and
    // returns.
    const int port = port_.exchange(0);
    if (port == 0) {
        return;
    }
    // Clearing a callback waits for a call of it in progress, so none reaches a player that is gone.
    Reel::SetFileEndCallBack(context_, port, nullptr, nullptr);
    Reel::Stop(context_, port);
    Reel::CloseFile(context_, port);
    Reel::ReleasePort(context_, port);
    opened_.store(false);
}

bool CLocalPlayer::Close() {
    if (state_ == Closed) {
        return true;
    }
    ReleaseQuietly();
    // Set before the delegate runs, so a Close called from inside it returns at once and the owner
    // is told once.
    state_ = Closed;
    if (closed_) {
        closed_(windowId_);
    }
    return true;
}

bool CLocalPlayer::Pause() {
    if (state_ == Paused) {
        return true;
    }
    if (Reel::Pause(context_, GetPort(), 1) == 0) {
        return false;
    }
    state_ = Paused;
    return true;
}

bool CLocalPlayer::Resume() {
    if (state_ == Playing) {
        return true;
    }
    // Only a paused file is unpaused; from the speeded or stepping state Play is issued again.
    const bool resumed = state_ == Paused ? Reel::Pause(context_, GetPort(), 0) != 0
                                          : Reel::Play(context_, GetPort(), PlayWindow(window_)) != 0;
    if (resumed) {
        state_ = Playing;
    }
    return resumed;
}

bool CLocalPlayer::SetSpeed(float speed) {
    // A paused or stepping file has to run again before its speed is set. The state ends as
    // Speeded even for a speed of 1.
    Resume();
    if (Reel::SetPlaySpeed(context_, GetPort(), speed) == 0) {
        return false;
    }
    speed_ = speed;
    state_ = Speeded;
    FireSpeedChange();
    return true;
}

bool CLocalPlayer::Fast() {
    // The test comes before the doubling: 32 still goes to 64, but 64 is above 32 and answers
    // false. Slow mirrors this, with 1/64 as its last step.
    return speed_ <= kHighestSpeed / 2 && SetSpeed(speed_ * 2);
}

bool CLocalPlayer::Slow() {
    return speed_ >= kLowestSpeed * 2 && SetSpeed(speed_ * 0.5f);
}

bool CLocalPlayer::SingleFrame() {
    // Stepping starts from normal speed, so Fast or Slow afterwards count from 1; this also sends
    // the speed event.
    SetSpeed(1.0f);
    if (Reel::OneByOne(context_, GetPort()) == 0) {
        return false;
    }
    state_ = Stepping;
    return true;
}

bool CLocalPlayer::SetPlayTime(int offset, int total) {
    if (total <= 0) {
        return false;
    }
    // Held over both calls, so that two seeks cannot mix their buffer reset and their position.
    lock_.wait();
    Reel::ResetSourceBuffer(context_, GetPort());
    // The position is a fraction of the file: offset 30 of total 120 gives 0.25. Without the casts
    // the integer division would give 0.
    Reel::SetPlayPos(context_, GetPort(), static_cast<float>(offset) / static_cast<float>(total));
    lock_.release();
    return true;
}

int CLocalPlayer::GetFileTime() {
    return Reel::GetFileTime(context_, GetPort());
}

int CLocalPlayer::GetPlayedTime() {
    // In milliseconds, unlike the file time: the manager turns 4500 into 5 before it compares the
    // two.
    return Reel::GetPlayedTimeEx(context_, GetPort());
}

void CLocalPlayer::FireSpeedChange() {
    Json::Value params;
    params["player"] = playerId_;
    params["speed"] = static_cast<double>(speed_);
    // Page event "LocalPlaySpeedChange" {player, speed}: the speed of a file playing on this computer changed.
    Foundation::FirePageEvent(context_, "LocalPlaySpeedChange", params);
}

// On the play library's thread: the report, which reads the owner's window and display, runs on
// the component thread, and only while this file is still the one open.
void CLocalPlayer::OnFileEnd(int /*port*/, void* user) {
    auto* player = static_cast<CLocalPlayer*>(user);
    if (player == nullptr) {
        return;
    }
    RunInSession(player->context_, player->session_, [player](uint64_t) {
        if (!player->stateReport_) {
            return;
        }
        const int total = player->GetFileTime();
        // The total stands for both times, so the page sees the file complete; the manager's timed
        // report stops short of the total.
        player->stateReport_(player->windowId_, total, total, 1);
    });
}

}  // namespace Avcore
