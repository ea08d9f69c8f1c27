#pragma once
// Playing at normal speed: a second play does nothing; pause, speed and steps move to their state.
#include "media/recording/CPlaybackStatus.h"

namespace Avcore {

class CPlaybackPlayStatus : public CPlaybackStatus {
  public:
    using CPlaybackStatus::CPlaybackStatus;

    int GetStatusID() override { return Playing; }
    bool Reset() override;
    bool Pause() override;
    bool Play() override;
    bool Fast() override;
    bool Slow() override;
    bool StepForward() override;
    bool StepBackward() override;
};

}  // namespace Avcore
