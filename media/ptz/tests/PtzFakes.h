/*
 * Stands in for the neighbours through delegates: the two FillSet methods bind a fake's methods
 * into a set, and PtzHost binds the players and logins. Calls towards the device client become
 * text lines in `calls`, so a test can compare their order and arguments, while the answers come
 * from fields set beforehand. In the other direction, handlers are stored per player and run when
 * a test calls DrawFrame or ReportStatus. The bindings hold the fake's address, so a fake must
 * stay in place for as long as its set can be called.
 */
#pragma once
// Fakes of what the PTZ classes use of their neighbours: the players of the display's windows, the
// device client's PTZ and intercom sets, and the device logins of the media component.
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/IIntercomConnectionMgrSet.h"
#include "interfaces/IPTZControlSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "media/players/tests/LaterStartFake.h"

namespace PtzTesting {

using Partsdeck::IPlayerMgrSet;

// The players of the display's windows as the player manager reports them.
struct FakePlayers {
    // Filled by position: PtzHost writes {windowId_, 11, 2} and leaves the rest at the defaults.
    // Swapping the first three fields would still compile and mix up window, device and channel.
    struct Player {
        int windowId;
        int deviceId;
        int channel;
        // GetPlayPort also answers -1 for an unknown player, so the two cases look alike to the
        // caller.
        int port = -1;
        // GetPictureSize tests the width alone, so set both sizes together.
        int pictureWidth = 0;  // 0: not known yet
        int pictureHeight = 0;
        HWND playWindow = nullptr;
    };

    // Guards `draws`, which handlers may change from the draw thread. `players` and the status
    // lists are used without it, so change them while no frame is running.
    std::mutex mutex;
    std::map<int, Player> players;  // player id -> its window and stream
    std::map<int, std::vector<IPlayerMgrSet::DrawHandler>> draws;
    std::map<int, std::vector<IPlayerMgrSet::StatusHandler>> statuses;
    std::vector<IPlayerMgrSet::StatusHandler> allStatuses;

    // Walks the ids upwards, so the lowest id wins when two players share a window: 21 before 30.
    // Since 0 means no player, it cannot serve as a player id.
    int GetActivePlayer(int windowId) {
        for (const auto& [id, player] : players) {
            if (player.windowId == windowId) {
                return id;
            }
        }
        return 0;
    }
    // Uses find rather than [], so asking about an unknown id does not add a player.
    int GetPlayDeviceID(int playerId) {
        auto found = players.find(playerId);
        return found == players.end() ? 0 : found->second.deviceId;
    }
    int GetPlayChannel(int playerId) {
        auto found = players.find(playerId);
        return found == players.end() ? 0 : found->second.channel;
    }
    int GetPlayPort(int playerId) {
        auto found = players.find(playerId);
        return found == players.end() ? -1 : found->second.port;
    }
    HWND GetPlayWindow(int playerId) {
        auto found = players.find(playerId);
        return found == players.end() ? nullptr : found->second.playWindow;
    }
    // On 0 the outputs are left untouched, so the caller must check the result before reading
    // them.
    int GetPictureSize(int playerId, int* width, int* height) {
        auto found = players.find(playerId);
        if (found == players.end() || found->second.pictureWidth == 0) {
            return 0;
        }
        *width = found->second.pictureWidth;
        *height = found->second.pictureHeight;
        return 1;
    }
    bool ConnectAllPlayerStatus(IPlayerMgrSet::StatusHandler handler) {
        allStatuses.push_back(handler);
        return true;
    }
    // The Destructor argument is ignored: a handler stays until DisconnectDraw, so its owner must
    // disconnect before it dies or the next frame calls into a dead object.
    bool ConnectDraw(int playerId, IPlayerMgrSet::DrawHandler handler, IPlayerMgrSet::Destructor*) {
        std::lock_guard<std::mutex> lock(mutex);
        draws[playerId].push_back(handler);
        return true;
    }
    // Removes the first equal handler, so one connected twice needs two calls. Returning right
    // after the erase matters because the iterator is no longer valid.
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
    // The [] adds an empty list for an unknown player, so even this count writes to the map and
    // needs the lock.
    size_t DrawCount(int playerId) {
        std::lock_guard<std::mutex> lock(mutex);
        return draws[playerId].size();
    }
    // One frame of the player: its draw handlers, on a thread that is not the component thread.
    void DrawFrame(int playerId, HDC dc) {
        // The list is copied under the lock and run after its release, so a handler can connect or
        // disconnect without deadlocking. One that is disconnected during the frame may still be
        // called from the copy.
        std::vector<IPlayerMgrSet::DrawHandler> handlers;
        {
            std::lock_guard<std::mutex> lock(mutex);
            handlers = draws[playerId];
        }
        const int windowId = players.count(playerId) != 0 ? players[playerId].windowId : 0;
        // Joining before the return keeps the captured references valid and lets the test read the
        // surface at once. A handler must not wait for the calling thread, which is blocked here.
        std::thread([&] {
            for (auto& handler : handlers) {
                handler(windowId, 7, dc);
            }
        }).join();
    }
    // Runs on the caller's thread, the player's own handlers first. Add the player beforehand, or
    // [] creates one with window 0. The lists are walked in place, so a handler must not connect
    // another status handler from inside its call.
    void ReportStatus(int playerId, IPlayerMgrSet::PlayerStatus status) {
        const int windowId = players[playerId].windowId;
        for (auto& handler : statuses[playerId]) {
            handler(windowId, playerId, status, IPlayerMgrSet::SubStateNone);
        }
        for (auto& handler : allStatuses) {
            handler(windowId, playerId, status, IPlayerMgrSet::SubStateNone);
        }
    }
};

// The device client's PTZ set: every call is noted as "name arguments..."; object ids are
// 1000 + channel for device 11 (and 0 for other devices, which the device client does not hold).
struct FakePtz {
    std::vector<std::string> calls;
    // Shared by the calls that return Note's result; GetObjectID, GetPresets and ReleaseDevice do
    // not depend on it.
    bool answer = true;
    std::string presets = R"({"presets":[]})";

    // The fold appends the arguments left to right, so Note("GotoPreset", 11, 1002u, 3, 5) stores
    // "GotoPreset 11 1002 3 5". The line is stored even when `answer` is false.
    template <class... T>
    bool Note(const char* name, T... values) {
        std::string line = name;
        ((line += " " + Text(values)), ...);
        calls.push_back(line);
        return answer;
    }
    static std::string Text(int value) { return std::to_string(value); }
    static std::string Text(unsigned int value) { return std::to_string(value); }
    // Without this overload a bool would be noted as 0 or 1. A pointer type that has no overload
    // of its own converts to bool and is noted as "true", so add one for each new pointer
    // argument.
    static std::string Text(bool value) { return value ? "true" : "false"; }
    static std::string Text(const char* value) { return value == nullptr ? "(null)" : value; }
    // Reads two floats and cuts off their fractions: {12.7, -3.9} becomes "12,-3".
    static std::string Text(const float* point) {
        return point == nullptr ? "(null)"
                                : std::to_string(static_cast<int>(point[0])) + "," +
                                      std::to_string(static_cast<int>(point[1]));
    }
    // Notes the size and not the position: left 10, top 20, right 714, bottom 596 gives "704x576".
    static std::string Text(const wpRect* rect) {
        return rect == nullptr ? "(null)"
                               : std::to_string(static_cast<int>(rect->right - rect->left)) + "x" +
                                     std::to_string(static_cast<int>(rect->bottom - rect->top));
    }

    // Channel 2 of device 11 gives 1002, the id to expect in the later lines for PtzHost's player
    // 21.
    unsigned int GetObjectID(int device, int channel) {
        calls.push_back("GetObjectID " + Text(device) + " " + Text(channel));
        return device == 11 ? 1000u + static_cast<unsigned>(channel) : 0u;
    }
    void ReleaseDevice(int device) { Note("ReleaseDevice", device); }
    bool PositionByRect(int d, unsigned o, const float* a, const float* b, const wpRect* w, bool s) {
        return Note("PositionByRect", d, o, a, b, w, s);
    }
    // Two and One note whatever name they are given, so each wrapper must pass its own method's
    // name exactly.
    bool Two(const char* name, int d, unsigned o, int a, int b, bool f) { return Note(name, d, o, a, b, f); }
    bool One(const char* name, int d, unsigned o, int a, bool f) { return Note(name, d, o, a, f); }
    bool MoveUpperLeft(int d, unsigned o, int a, int b, bool f) {
        return Two("MoveUpperLeft", d, o, a, b, f);
    }
    bool MoveUpperRight(int d, unsigned o, int a, int b, bool f) {
        return Two("MoveUpperRight", d, o, a, b, f);
    }
    bool MoveLowerLeft(int d, unsigned o, int a, int b, bool f) {
        return Two("MoveLowerLeft", d, o, a, b, f);
    }
    bool MoveLowerRight(int d, unsigned o, int a, int b, bool f) {
        return Two("MoveLowerRight", d, o, a, b, f);
    }
    bool MoveUpwards(int d, unsigned o, int a, bool f) { return One("MoveUpwards", d, o, a, f); }
    bool MoveLeft(int d, unsigned o, int a, bool f) { return One("MoveLeft", d, o, a, f); }
    bool MoveRight(int d, unsigned o, int a, bool f) { return One("MoveRight", d, o, a, f); }
    bool MoveLower(int d, unsigned o, int a, bool f) { return One("MoveLower", d, o, a, f); }
    bool ControlZoom(int d, unsigned o, int a, int b, bool f) { return Two("ControlZoom", d, o, a, b, f); }
    bool ControlFocus(int d, unsigned o, int a, int b, bool f) { return Two("ControlFocus", d, o, a, b, f); }
    bool ControlAperture(int d, unsigned o, int a, int b, bool f) {
        return Two("ControlAperture", d, o, a, b, f);
    }
    // The pointer leads into `presets` and holds until the test changes that string.
    const char* GetPresets(int d, unsigned o) {
        Note("GetPresets", d, o);
        return presets.c_str();
    }
    bool GotoPreset(int d, unsigned o, int index, int speed) {
        return Note("GotoPreset", d, o, index, speed);
    }
    // A null name is noted as "(null)", while an empty one leaves the line ending in a space.
    bool SetPreset(int d, unsigned o, int index, const char* name) {
        return Note("SetPreset", d, o, index, name);
    }
    bool RemovePreset(int d, unsigned o, int index) { return Note("RemovePreset", d, o, index); }
    bool StartTour(int d, unsigned o, int index) { return Note("StartTour", d, o, index); }
    bool StopTour(int d, unsigned o, int index) { return Note("StopTour", d, o, index); }

    // Many of these methods share a signature, so binding MoveLeft to MoveRight would compile;
    // keep the names paired.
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
    // Affects StartTalk alone; the outcome of a later start comes from FinishLater.
    bool startFails = false;
    bool StartTalk(int device, int port, int rate, int bits, int encode,
                   const Partsdeck::IIntercomConnectionMgrSet::TalkDataHandler*) {
        calls.push_back("start " + std::to_string(device) + " " + std::to_string(port) + " " +
                        std::to_string(rate) + " " + std::to_string(bits) + " " + std::to_string(encode));
        return !startFails;
    }
    // The later start, held until the test finishes it (the talk's handle is its device).
    PlayersTesting::LaterStartFake<int> laterStarts;
    // True means the request was taken, not that the talk started. `answer` is dereferenced, so it
    // must not be null.
    bool StartTalkLater(int device, int port, int rate, int bits, int encode,
                        const Partsdeck::IIntercomConnectionMgrSet::TalkDataHandler*,
                        const Partsdeck::LaterAnswer* answer) {
        calls.push_back("later " + std::to_string(device) + " " + std::to_string(port) + " " +
                        std::to_string(rate) + " " + std::to_string(bits) + " " + std::to_string(encode));
        laterStarts.Hold(device, *answer);
        return true;
    }
    // The first lambda makes the device its own handle; the second routes a stop through
    // StopTalkOf, so it appears in `calls` in order with the rest.
    void FinishLater(size_t index, bool started) {
        laterStarts.Finish(
            index, started, [](int device) { return device; }, [this](int device) { StopTalkOf(device); });
    }
    bool StopTalkOf(int device) {
        calls.push_back("stop " + std::to_string(device));
        return true;
    }
    bool SetTransferMode(int device, bool mode) {
        calls.push_back("mode " + std::to_string(device) + " " + (mode ? "1" : "0"));
        return true;
    }
    // StartTalkLater is not bound here, so a test of the later start must bind it itself.
    void FillSet(Partsdeck::IIntercomConnectionMgrSet& set) {
        set.StartTalk.bind(this, &FakeIntercom::StartTalk);
        set.StopTalkOf.bind(this, &FakeIntercom::StopTalkOf);
        set.SetTransferMode.bind(this, &FakeIntercom::SetTransferMode);
    }
};

// Device logins of the media component: the latest login and the ports.
struct FakeLogins {
    // Matches the device for which FakePtz gives object ids; with another login GetObjectID
    // answers 0.
    int lastLogin = 11;
    int LastLogin() { return lastLogin; }
    int PortOf(int device) { return device == 11 ? 37777 : 80; }
};

}  // namespace PtzTesting
