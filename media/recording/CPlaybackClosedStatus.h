/*
 * Answers each playback request with false, without a call to the play port or a switch of state,
 * so only a switch made from outside leads out of it.
 */
#pragma once
// No playback: every request is refused.
#include "media/recording/CPlaybackStatus.h"

namespace Avcore {

class CPlaybackClosedStatus : public CPlaybackStatus {
  public:
    using CPlaybackStatus::CPlaybackStatus;

    int GetStatusID() override { return Closed; }
    bool Reset() override;
    bool Pause() override { return false; }
    bool Play() override { return false; }
    bool Fast() override { return false; }
    bool Slow() override { return false; }
    bool StepForward() override { return false; }
    bool StepBackward() override { return false; }
};

}  // namespace Avcore
