/*
 * Starts normal playback and passes other requests to the state that carries them out. Each of
 * those first switches, which resets the target state, then repeats the request on it; a null from
 * the switch makes the request fail.
 */
#include "media/recording/CPlaybackPlayStatus.h"

namespace Avcore {

bool CPlaybackPlayStatus::Reset() {
    // Normal speed again: the owner tells the device.
    NoticeSpeed(0);
    applied_ = 0;
    return false;
}

bool CPlaybackPlayStatus::Pause() {
    CPlaybackStatus* next = SwitchTo(Paused);
    return next != nullptr && next->Pause();
}

bool CPlaybackPlayStatus::Play() {
    if (applied_ != 0) {
        return true;
    }
    applied_ = 1;
    return CPlaybackStatus::Play();
}

bool CPlaybackPlayStatus::Fast() {
    // The reset speed state stands at level 5, so this first Fast takes it to level 6.
    CPlaybackStatus* next = SwitchTo(Speed);
    return next != nullptr && next->Fast();
}

bool CPlaybackPlayStatus::Slow() {
    CPlaybackStatus* next = SwitchTo(Speed);
    return next != nullptr && next->Slow();
}

bool CPlaybackPlayStatus::StepForward() {
    CPlaybackStatus* next = SwitchTo(FrameByFrame);
    return next != nullptr && next->StepForward();
}

bool CPlaybackPlayStatus::StepBackward() {
    CPlaybackStatus* next = SwitchTo(FrameByFrame);
    return next != nullptr && next->StepBackward();
}

}  // namespace Avcore
