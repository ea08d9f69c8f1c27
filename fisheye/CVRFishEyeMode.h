#pragma once
// Fisheye::CVRFishEyeMode: the stereo projections the play library renders (a panorama, a half
// sphere, a cylinder, a little planet), turned by dragging, brought nearer or farther by the wheel,
// seen from inside ('I') or outside ('O'), and turning on their own between 'S' and 'E'. One class
// for the four names; events, keys and the timer run on the component thread.
#include <cstdint>
#include <string>

#include "fisheye/CFisheyeMode.h"
#include "interfaces/ITimerSet.h"

namespace Fisheye {

class CVRFishEyeMode : public CFisheyeMode {
  public:
    CVRFishEyeMode(CFisheye* owner, const int* nodeIndex, const char* name, int code, int startView);
    ~CVRFishEyeMode() override;

    int OnLButtonDown(WinEventArgs* event, int) override;
    int OnLButtonUp(WinEventArgs* event, int) override;
    int OnMouseWheel(WinEventArgs* event, int) override;
    int OnKind11(WinEventArgs* event, int) override;
    int OnMouseMove(WinEventArgs* event, int) override;
    bool Start() override;
    const char* GetName() const override { return name_.c_str(); }
    int GetModeCode() const override { return code_; }
    void SetInstallMode(int mode) override;
    bool OnKey(int key);

    float EyeMin() const { return eyeMin_; }
    bool TimerRunning() const { return timerRunning_; }
    // What all VR windows share: reset when the component loads.
    static void ResetShared();

  private:
    void SetRootViewFlag(bool flag);
    void OnKeySignal(int key) { OnKey(key); }
    int AutoTurn(uint64_t id);
    float OutsideEyeMin() const;
    float InsideEyeMin() const;
    double Get(int kind) const;
    static double Seconds();

    Foundation::CSharedPtr<Partsdeck::ITimerSet> timers_;
    Partsdeck::ITimerSet::Handler turnHandler_;
    int code_;
    int startView_;
    float lastX_ = 0, lastY_ = 0;
    float wheelTime_ = 0, wheelNow_ = 0;
    bool pressed_ = false;
    bool stopped_ = false;
    uint64_t timerId_ = 0;
    float pressX2_ = 0, pressY2_ = 0, releaseX_ = 0, releaseY_ = 0;
    bool timerRunning_ = false;
    float moveTime_ = 0;
    float pitchMax_ = 10.0f, pitchMin_ = 0.0f;
    float prevEye_ = 0, eye_ = 0;
    double turnPitch_ = 0, turnYaw_ = 0;
    int installMode_ = 1;
    std::string name_;
    float speed_ = 0;
    float eyeMax_ = 4294967296.0f, eyeMin_ = 40.0f;
    bool keyConnected_ = false;
};

}  // namespace Fisheye
