/*
 * Turns mouse, wheel, key and timer events into rotation and eye distance calls on the play
 * library. The library holds the actual pitch, yaw and distance, which each handler reads, changes
 * and writes back; the mode keeps its own running totals beside them, and the limits apply to
 * those totals. SetInstallMode chooses the limits by projection and install mode, and 'I' or 'O'
 * replaces the nearest distance and starts the totals again. The pitch total and the wheel speed
 * are shared between the windows, while the eye total belongs to one mode. The destructor undoes
 * the key connection, the root view flag and the timer.
 */
#include "fisheye/CVRFishEyeMode.h"

#include <cmath>

#include "fisheye/CFisheyeModeFactory.h"
#include "framework/ComponentHelpers.h"
#include "platform/Clocks.h"

namespace Fisheye {

namespace {

// Shared by every VR window of the component (component thread only).
struct SharedTurn {
    bool firstMove = true;
    // Pitch added by dragging since the last reset, not the library's absolute pitch.
    float pitchAcc = 0;
    float pitchAccPrev = 0;
    float wheelFactor = 0.8f;
};
SharedTurn g_shared;

using KeyDelegate = fastdelegate::FastDelegate1<int>;

// The least eye distance by install mode (1-3) and projection (26, 27, 28).
constexpr float kOutside[3][3] = {{-2.4f, -3.2f, -6.0f}, {-2.4f, -3.2f, -6.0f}, {-2.4f, -3.2f, -6.0f}};
constexpr float kInside[3][3] = {{-0.9f, -1.5f, -1.5f}, {-1.5f, -1.5f, -1.5f}, {-1.5f, -1.5f, -1.5f}};

// An unknown install mode uses the first row, and an unknown code the last column, so the table
// lookups stay in range.
int Row(int installMode) {
    return installMode >= 1 && installMode <= 3 ? installMode - 1 : 0;
}
int Column(int code) {
    return code >= 26 && code <= 28 ? code - 26 : 2;
}

}  // namespace

void CVRFishEyeMode::ResetShared() {
    g_shared = SharedTurn{};
}

CVRFishEyeMode::CVRFishEyeMode(CFisheye* owner, const int* nodeIndex, const char* name, int code, int startView)
    : CFisheyeMode(owner, nodeIndex), code_(code), startView_(startView), name_(name) {
    timers_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITimerSet>(&context_, "");
    turnHandler_ = Partsdeck::ITimerSet::Handler(this, &CVRFishEyeMode::AutoTurn);
    try {
        keyConnected_ = Foundation::ConnectHostSignal(&context_, "KeyHookSignal",
                                                      KeyDelegate(this, &CVRFishEyeMode::OnKeySignal));
    } catch (...) {
        keyConnected_ = false;  // a host whose key signal is of another kind: keys do not reach the mode
    }
    g_shared.pitchAcc = g_shared.pitchAccPrev = 0;
}

CVRFishEyeMode::~CVRFishEyeMode() {
    if (keyConnected_) {
        try {
            // The delegate is built from the same object and method as in the constructor, so that
            // it matches the connected one. An exception must not leave a destructor, as that
            // would end the program.
            Foundation::DisconnectHostSignal(&context_, "KeyHookSignal", KeyDelegate(this, &CVRFishEyeMode::OnKeySignal));
        } catch (...) {
        }
    }
    SetRootViewFlag(false);
    // The timer's handler points into this object, so the timer has to stop before the object
    // goes.
    if (timers_ && !timers_->KillTimer.empty() && timerId_ != 0) {
        timers_->KillTimer(timerId_);
    }
    timerId_ = 0;
    timerRunning_ = false;
    stopped_ = true;
}

double CVRFishEyeMode::Seconds() {
    return platform::Clocks::tickCount() / 1000.0;
}

// The value stays 0 if the library function cannot be found.
double CVRFishEyeMode::Get(int kind) const {
    double value = 0;
    reel_.GetDoubleRegion(port_, kind, &value);
    return value;
}

float CVRFishEyeMode::OutsideEyeMin() const {
    return kOutside[Row(installMode_)][Column(code_)];
}

float CVRFishEyeMode::InsideEyeMin() const {
    return kInside[Row(installMode_)][Column(code_)];
}

void CVRFishEyeMode::SetInstallMode(int mode) {
    // Stored first, because OutsideEyeMin reads it to pick the table row.
    installMode_ = mode;
    switch (code_) {
        case 26:
            eyeMin_ = OutsideEyeMin();
            pitchMax_ = 15.0f;
            pitchMin_ = -15.0f;
            break;
        case 27:
            eyeMin_ = OutsideEyeMin();
            pitchMax_ = 30.0f;
            pitchMin_ = -60.0f;
            break;
        default:
            // Code 28 serves two modes, and the start view tells them apart: 1 is the panorama, 0
            // the little planet.
            if (startView_ == 1) {
                eyeMax_ = 4294967296.0f;
                eyeMin_ = 1.0f;
                pitchMax_ = 1.0f;
                pitchMin_ = -5.0f;
            } else {
                eyeMin_ = OutsideEyeMin();
                pitchMax_ = 180.0f;
                pitchMin_ = 0.0f;
            }
            break;
    }
}

bool CVRFishEyeMode::Start() {
    SetRootViewFlag(true);
    return reel_.SetStereoViewMode(port_, startView_) != 0;
}

// The display's slot 19 hands the flag on to the window library's root view.
void CVRFishEyeMode::SetRootViewFlag(bool flag) {
    if (display_ && !display_->QueryMainView.empty()) {
        display_->QueryMainView(flag);
    }
}

int CVRFishEyeMode::OnLButtonDown(WinEventArgs* event, int) {
    pressed_ = true;
    // A press also starts the wheel's clock, so the next wheel event already moves the eye by the
    // time since the press.
    wheelTime_ = moveTime_ = static_cast<float>(Seconds());
    pressX2_ = static_cast<float>(event->x);
    pressY2_ = static_cast<float>(event->y);
    return 1;
}

int CVRFishEyeMode::OnLButtonUp(WinEventArgs* event, int) {
    pressed_ = false;
    releaseX_ = static_cast<float>(event->x);
    releaseY_ = static_cast<float>(event->y);
    return 1;
}

int CVRFishEyeMode::OnKind11(WinEventArgs* event, int) {
    lastX_ = static_cast<float>(event->x);
    lastY_ = static_cast<float>(event->y);
    return 1;
}

int CVRFishEyeMode::OnMouseMove(WinEventArgs* event, int) {
    const float x = static_cast<float>(event->x);
    const float y = static_cast<float>(event->y);
    // The first move has no earlier point to compare with; taking its own position makes both
    // differences 0.
    if (g_shared.firstMove) {
        lastX_ = x;
        lastY_ = y;
        g_shared.firstMove = false;
    }
    const float dx = (x - lastX_) * 0.35f;
    const float dy = (y - lastY_) * 0.35f;
    double pitch = Get(2050);
    double yaw = Get(2051);
    // One move turns about one axis only, the one with the larger difference; a tie goes to yaw.
    if (std::fabs(dy) <= std::fabs(dx)) {
        yaw = code_ == 28 ? yaw - dx : yaw + dx;
    } else {
        pitch += dy;
        g_shared.pitchAccPrev = g_shared.pitchAcc;
        g_shared.pitchAcc += dy;
    }
    if (g_shared.pitchAcc > pitchMax_) {
        // Replaces the full step by what was left up to the limit. With a maximum of 15, a total
        // of 10 and dy 7, the total would be 17, so pitch gains only 15 - 10 = 5 and the total
        // stays at 15.
        pitch = (pitch - dy) + (pitchMax_ - g_shared.pitchAccPrev);
        g_shared.pitchAcc = pitchMax_;
    } else if (g_shared.pitchAcc < pitchMin_) {
        pitch = (pitch - dy) + (pitchMin_ - g_shared.pitchAccPrev);
        g_shared.pitchAcc = pitchMin_;
    }
    reel_.SetStereoRotate(port_, static_cast<float>(pitch), static_cast<float>(yaw));
    const float t = static_cast<float>(Seconds());
    const float distance = std::sqrt((y - lastY_) * (y - lastY_) + (x - lastX_) * (x - lastX_));
    // Two moves within one clock tick would divide by zero, so the old speed is kept.
    if (t - moveTime_ != 0) {
        speed_ = distance / (t - moveTime_);
    }
    lastX_ = x;
    lastY_ = y;
    moveTime_ = t;
    return 1;
}

int CVRFishEyeMode::OnMouseWheel(WinEventArgs* event, int) {
    if (startView_ == 1) {
        return 1;  // the panorama keeps its distance
    }
    const double w = -event->wheelDelta;
    const float now = static_cast<float>(Seconds());
    // No wheel time has been recorded yet: this event only starts the clock and moves nothing.
    if (wheelTime_ <= 0.005f) {
        wheelNow_ = wheelTime_ = now;
        return 1;
    }
    wheelNow_ = now;
    // The step depends on the time between wheel events, not on the size of the delta: 0.1 s at
    // factor 2.5 moves the eye by 0.25.
    const float step = (now - wheelTime_) * g_shared.wheelFactor;
    wheelTime_ = now;
    double d = Get(2053);
    prevEye_ = eye_;
    if (w < 0) {
        d += step;
        eye_ += step;
        if (eye_ > eyeMax_) {
            d = (d - step) + (eyeMax_ - prevEye_);
            eye_ = eyeMax_;
        }
    } else {
        d -= step;
        eye_ -= step;
        if (w > 0 && eye_ < eyeMin_) {
            // Moves only as far as the limit allows: with a minimum of -2.4, a total of -2.3 and a
            // step of 0.25, the distance shrinks by 0.1.
            d = (d + step) - (prevEye_ - eyeMin_);
            eye_ = eyeMin_;
        }
    }
    reel_.SetStereoEyeMoveDistance(port_, static_cast<float>(d));
    // Beyond a total of 3 the next step is eight times as fast, so that far distances are crossed
    // quickly.
    g_shared.wheelFactor = eye_ > 3.0f ? 20.0f : 2.5f;
    return 1;
}

bool CVRFishEyeMode::OnKey(int key) {
    switch (key) {
        case 'I':
        case 'O': {
            const int view = key == 'I' ? 1 : 0;
            // The two views have different nearest distances, and the totals restart because they
            // count from the new view's starting position.
            eyeMin_ = view == 1 ? InsideEyeMin() : OutsideEyeMin();
            prevEye_ = eye_ = 0;
            g_shared.pitchAcc = g_shared.pitchAccPrev = 0;
            reel_.SetStereoViewMode(port_, view);
            break;
        }
        case 'S':
            // Only the half sphere and the cylinder turn on their own, and a running timer is not
            // started twice.
            if ((code_ == 26 || code_ == 27) && !timerRunning_ && timers_ && !timers_->AddTimer.empty()) {
                if (!timers_->KillTimer.empty() && timerId_ != 0) {
                    timers_->KillTimer(timerId_);
                }
                timerId_ = timers_->AddTimer(100, &turnHandler_);
                timerRunning_ = true;
            }
            break;
        case 'E':
            if (timers_ && !timers_->KillTimer.empty() && timerId_ != 0) {
                timers_->KillTimer(timerId_);
            }
            timerRunning_ = false;
            break;
        default:
            break;
    }
    return true;
}

// Reads the current angles at each tick, so a drag between ticks is kept and the turn goes on from
// there.
int CVRFishEyeMode::AutoTurn(uint64_t) {
    turnPitch_ = Get(2050);
    turnYaw_ = Get(2051);
    reel_.SetStereoRotate(port_, static_cast<float>(turnPitch_), static_cast<float>(turnYaw_ + 0.5));
    return 1;
}

namespace {
CFisheyeMode* MakePano(CFisheye* owner, const int* node) {
    return new CVRFishEyeMode(owner, node, "VRPano", 28, 1);
}
CFisheyeMode* MakeSemiSphere(CFisheye* owner, const int* node) {
    return new CVRFishEyeMode(owner, node, "VRSemiSphere", 26, 0);
}
CFisheyeMode* MakeCylinder(CFisheye* owner, const int* node) {
    return new CVRFishEyeMode(owner, node, "VRCylinder", 27, 0);
}
CFisheyeMode* MakeLittlePlanet(CFisheye* owner, const int* node) {
    return new CVRFishEyeMode(owner, node, "VRLittlePlanet", 28, 0);
}
// Runs during static initialisation; the && chain stops at the first registration that returns
// false, leaving the later names unregistered.
[[maybe_unused]] const bool kVRRegistered = CFisheyeModeFactory::Instance().Register("VRPano", &MakePano) &&
                                            CFisheyeModeFactory::Instance().Register("VRSemiSphere", &MakeSemiSphere) &&
                                            CFisheyeModeFactory::Instance().Register("VRCylinder", &MakeCylinder) &&
                                            CFisheyeModeFactory::Instance().Register("VRLittlePlanet",
                                                                                     &MakeLittlePlanet);
}  // namespace

}  // namespace Fisheye
