#pragma once
// Faster or slower than normal: levels 0 to 9, 5 being normal speed. Each step is told to the owner
// as the count of steps taken from normal; one step back to normal returns to playing.
#include "media/recording/CPlaybackStatus.h"

namespace Avcore {

class CPlaybackSpeedStatus : public CPlaybackStatus {
  public:
    static constexpr int kFastestLevel = 9;
    static constexpr int kSlowestLevel = 0;

    using CPlaybackStatus::CPlaybackStatus;

    int GetStatusID() override { return Speed; }
    bool Reset() override;
    int GetSpeedLevel() override { return level_; }
    bool Pause() override;
    bool Play() override;
    bool Fast() override;
    bool Slow() override;
    bool StepForward() override;
    bool StepBackward() override;

  private:
    // Back to normal speed in the playing state; null when the switch fails or play is refused.
    CPlaybackStatus* PlayNormally();

    int level_ = kNormalSpeedLevel;
    int steps_ = 0;
};

}  // namespace Avcore
