#pragma once
// Stepping single frames, forward or backward. Any other request turns the direction forward
// again, plays normally and is then carried out.
#include <cstdint>

#include "media/recording/CPlaybackStatus.h"

namespace Avcore {

class CPlaybackFrameByFrameStatus : public CPlaybackStatus {
  public:
    using CPlaybackStatus::CPlaybackStatus;

    int GetStatusID() override { return FrameByFrame; }
    bool Reset() override;
    bool IsBackward() override { return backward_ != 0; }
    bool Pause() override;
    bool Play() override;
    bool Fast() override;
    bool Slow() override;
    bool StepForward() override;
    bool StepBackward() override;

  private:
    // Forward again and playing; null when the switch fails or play is refused.
    CPlaybackStatus* PlayForward();

    uint8_t backward_ = 0;
};

}  // namespace Avcore
