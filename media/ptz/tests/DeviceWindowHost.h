#pragma once
// The device libraries' host with video windows: the device client and the simulated device 10.1.0.5
// (logged in), and the display and players of the window fakes, whose handler table takes the mouse
// events a test sends.
#include "media/overlays/tests/OverlayHost.h"
#include "media/ptz/tests/DeviceLibraryHost.h"

namespace DeviceWindowTesting {

class DeviceWindowHost : public LibraryTesting::DeviceLibraryHost {
  protected:
    static constexpr int kWindow = 3;

    void LoadObjects() override {
        display_ = RegisterEmpty<Partsdeck::IMultiNodeDisplayMgrSet>("");
        players_ = RegisterEmpty<Partsdeck::IPlayerMgrSet>("");
        OverlayTesting::BindWindowFakes(fakes_, *display_, *players_);
        fakes_.selectedWindow = kWindow;
        fakes_.screenRects[kWindow] = wpRect{0, 0, 704, 576};
        fakes_.activePlayers[kWindow] = 7;
        MakeObjects();
    }
    virtual void MakeObjects() {}

    // The simulated device with more members (`extra` starts with a comma), logged in again.
    void SetDevice(const std::string& extra) {
        const std::string devices = R"({"devices": [{"address": "10.1.0.5", "port": 37777, "channels": 2,
            "user": "admin", "password": "secret1")" +
                                    extra + "}]}";
        ASSERT_EQ(DevlinkTesting::Sim<decltype(&WIRELINK_Sim_SetDevicesText)>("WIRELINK_Sim_SetDevicesText")(
                      devices.c_str()),
                  1);
        lastLogin_ = LoginFirstDevice();
    }
    static void ClearCallLog() {
        DevlinkTesting::Sim<decltype(&WIRELINK_Sim_ClearCallLog)>("WIRELINK_Sim_ClearCallLog")();
    }
    static bool WaitDeviceIdle() {
        return DevlinkTesting::Sim<decltype(&WIRELINK_Sim_WaitEventsIdle)>("WIRELINK_Sim_WaitEventsIdle")(
                   5000) == 1;
    }
    static size_t Count(const std::string& text, const std::string& part) {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
            ++count;
        }
        return count;
    }

    OverlayTesting::OverlayFakes fakes_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
};

}  // namespace DeviceWindowTesting
