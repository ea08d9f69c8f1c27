#pragma once
// Paused: a second pause does nothing; every other request resumes first, then is carried out.
#include "media/recording/CPlaybackStatus.h"

namespace Avcore {

class CPlaybackPauseStatus : public CPlaybackStatus {
  public:
    using CPlaybackStatus::CPlaybackStatus;

    int GetStatusID() override { return Paused; }
    bool Reset() override;
    bool Pause() override;
    bool Play() override;
    bool Fast() override;
    bool Slow() override;
    bool StepForward() override;
    bool StepBackward() override;

  private:
    // The playing state, resumed; null when the switch or the resume failed.
    CPlaybackStatus* Resume();
};

}  // namespace Avcore
