/*
 * Holds what the playback states share: the owner's delegates and the default library call for
 * each request. Port and window are asked of the owner at each use, not stored, so a state follows
 * the owner when they change. An unbound delegate yields port 0, a null window, false or a null
 * state.
 */
#include "media/recording/CPlaybackStatus.h"

#include "media/players/PlayLibrary.h"

namespace Avcore {

void CPlaybackStatus::SetDelegates(const PortGetter& port, const WindowGetter& window,
                                   const SpeedNotice& speed, const SwitchState& switchState) {
    getPort_ = port;
    getWindow_ = window;
    speedNotice_ = speed;
    switchState_ = switchState;
}

int CPlaybackStatus::Port() {
    return getPort_.empty() ? 0 : getPort_();
}

HWND CPlaybackStatus::Window() {
    return getWindow_.empty() ? nullptr : getWindow_();
}

bool CPlaybackStatus::NoticeSpeed(int step) {
    return !speedNotice_.empty() && speedNotice_(step);
}

CPlaybackStatus* CPlaybackStatus::SwitchTo(int id) {
    return switchState_.empty() ? nullptr : switchState_(id);
}

bool CPlaybackStatus::SetPause(bool pause) {
    // Resuming turns the large picture adjustment on, as Play does, because the frame-stepping
    // state's Reset may have turned it off on this port.
    if (!pause) {
        Reel::EnableLargePicAdjustment(context_, Port(), 1);
    }
    return Reel::Pause(context_, Port(), pause ? 1 : 0) != 0;
}

bool CPlaybackStatus::Play() {
    Reel::EnableLargePicAdjustment(context_, Port(), 1);
    return Reel::Play(context_, Port(), PlayWindow(Window())) != 0;
}

bool CPlaybackStatus::Fast() {
    return Reel::Fast(context_, Port()) != 0;
}

bool CPlaybackStatus::Slow() {
    return Reel::Slow(context_, Port()) != 0;
}

bool CPlaybackStatus::StepForward() {
    return Reel::OneByOne(context_, Port()) != 0;
}

bool CPlaybackStatus::StepBackward() {
    return Reel::OneByOneBack(context_, Port()) != 0;
}

}  // namespace Avcore
