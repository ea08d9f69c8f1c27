/*
 * Pauses the play port once and resumes it ahead of other requests. Resume switches the owner to
 * the playing state, which then receives the request itself.
 */
#include "media/recording/CPlaybackPauseStatus.h"

namespace Avcore {

bool CPlaybackPauseStatus::Reset() {
    applied_ = 0;
    return false;
}

bool CPlaybackPauseStatus::Pause() {
    if (applied_ != 0) {
        return true;
    }
    applied_ = 1;
    return SetPause(true);
}

CPlaybackStatus* CPlaybackPauseStatus::Resume() {
    // The pause is lifted with SetPause, not Play, so the port is not started anew and the playing
    // state's applied_ stays 0.
    CPlaybackStatus* playing = SwitchTo(Playing);
    return playing != nullptr && playing->SetPause(false) ? playing : nullptr;
}

bool CPlaybackPauseStatus::Play() {
    return Resume() != nullptr;
}

bool CPlaybackPauseStatus::Fast() {
    CPlaybackStatus* playing = Resume();
    return playing != nullptr && playing->Fast();
}

bool CPlaybackPauseStatus::Slow() {
    CPlaybackStatus* playing = Resume();
    return playing != nullptr && playing->Slow();
}

bool CPlaybackPauseStatus::StepForward() {
    CPlaybackStatus* playing = Resume();
    return playing != nullptr && playing->StepForward();
}

bool CPlaybackPauseStatus::StepBackward() {
    CPlaybackStatus* playing = Resume();
    return playing != nullptr && playing->StepBackward();
}

}  // namespace Avcore
