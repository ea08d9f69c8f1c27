/*
 * Steps single frames on the play port and remembers the direction of the last step. Other
 * requests go through PlayForward, which turns a backward direction round, switches the owner to
 * the playing state and starts it; the request is then handed to that state.
 */
#include "media/recording/CPlaybackFrameByFrameStatus.h"

#include "media/players/PlayLibrary.h"

namespace Avcore {

bool CPlaybackFrameByFrameStatus::Reset() {
    // A closed owner has no port to turn the adjustment off on.
    if (const int port = Port(); port != 0) {
        Reel::EnableLargePicAdjustment(context_, port, 0);
    }
    applied_ = 0;
    backward_ = 0;
    return false;
}

CPlaybackStatus* CPlaybackFrameByFrameStatus::PlayForward() {
    // Only a backward step needs undoing. The flag stays set here and is cleared by the next Reset
    // or forward step.
    if (backward_ == 1) {
        Reel::SetPlayDirection(context_, Port(), 0);
    }
    CPlaybackStatus* playing = SwitchTo(Playing);
    return playing != nullptr && playing->Play() ? playing : nullptr;
}

bool CPlaybackFrameByFrameStatus::Pause() {
    CPlaybackStatus* playing = PlayForward();
    return playing != nullptr && playing->Pause();
}

bool CPlaybackFrameByFrameStatus::Play() {
    return PlayForward() != nullptr;
}

bool CPlaybackFrameByFrameStatus::Fast() {
    CPlaybackStatus* playing = PlayForward();
    return playing != nullptr && playing->Fast();
}

bool CPlaybackFrameByFrameStatus::Slow() {
    CPlaybackStatus* playing = PlayForward();
    return playing != nullptr && playing->Slow();
}

bool CPlaybackFrameByFrameStatus::StepForward() {
    backward_ = 0;
    return Reel::OneByOne(context_, Port()) != 0;
}

bool CPlaybackFrameByFrameStatus::StepBackward() {
    backward_ = 1;
    return Reel::OneByOneBack(context_, Port()) != 0;
}

}  // namespace Avcore
