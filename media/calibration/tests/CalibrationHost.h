#pragma once
// A host for the calibration classes: the framework's registries and the host signals of
// WindowsHost, with the fakes of CalibrationFakes.h behind the display, the players, the device
// logins, the live-video opener, PTZ locate and the timers.
#include <json/json.h>

#include "framework/CSignal.h"
#include "interfaces/IAVOperationSet.h"
#include "media/calibration/tests/CalibrationFakes.h"
#include "media/players/tests/WindowsHost.h"

namespace CalibrationTesting {

class CalibrationHost : public WindowsTesting::WindowsHost {
  protected:
    void SetUp() override {
        WindowsHost::SetUp();
        registries_.Signals().RegisterSignal("UserDisplayCreatedSignal", &displayCreated_);
        registries_.Signals().RegisterSignal("videoPlayWinRegionChangeSignal", &regionChange_);
        display.FillSet(*display_);
        players.FillSet(*players_);
        timerFake.FillSet(*timers_);
        auto logins = RegisterEmpty<Partsdeck::IDeviceManagerSet>();
        logins->GetLastLoginResult.bind(&video, &FakeVideo::LastLogin);
        auto streams = RegisterEmpty<Partsdeck::IRealtimeStreamPlayerSet>();
        streams->ConnectRealVideo.bind(&video, &FakeVideo::Connect);
        auto locate = RegisterEmpty<Partsdeck::IPTZLocateSet>();
        locate->ActivatePTZLocate.bind(&video, &FakeVideo::Locate);
        avOperations_ = RegisterEmpty<Partsdeck::IAVOperationSet>();
        LoadObjects();
        StartUp();
    }
    void TearDown() override {
        signals_.EmitExits();
        WindowsHost::TearDown();
    }
    virtual void LoadObjects() {}

    // Two windows side by side, ids 7 and 9, of the given video sizes.
    void TwoWindows(float width0, float height0, float width1, float height1) {
        display.windowIds[{0, 0}] = 7;
        display.windowIds[{1, 0}] = 9;
        display.rects[7] = wpRect{0, 0, width0, height0};
        display.rects[9] = wpRect{width0, 0, width0 + width1, height1};
        display.nodeCount = 2;
        displayCreated_.Emit(2, 2);
    }

    // A mouse event as the window-event manager hands it to the handlers of a window key: the
    // accept test, then the action when it was accepted. True when taken.
    bool Mouse(int key, int kind, int x, int y, const wpRect& area, const wpRect* placement = nullptr) {
        WinEventArgs event{};
        event.kind = kind;
        event.windowKey = key;
        event.windowRect = area;
        event.secondRect = placement != nullptr ? *placement : area;
        event.x = x;
        event.y = y;
        const std::vector<Foundation::IWinEventHandler*> handlers = display.handlers[key];
        for (Foundation::IWinEventHandler* handler : handlers) {
            int primary = 0;
            int secondary = 0;
            bool taken = false;
            switch (kind) {
                case 5:
                    taken = handler->AcceptLButtonDown(0, &event, &primary, &secondary);
                    if (taken) handler->OnLButtonDown(&event, primary);
                    break;
                case 6:
                    taken = handler->AcceptLButtonUp(0, &event, &primary, &secondary);
                    if (taken) handler->OnLButtonUp(&event, primary);
                    break;
                case 10:
                    taken = handler->AcceptMouseMove(0, &event, &primary, &secondary);
                    if (taken) handler->OnMouseMove(&event, primary);
                    break;
                default:
                    break;
            }
            if (taken) {
                return true;
            }
        }
        return false;
    }

    Json::Value Params(std::initializer_list<std::pair<const char*, Json::Value>> members) {
        Json::Value params(Json::objectValue);
        for (const auto& [name, value] : members) {
            params[name] = value;
        }
        return params;
    }

    FakeDisplay display;
    FakeStreamPlayers players;
    FakeVideo video;
    FakeTimers timerFake;
    Foundation::CSignal2<int, int> displayCreated_;
    Foundation::CSignal2<int, const wpRect&> regionChange_;
    Foundation::CSharedPtr<Partsdeck::IAVOperationSet> avOperations_;
};

}  // namespace CalibrationTesting
