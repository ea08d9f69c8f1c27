/*
 * Changes the playback speed one level at a time. steps_ stays equal to level_ - 5, so it runs
 * from -5 to 4, and a step that would land on 5 hands over to the playing state instead.
 */
#include "media/recording/CPlaybackSpeedStatus.h"

#include "media/players/PlayLibrary.h"

namespace Avcore {

bool CPlaybackSpeedStatus::Reset() {
    applied_ = 0;
    steps_ = 0;
    level_ = kNormalSpeedLevel;
    return true;
}

CPlaybackStatus* CPlaybackSpeedStatus::PlayNormally() {
    // No notice is sent from here: the playing state's Reset tells the owner of step 0.
    steps_ = 0;
    level_ = kNormalSpeedLevel;
    CPlaybackStatus* playing = SwitchTo(Playing);
    return playing != nullptr && playing->Play() ? playing : nullptr;
}

bool CPlaybackSpeedStatus::Pause() {
    CPlaybackStatus* playing = PlayNormally();
    return playing != nullptr && playing->Pause();
}

bool CPlaybackSpeedStatus::Play() {
    return PlayNormally() != nullptr;
}

bool CPlaybackSpeedStatus::Fast() {
    if (level_ + 1 > kFastestLevel) {
        return false;
    }
    if (level_ == kNormalSpeedLevel - 1) {
        PlayNormally();
        return true;
    }
    // From level 6 and step 1 this gives 7 and 2, and the owner hears 2 before the library speeds
    // up.
    ++steps_;
    ++level_;
    NoticeSpeed(steps_);
    Reel::Fast(context_, Port());
    return true;
}

bool CPlaybackSpeedStatus::Slow() {
    if (level_ - 1 < kSlowestLevel) {
        return false;
    }
    // One slower than level 6 is normal speed, so playing takes over.
    if (level_ == kNormalSpeedLevel + 1) {
        PlayNormally();
        return true;
    }
    --steps_;
    --level_;
    NoticeSpeed(steps_);
    Reel::Slow(context_, Port());
    return true;
}

bool CPlaybackSpeedStatus::StepForward() {
    CPlaybackStatus* playing = PlayNormally();
    return playing != nullptr && playing->StepForward();
}

bool CPlaybackSpeedStatus::StepBackward() {
    CPlaybackStatus* playing = PlayNormally();
    return playing != nullptr && playing->StepBackward();
}

}  // namespace Avcore
