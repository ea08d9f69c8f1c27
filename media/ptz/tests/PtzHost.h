#pragma once
// A host for the PTZ classes: the real display over the window library stand-in (DisplayHost), with
// the fakes of PtzFakes.h behind the players of its windows, the device client's PTZ and intercom
// sets and the device logins. Draw handlers run on a thread of the test's own, as the play library
// runs them.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "framework/CSignal.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IEventConcurrencyMgrSet.h"
#include "interfaces/IIntercomConnectionMgrSet.h"
#include "interfaces/IPTZControlSet.h"
#include "interfaces/IPTZLocateSet.h"
#include "interfaces/IVoiceIntercomCtrlSet.h"
#include "media/core/CEventConcurrencyMgr.h"
#include "media/players/tests/DisplayHost.h"
#include "media/ptz/tests/PtzFakes.h"
#include "platform/DrawingContext.h"

namespace PtzTesting {

class PtzHost : public WindowsTesting::DisplayHost {
  protected:
    void LoadObjects() override {
        registries_.Signals().RegisterSignal("RemoteDevicePreLogoutSignal", &preLogout_);
        registries_.Signals().RegisterSignal("RemoteDeviceLogoutSignal", &logout_);
        registries_.Signals().RegisterSignal("RemoteDeviceDisconnectSignal", &lost_);
        RegisterEmpty<Partsdeck::IEventConcurrencyMgrSet>();
        locateSet_ = RegisterEmpty<Partsdeck::IPTZLocateSet>();
        ptzSet_ = RegisterEmpty<Partsdeck::IPTZControlSet>();
        ptz_.FillSet(*ptzSet_);
        intercomSet_ = RegisterEmpty<Partsdeck::IIntercomConnectionMgrSet>("Protocol2");
        intercom_.FillSet(*intercomSet_);
        RegisterEmpty<Partsdeck::IIntercomConnectionMgrSet>("Protocol3");
        voiceSet_ = RegisterEmpty<Partsdeck::IVoiceIntercomCtrlSet>();
        auto logins = RegisterEmpty<Partsdeck::IDeviceManagerSet>();
        logins->GetLastLoginResult.bind(&logins_, &FakeLogins::LastLogin);
        logins->GetDevicePort.bind(&logins_, &FakeLogins::PortOf);
        customer_->GetNetProtocolType.bind(this, &PtzHost::Protocol);
        BindPlayers();
        Load<Avcore::CEventConcurrencyMgr>();
        LoadPtzObjects();
    }
    virtual void LoadPtzObjects() {}

    // The host's shut-down: the exit signals first, as the hosts fire them before they release the
    // components.
    void TearDown() override {
        signals_.EmitExits();
        DisplayHost::TearDown();
    }

    void BindPlayers() {
        players_->GetActivePlayer.bind(&players, &FakePlayers::GetActivePlayer);
        players_->GetPlayDeviceID.bind(&players, &FakePlayers::GetPlayDeviceID);
        players_->GetPlayChannel.bind(&players, &FakePlayers::GetPlayChannel);
        players_->ConnectDraw.bind(&players, &FakePlayers::ConnectDraw);
        players_->DisconnectDraw.bind(&players, &FakePlayers::DisconnectDraw);
        players_->ConnectPlayerStatus.bind(&players, &FakePlayers::ConnectPlayerStatus);
        players_->ConnectAllPlayerStatus.bind(&players, &FakePlayers::ConnectAllPlayerStatus);
        players_->GetPlayPort.bind(&players, &FakePlayers::GetPlayPort);
        players_->GetPlayWindow.bind(&players, &FakePlayers::GetPlayWindow);
        players_->GetPictureSize.bind(&players, &FakePlayers::GetPictureSize);
    }

    // A display of one window whose video area is width x height pixels (the window's title strip
    // takes 16 more); player 21 plays device 11's channel 2 in it.
    static constexpr int kTitleStrip = 16;
    void CreateOneWindow(int width = 704, int height = 576) {
        CreateDisplay(1, width, height + kTitleStrip);
        windowId_ = Window(0).windowId;
        players.players[21] = FakePlayers::Player{windowId_, 11, 2};
        video_ = Window(0).transView != nullptr ? Window(0).transView : Window(0).videoView;
        const wpRect rect = VideoRect();
        ASSERT_EQ(rect.right - rect.left, static_cast<float>(width));
        ASSERT_EQ(rect.bottom - rect.top, static_cast<float>(height));
    }

    // A request as the page sends it; the whole reply to it (null when none came).
    Json::Value Request(const std::string& text, int id) {
        registries_.Dispatcher().DispatchRequest(text);
        return texts_.Reply(id);
    }
    // A call with its id, as a page that takes a later answer sends it.
    Json::Value Send(const std::string& method, const std::string& params, int id) {
        return Request(
            R"({"method":")" + method + R"(","params":)" + params + R"(,"id":)" + std::to_string(id) + "}",
            id);
    }

    // The video area's size and a mouse message at a point of it (window pixels).
    wpRect VideoRect() {
        wpRect rect{0, 0, 0, 0};
        video_->GetClientRect(&rect);
        return rect;
    }
    void Mouse(std::uint32_t message, int x, int y) {
        platform::Point point{x, y};
        platform::Windows::clientToScreen(video_->GetNativeWindow(), point);
        Click(message, point.x, point.y);
    }
    // A drag as a person makes it: press, moves, release.
    void Drag(std::initializer_list<platform::Point> points) {
        const platform::Point* p = points.begin();
        Mouse(platform::WM_LBUTTONDOWN, p->x, p->y);
        for (++p; p + 1 < points.end(); ++p) {
            Mouse(platform::WM_MOUSEMOVE, p->x, p->y);
        }
        Mouse(platform::WM_LBUTTONUP, p->x, p->y);
    }

    // A memory drawing surface of the video view, as the play library hands one to draw handlers.
    HDC Surface() {
        if (surface_ == nullptr) {
            const wpRect rect = VideoRect();
            surface_ = video_->CreateDC(0, static_cast<int>(rect.right), static_cast<int>(rect.bottom));
        }
        return surface_;
    }
    platform::Raster& Pixels() {
        return *platform::DrawingContext::fromHandle(reinterpret_cast<platform::HDC>(Surface()))->target();
    }
    void ClearPixels() { Pixels().fill(platform::rgb(0, 0, 0), 0); }
    // The pixels of the surface that the draw pass made red.
    int RedPixels() {
        platform::Raster& raster = Pixels();
        int count = 0;
        for (int y = 0; y < raster.height(); ++y) {
            for (int x = 0; x < raster.width(); ++x) {
                count += raster.pixel(x, y) == platform::rgb(255, 0, 0) ? 1 : 0;
            }
        }
        return count;
    }
    bool IsRed(int x, int y) { return Pixels().pixel(x, y) == platform::rgb(255, 0, 0); }
    // One frame of player 21 drawn into the cleared surface on the play thread; the red pixels.
    int DrawFrame() {
        ClearPixels();
        players.DrawFrame(21, Surface());
        return RedPixels();
    }

    int PointerState() {
        auto state = reinterpret_cast<Panekit::Fn::TestPointerState>(
            context_.ResolveFunction(Panekit::kModule, "PanekitTest_PointerState"));
        Panekit::IMainView* mainView = display_->GetMainView.empty() ? nullptr : display_->GetMainView();
        return state == nullptr ? -1 : state(mainView);
    }

    // The page texts of an event, exactly as sent.
    std::vector<std::string> EventTexts(const std::string& name) {
        std::vector<std::string> found;
        for (const std::string& text : texts_.Strings()) {
            if (text.find("\"event\":\"" + name + "\"") != std::string::npos) {
                found.push_back(text);
            }
        }
        return found;
    }

    const char* Protocol() { return protocol_.c_str(); }

    std::string protocol_ = "Protocol2";
    FakePlayers players;
    FakePtz ptz_;
    FakeIntercom intercom_;
    FakeLogins logins_;
    Foundation::CSignal1<unsigned int> preLogout_;
    Foundation::CSignal1<unsigned int> lost_;
    Foundation::CSignal1<unsigned int> logout_;
    Foundation::CSharedPtr<Partsdeck::IPTZLocateSet> locateSet_;
    Foundation::CSharedPtr<Partsdeck::IPTZControlSet> ptzSet_;
    Foundation::CSharedPtr<Partsdeck::IIntercomConnectionMgrSet> intercomSet_;
    Foundation::CSharedPtr<Partsdeck::IVoiceIntercomCtrlSet> voiceSet_;
    int windowId_ = 0;
    Panekit::IView* video_ = nullptr;
    HDC surface_ = nullptr;
};

}  // namespace PtzTesting
