#pragma once
// A host for the PTZ classes: the real display over the window library stand-in (DisplayHost), with
// small fakes of the players of its windows, of the device client's PTZ and intercom sets and of
// the device logins. Draw handlers run on a thread of the test's own, as the play library runs them.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/CSignal.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IEventConcurrencyMgrSet.h"
#include "interfaces/IIntercomConnectionMgrSet.h"
#include "interfaces/IPTZControlSet.h"
#include "interfaces/IPTZLocateSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IVoiceIntercomCtrlSet.h"
#include "media/core/CEventConcurrencyMgr.h"
#include "media/players/tests/DisplayHost.h"
#include "platform/DrawingContext.h"

namespace PtzTesting {

using Partsdeck::IPlayerMgrSet;

// The players of the display's windows as the player manager reports them.
struct FakePlayers {
    struct Player {
        int windowId;
        int deviceId;
        int channel;
    };

    std::mutex mutex;
    std::map<int, Player> players;  // player id -> its window and stream
    std::map<int, std::vector<IPlayerMgrSet::DrawHandler>> draws;
    std::map<int, std::vector<IPlayerMgrSet::StatusHandler>> statuses;

    int GetActivePlayer(int windowId) {
        for (const auto& [id, player] : players) {
            if (player.windowId == windowId) {
                return id;
            }
        }
        return 0;
    }
    int GetPlayDeviceID(int playerId) {
        auto found = players.find(playerId);
        return found == players.end() ? 0 : found->second.deviceId;
    }
    int GetPlayChannel(int playerId) {
        auto found = players.find(playerId);
        return found == players.end() ? 0 : found->second.channel;
    }
    bool ConnectDraw(int playerId, IPlayerMgrSet::DrawHandler handler, IPlayerMgrSet::Destructor*) {
        std::lock_guard<std::mutex> lock(mutex);
        draws[playerId].push_back(handler);
        return true;
    }
    bool DisconnectDraw(int playerId, IPlayerMgrSet::DrawHandler handler) {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<IPlayerMgrSet::DrawHandler>& list = draws[playerId];
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (*it == handler) {
                list.erase(it);
                return true;
            }
        }
        return false;
    }
    bool ConnectPlayerStatus(int playerId, IPlayerMgrSet::StatusHandler handler) {
        statuses[playerId].push_back(handler);
        return true;
    }
    size_t DrawCount(int playerId) {
        std::lock_guard<std::mutex> lock(mutex);
        return draws[playerId].size();
    }
    // One frame of the player: its draw handlers, on a thread that is not the component thread.
    void DrawFrame(int playerId, HDC dc) {
        std::vector<IPlayerMgrSet::DrawHandler> handlers;
        {
            std::lock_guard<std::mutex> lock(mutex);
            handlers = draws[playerId];
        }
        const int windowId = players.count(playerId) != 0 ? players[playerId].windowId : 0;
        std::thread([&] {
            for (auto& handler : handlers) {
                handler(windowId, 7, dc);
            }
        }).join();
    }
    void ReportStatus(int playerId, IPlayerMgrSet::PlayerStatus status) {
        for (auto& handler : statuses[playerId]) {
            handler(players[playerId].windowId, playerId, status, IPlayerMgrSet::SubStateNone);
        }
    }
};

// The device client's PTZ set: every call is noted as "name arguments..."; object ids are
// 1000 + channel for device 11 (and 0 for other devices, which the device client does not hold).
struct FakePtz {
    std::vector<std::string> calls;
    bool answer = true;
    std::string presets = R"({"presets":[]})";

    template <class... T>
    bool Note(const char* name, T... values) {
        std::string line = name;
        ((line += " " + Text(values)), ...);
        calls.push_back(line);
        return answer;
    }
    static std::string Text(int value) { return std::to_string(value); }
    static std::string Text(unsigned int value) { return std::to_string(value); }
    static std::string Text(bool value) { return value ? "true" : "false"; }
    static std::string Text(const char* value) { return value == nullptr ? "(null)" : value; }
    static std::string Text(const float* point) {
        return point == nullptr ? "(null)" : std::to_string(static_cast<int>(point[0])) + "," +
                                                 std::to_string(static_cast<int>(point[1]));
    }
    static std::string Text(const wpRect* rect) {
        return rect == nullptr ? "(null)"
                               : std::to_string(static_cast<int>(rect->right - rect->left)) + "x" +
                                     std::to_string(static_cast<int>(rect->bottom - rect->top));
    }

    unsigned int GetObjectID(int device, int channel) {
        calls.push_back("GetObjectID " + Text(device) + " " + Text(channel));
        return device == 11 ? 1000u + static_cast<unsigned>(channel) : 0u;
    }
    void ReleaseDevice(int device) { Note("ReleaseDevice", device); }
    bool PositionByRect(int d, unsigned o, const float* a, const float* b, const wpRect* w, bool s) {
        return Note("PositionByRect", d, o, a, b, w, s);
    }
    bool Two(const char* name, int d, unsigned o, int a, int b, bool f) { return Note(name, d, o, a, b, f); }
    bool One(const char* name, int d, unsigned o, int a, bool f) { return Note(name, d, o, a, f); }
    bool MoveUpperLeft(int d, unsigned o, int a, int b, bool f) { return Two("MoveUpperLeft", d, o, a, b, f); }
    bool MoveUpperRight(int d, unsigned o, int a, int b, bool f) { return Two("MoveUpperRight", d, o, a, b, f); }
    bool MoveLowerLeft(int d, unsigned o, int a, int b, bool f) { return Two("MoveLowerLeft", d, o, a, b, f); }
    bool MoveLowerRight(int d, unsigned o, int a, int b, bool f) { return Two("MoveLowerRight", d, o, a, b, f); }
    bool MoveUpwards(int d, unsigned o, int a, bool f) { return One("MoveUpwards", d, o, a, f); }
    bool MoveLeft(int d, unsigned o, int a, bool f) { return One("MoveLeft", d, o, a, f); }
    bool MoveRight(int d, unsigned o, int a, bool f) { return One("MoveRight", d, o, a, f); }
    bool MoveLower(int d, unsigned o, int a, bool f) { return One("MoveLower", d, o, a, f); }
    bool ControlZoom(int d, unsigned o, int a, int b, bool f) { return Two("ControlZoom", d, o, a, b, f); }
    bool ControlFocus(int d, unsigned o, int a, int b, bool f) { return Two("ControlFocus", d, o, a, b, f); }
    bool ControlAperture(int d, unsigned o, int a, int b, bool f) { return Two("ControlAperture", d, o, a, b, f); }
    const char* GetPresets(int d, unsigned o) {
        Note("GetPresets", d, o);
        return presets.c_str();
    }
    bool GotoPreset(int d, unsigned o, int index, int speed) { return Note("GotoPreset", d, o, index, speed); }
    bool SetPreset(int d, unsigned o, int index, const char* name) { return Note("SetPreset", d, o, index, name); }
    bool RemovePreset(int d, unsigned o, int index) { return Note("RemovePreset", d, o, index); }
    bool StartTour(int d, unsigned o, int index) { return Note("StartTour", d, o, index); }
    bool StopTour(int d, unsigned o, int index) { return Note("StopTour", d, o, index); }

    void FillSet(Partsdeck::IPTZControlSet& set) {
        set.GetObjectID.bind(this, &FakePtz::GetObjectID);
        set.ReleaseDevice.bind(this, &FakePtz::ReleaseDevice);
        set.PositionByRect.bind(this, &FakePtz::PositionByRect);
        set.MoveUpperLeft.bind(this, &FakePtz::MoveUpperLeft);
        set.MoveUpwards.bind(this, &FakePtz::MoveUpwards);
        set.MoveUpperRight.bind(this, &FakePtz::MoveUpperRight);
        set.MoveLeft.bind(this, &FakePtz::MoveLeft);
        set.MoveRight.bind(this, &FakePtz::MoveRight);
        set.MoveLowerLeft.bind(this, &FakePtz::MoveLowerLeft);
        set.MoveLower.bind(this, &FakePtz::MoveLower);
        set.MoveLowerRight.bind(this, &FakePtz::MoveLowerRight);
        set.ControlZoom.bind(this, &FakePtz::ControlZoom);
        set.ControlFocus.bind(this, &FakePtz::ControlFocus);
        set.ControlAperture.bind(this, &FakePtz::ControlAperture);
        set.GetPresets.bind(this, &FakePtz::GetPresets);
        set.GotoPreset.bind(this, &FakePtz::GotoPreset);
        set.SetPreset.bind(this, &FakePtz::SetPreset);
        set.RemovePreset.bind(this, &FakePtz::RemovePreset);
        set.StartTour.bind(this, &FakePtz::StartTour);
        set.StopTour.bind(this, &FakePtz::StopTour);
    }
};

// The device client's intercom set: talks by device, what the operators asked of it.
struct FakeIntercom {
    std::vector<std::string> calls;
    bool startFails = false;
    bool StartTalk(int device, int port, int rate, int bits, int encode,
                   const Partsdeck::IIntercomConnectionMgrSet::TalkDataHandler*) {
        calls.push_back("start " + std::to_string(device) + " " + std::to_string(port) + " " +
                        std::to_string(rate) + " " + std::to_string(bits) + " " + std::to_string(encode));
        return !startFails;
    }
    bool StopTalkOf(int device) {
        calls.push_back("stop " + std::to_string(device));
        return true;
    }
    bool SetTransferMode(int device, bool mode) {
        calls.push_back("mode " + std::to_string(device) + " " + (mode ? "1" : "0"));
        return true;
    }
    void FillSet(Partsdeck::IIntercomConnectionMgrSet& set) {
        set.StartTalk.bind(this, &FakeIntercom::StartTalk);
        set.StopTalkOf.bind(this, &FakeIntercom::StopTalkOf);
        set.SetTransferMode.bind(this, &FakeIntercom::SetTransferMode);
    }
};

// Device logins of the media component: the latest login and the ports.
struct FakeLogins {
    int lastLogin = 11;
    int LastLogin() { return lastLogin; }
    int PortOf(int device) { return device == 11 ? 37777 : 80; }
};

class PtzHost : public WindowsTesting::DisplayHost {
  protected:
    void LoadObjects() override {
        registries_.Signals().RegisterSignal("RemoteDevicePreLogoutSignal", &preLogout_);
        registries_.Signals().RegisterSignal("RemoteDeviceLogoutSignal", &logout_);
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

    void BindPlayers() {
        players_->GetActivePlayer.bind(&players, &FakePlayers::GetActivePlayer);
        players_->GetPlayDeviceID.bind(&players, &FakePlayers::GetPlayDeviceID);
        players_->GetPlayChannel.bind(&players, &FakePlayers::GetPlayChannel);
        players_->ConnectDraw.bind(&players, &FakePlayers::ConnectDraw);
        players_->DisconnectDraw.bind(&players, &FakePlayers::DisconnectDraw);
        players_->ConnectPlayerStatus.bind(&players, &FakePlayers::ConnectPlayerStatus);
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
        std::lock_guard<std::mutex> lock(textsMutex_);
        for (const std::string& sent : pageTexts_) {
            Json::Value reply;
            if (Foundation::ParseJson(sent, reply) && reply.isObject() && reply["id"] == id) {
                return reply;
            }
        }
        return Json::Value();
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
        std::lock_guard<std::mutex> lock(textsMutex_);
        for (const std::string& text : pageTexts_) {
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
