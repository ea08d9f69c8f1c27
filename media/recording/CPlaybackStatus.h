#pragma once
// One state of a playback window (closed, playing, paused, at another speed, stepping frames). The
// current state decides how a pause, resume, speed or step request is carried out on the owner's
// play port; a state moves the owner to another state only through the owner's switch delegate.
#include "framework/ComponentContext.h"
#include "framework/FastDelegate.h"
#include "interfaces/types/WinTypes.h"

namespace Avcore {

class CPlaybackStatus {
  public:
    enum StatusId : int { Closed = 0, Playing = 1, Paused = 2, Speed = 3, FrameByFrame = 4 };
    static constexpr int kStatusCount = 5;
    static constexpr int kNormalSpeedLevel = 5;

    using PortGetter = fastdelegate::FastDelegate0<int>;
    using WindowGetter = fastdelegate::FastDelegate0<HWND>;
    using SpeedNotice = fastdelegate::FastDelegate1<int, bool>;
    using SwitchState = fastdelegate::FastDelegate1<int, CPlaybackStatus*>;

    explicit CPlaybackStatus(const ComponentContext* context) : context_(context) {}
    CPlaybackStatus(const CPlaybackStatus&) = delete;
    CPlaybackStatus& operator=(const CPlaybackStatus&) = delete;
    virtual ~CPlaybackStatus() = default;

    void SetDelegates(const PortGetter& port, const WindowGetter& window, const SpeedNotice& speed,
                      const SwitchState& switchState);

    virtual int GetStatusID() = 0;
    // Run whenever the state becomes current, and on every state when the owner closes.
    virtual bool Reset() = 0;
    virtual int GetSpeedLevel() { return kNormalSpeedLevel; }
    // True while frames are stepped backwards.
    virtual bool IsBackward() { return false; }
    virtual bool Pause() { return SetPause(true); }
    // The play library's pause or resume, whatever the state.
    bool SetPause(bool pause);
    virtual bool Play();
    virtual bool Fast();
    virtual bool Slow();
    virtual bool StepForward();
    virtual bool StepBackward();

  protected:
    int Port();
    HWND Window();
    bool NoticeSpeed(int step);
    // The state with that id made current and reset, or null when the owner has none.
    CPlaybackStatus* SwitchTo(int id);

    const ComponentContext* context_;
    PortGetter getPort_;
    WindowGetter getWindow_;
    SpeedNotice speedNotice_;
    SwitchState switchState_;
    int applied_ = 0;
};

}  // namespace Avcore
