/*
 * Each fake keeps public state that a test sets before a call or reads after it, and its FillSet,
 * where it has one, binds the slots of an interface set to its own methods. The classes under test
 * therefore reach the fake through the ordinary sets, and the fake must outlive the calls made
 * through them. Drawing and stream data may arrive on other threads, so the recorder and the data
 * handlers work under a mutex. Timers run only when the test fires them, which keeps the tests
 * independent of real time.
 */
#pragma once
// What the calibration classes use of their neighbours, as fakes a test sets: the display's window
// keys, rectangles and event-handler tables, a drawing object that notes every call, the players'
// data signal, the device logins, the live-video opener and the timers.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/CSignal.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPTZLocateSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IRealtimeStreamPlayerSet.h"
#include "interfaces/ITimerSet.h"
#include "interfaces/types/WinEventArgs.h"
#include "media/core/IWinEventHandler.h"
#include "media/ptz/tests/PtzFakes.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace CalibrationTesting {

using Partsdeck::IPlayerMgrSet;

// A drawing object that notes what it was asked to draw, one line per call.
class RecordingRender : public Panekit::IWindowRender {
  public:
    // Holds the end points as they were passed, with no regard to the device context or rectangle
    // of the call.
    struct Line {
        Panekit::wpPoint from;
        Panekit::wpPoint to;
        float width;
        Panekit::wpColor colour;
    };
    // Text and pen are copies, so a record stays as drawn even when the caller changes its pen for
    // the next line.
    struct Text {
        Panekit::wpPoint at;
        std::string text;
        Panekit::wpPen pen;
    };

    // Empties the three recordings only; the picture size and the place colour a test has set stay
    // in force.
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex);
        lines.clear();
        texts.clear();
        fills.clear();
    }

    // Leaves no record, like the other empty overrides below: a test can check only lines, texts
    // and filled rectangles.
    void DrawRectangle(HDC, const wpRect*, Panekit::wpPoint, Panekit::wpPoint, int, float, Panekit::wpColor) override {}
    void DrawLine(HDC, const wpRect*, Panekit::wpPoint from, Panekit::wpPoint to, int, float width,
                  Panekit::wpColor colour) override {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(Line{from, to, width, colour});
    }
    void DrawPointMark(HDC, Panekit::wpPoint, int, float, Panekit::wpColor, int) override {}
    void FillTwoColours(HDC, const wpRect*, Panekit::wpPoint, Panekit::wpPoint, Panekit::wpColor,
                        Panekit::wpColor) override {}
    void FillRectangle(HDC, const wpRect*, Panekit::wpPoint corner, Panekit::wpPoint opposite,
                       Panekit::wpColor) override {
        std::lock_guard<std::mutex> lock(mutex);
        // The two corners are stored in the order given, without sorting, so a rectangle drawn
        // from bottom right to top left keeps its right edge in the first member.
        fills.push_back(wpRect{corner.x, corner.y, opposite.x, opposite.y});
    }
    bool MeasureText(HDC, const wpRect*, const Panekit::wpPen* pen, const char* text, float* width,
                     float* height) override {
        // Half the pen's size per character, the pen's size high.
        *width = static_cast<float>(std::string(text).size()) * pen->size / 2;
        *height = pen->size;
        // The result depends on nothing but length and pen size, so positions can be worked out by
        // hand: ten characters with a pen of 30 measure 150 wide and 30 high. The pen, the text
        // and both outputs must not be null.
        return true;
    }
    void DrawTextInBox(HDC, const wpRect*, Panekit::wpPoint corner, Panekit::wpPoint, const Panekit::wpPen* pen,
                       const char* text, int, int, int) override {
        std::lock_guard<std::mutex> lock(mutex);
        // Only the first corner is kept as the position, so boxed and free texts end up in one
        // list in the order they were drawn.
        texts.push_back(Text{corner, text, *pen});
    }
    void DrawTextAt(HDC, Panekit::wpPoint at, const Panekit::wpPen* pen, const char* text, int, int) override {
        std::lock_guard<std::mutex> lock(mutex);
        texts.push_back(Text{at, text, *pen});
    }
    void DrawEllipse(HDC, float, float, float, float, float, Panekit::wpColor) override {}
    void DrawBox(HDC, float, float, float, float, float, Panekit::wpColor) override {}
    void FillEllipse(HDC, float, float, float, float, float, Panekit::wpColor, Panekit::wpColor) override {}
    // Gives the same colour for any point, so a test can recognise a pen that took its colour from
    // the picture.
    Panekit::wpColor GetColorAt(HDC, const wpRect*, Panekit::wpPoint) override { return placeColour; }
    void DrawPolygonLabel(HDC, int, const char*, const Panekit::wpPoint*, int, int, float, float, float, float, int,
                          int) override {}
    void DrawArrow(HDC, Panekit::wpPoint, Panekit::wpPoint, float, Panekit::wpColor) override {}
    bool DrawImageFile(HDC, const char*, float, float, float, float, float, float) override { return false; }
    // Every named picture reads as one of the set size; none with a width of 0.
    bool GetImageSize(const char* path, int* width, int* height) override {
        *width = pictureWidth;
        *height = pictureHeight;
        // Both sizes have been written by now even when the answer is false, so a caller has to
        // look at the result and not at the numbers.
        return path != nullptr && *path != '\0' && pictureWidth > 0;
    }
    bool CreateVirtualImage(std::shared_ptr<Panekit::IVirtualImage>*, int, int) override { return false; }

    // The recording methods and Clear take this lock themselves and it is not recursive, so it
    // must not be held while calling them.
    std::mutex mutex;
    int pictureWidth = 640;
    int pictureHeight = 480;
    std::vector<Line> lines;
    std::vector<Text> texts;
    std::vector<wpRect> fills;
    // Differs from white in all its colour parts, which makes a text drawn in it easy to tell from
    // a white one.
    Panekit::wpColor placeColour{10, 20, 30, 1};
};

// The display as the calibration classes see it: window ids by (node, view), rectangles by window
// id, the event handlers of each window key, the drag flag, the views shown and the selection.
struct FakeDisplay {
    // A pair that is not entered here has no window, and GetWindowId answers -1 for it.
    std::map<std::pair<int, int>, int> windowIds;
    std::map<int, wpRect> rects;  // by window id: display and client rectangle alike
    // Kept in order of registration, which is the order in which a mouse event is offered to them.
    std::map<int, std::vector<Foundation::IWinEventHandler*>> handlers;
    // One (window, value) pair per SetWindowViewState call, oldest first, so switching on and off
    // again leaves two entries.
    std::vector<std::pair<int, int>> dragFlags;
    std::vector<std::string> shown;
    int selected = 0;
    int nodeCount = 0;
    RecordingRender render;
    // Set to false to make Renderer return null and so test drawing without a drawing object.
    bool hasRender = true;

    // Looks the pair up with find and not with the index operator, which would add a window with
    // id 0 for an unknown pair.
    int GetWindowId(int node, int view) {
        auto found = windowIds.find({node, view});
        return found == windowIds.end() ? -1 : found->second;
    }
    int GetSelected() { return selected; }
    int GetNodeCount() { return nodeCount; }
    // An unknown window gets an empty rectangle at the origin instead of a failure.
    wpRect RectOf(int window) {
        auto found = rects.find(window);
        return found == rects.end() ? wpRect{0, 0, 0, 0} : found->second;
    }
    // Does not look for duplicates: a handler registered twice stands in the list twice and has to
    // be unregistered twice, so a test can notice a double registration.
    bool Register(int key, Foundation::IWinEventHandler* handler) {
        handlers[key].push_back(handler);
        return true;
    }
    // Takes out the first match only and returns at once, since erasing makes the loop's iterator
    // invalid. False means that the handler was not registered under this key.
    bool Unregister(int key, Foundation::IWinEventHandler* handler) {
        auto& list = handlers[key];
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (*it == handler) {
                list.erase(it);
                return true;
            }
        }
        return false;
    }
    bool SetViewState(int window, int value) {
        dragFlags.emplace_back(window, value);
        return true;
    }
    bool ShowViews(int count, int begin, int mode) {
        // The three numbers are joined into one text, so a call with 4, 0 and 1 is compared as
        // "4,0,1".
        shown.push_back(std::to_string(count) + "," + std::to_string(begin) + "," + std::to_string(mode));
        return true;
    }
    // Windows share one recorder, so drawings for different windows mix in the same lists.
    Panekit::IWindowRender* Renderer(int, HDC) { return hasRender ? &render : nullptr; }

    // Display and client rectangle are bound to the same method, so a test enters one rectangle
    // per window and cannot give the two different values.
    void FillSet(Partsdeck::IMultiNodeDisplayMgrSet& set) {
        set.GetWindowId.bind(this, &FakeDisplay::GetWindowId);
        set.GetSelectedWindowId.bind(this, &FakeDisplay::GetSelected);
        set.GetNodeCount.bind(this, &FakeDisplay::GetNodeCount);
        set.GetWindowDisplayRect.bind(this, &FakeDisplay::RectOf);
        set.GetWindowClientRect.bind(this, &FakeDisplay::RectOf);
        set.RegisterWinEventHandler.bind(this, &FakeDisplay::Register);
        set.UnregisterWinEventHandler.bind(this, &FakeDisplay::Unregister);
        set.SetWindowViewState.bind(this, &FakeDisplay::SetViewState);
        set.ShowViews.bind(this, &FakeDisplay::ShowViews);
        set.GetWindowRenderer.bind(this, &FakeDisplay::Renderer);
    }
};

// The players' data signal and status connections, on top of the PTZ tests' players.
struct FakeStreamPlayers : PtzTesting::FakePlayers {
    // Guarded by the inherited mutex, because handlers may be connected while a delivery copies
    // the list.
    std::map<int, std::vector<IPlayerMgrSet::DecodedFrameHandler>> data;
    // Counts calls, including those for a handler already connected. The handler list alone would
    // look the same after one connect or two.
    int dataConnects = 0;

    // A handler already in the list is not added again, yet the call succeeds, so a delivery
    // reaches it once however often it was connected.
    bool ConnectData(int playerId, IPlayerMgrSet::DecodedFrameHandler handler) {
        std::lock_guard<std::mutex> lock(mutex);
        ++dataConnects;
        auto& list = data[playerId];
        for (auto& known : list) {
            if (known == handler) {
                return true;
            }
        }
        list.push_back(handler);
        return true;
    }
    // Finds the handler by equality, so it must be built from the same object and method as at the
    // connect; false when there is no such handler.
    bool DisconnectData(int playerId, IPlayerMgrSet::DecodedFrameHandler handler) {
        std::lock_guard<std::mutex> lock(mutex);
        auto& list = data[playerId];
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (*it == handler) {
                list.erase(it);
                return true;
            }
        }
        return false;
    }
    // Works on the status handlers that the inherited connect methods fill, and removes one match
    // per call.
    bool DisconnectStatus(int playerId, IPlayerMgrSet::StatusHandler handler) {
        auto& list = statuses[playerId];
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (*it == handler) {
                list.erase(it);
                return true;
            }
        }
        return false;
    }
    // A player that nobody connected to counts as 0; the lookup adds an empty list for it.
    size_t DataCount(int playerId) {
        std::lock_guard<std::mutex> lock(mutex);
        return data[playerId].size();
    }
    // A text the stream carries, delivered on a thread of its own as the player's data signal is.
    void Deliver(int playerId, const std::string& text) {
        // The handlers are called from a copy and without the lock, so one of them may connect or
        // disconnect during the delivery without a deadlock. One removed meanwhile is still called
        // this time.
        std::vector<IPlayerMgrSet::DecodedFrameHandler> handlers;
        {
            std::lock_guard<std::mutex> lock(mutex);
            handlers = data[playerId];
        }
        std::vector<char> bytes(text.begin(), text.end());
        // The terminator is in the buffer but not in the size passed on: "abc" takes four bytes
        // and is announced as 3.
        bytes.push_back('\0');
        // Joining before the return keeps the captured locals alive for the thread and means that
        // the handlers have finished when Deliver returns. A handler must not wait for the thread
        // that called Deliver.
        std::thread([&] {
            for (auto& handler : handlers) {
                handler(playerId, bytes.data(), 0, static_cast<long>(text.size()), 0, nullptr);
            }
        }).join();
    }

    void FillSet(IPlayerMgrSet& set) {
        // The cast to the base gives the object the same class as the bound method; the slots for
        // data and for status disconnects go to this struct instead.
        set.GetActivePlayer.bind(static_cast<FakePlayers*>(this), &FakePlayers::GetActivePlayer);
        set.GetPlayChannel.bind(static_cast<FakePlayers*>(this), &FakePlayers::GetPlayChannel);
        set.ConnectDraw.bind(static_cast<FakePlayers*>(this), &FakePlayers::ConnectDraw);
        set.DisconnectDraw.bind(static_cast<FakePlayers*>(this), &FakePlayers::DisconnectDraw);
        set.ConnectPlayerStatus.bind(static_cast<FakePlayers*>(this), &FakePlayers::ConnectPlayerStatus);
        set.ConnectAllPlayerStatus.bind(static_cast<FakePlayers*>(this), &FakePlayers::ConnectAllPlayerStatus);
        set.DisconnectPlayerStatus.bind(this, &FakeStreamPlayers::DisconnectStatus);
        set.ConnectDecodedFrame.bind(this, &FakeStreamPlayers::ConnectData);
        set.DisconnectDecodedFrame.bind(this, &FakeStreamPlayers::DisconnectData);
    }
};

// Live video opened per (device, node, channel), the latest login, PTZ locate switched per window.
struct FakeVideo {
    int lastLogin = 11;
    // One text per call with device, node, view, channel, stream and protocol separated by blanks,
    // such as "11 0 0 3 1 0".
    std::vector<std::string> opened;
    std::vector<std::string> locates;
    int LastLogin() { return lastLogin; }
    // Succeeds with 1 whatever the arguments, so a test finds a wrong argument in the recorded
    // text and not in the result.
    int Connect(int device, int node, int view, int channel, int stream, int protocol) {
        opened.push_back(std::to_string(device) + " " + std::to_string(node) + " " + std::to_string(view) + " " +
                         std::to_string(channel) + " " + std::to_string(stream) + " " + std::to_string(protocol));
        return 1;
    }
    bool Locate(int window, bool enable) {
        locates.push_back(std::to_string(window) + (enable ? " on" : " off"));
        return true;
    }
};

// Timers the test fires itself.
struct FakeTimers {
    // Holds copies of the handlers under their ids; an entry lasts until Kill, so the size is the
    // number of timers still running.
    std::map<uint64_t, Partsdeck::ITimerSet::Handler> timers;
    // Keeps the interval of a timer that has been killed too, so it tells what was asked for and
    // not what still runs.
    std::vector<uint64_t> intervals;
    uint64_t next = 100;
    // The id is raised before use, so the first timer gets 101 and the next 102. The interval is
    // noted but starts nothing.
    uint64_t Add(uint64_t interval, const Partsdeck::ITimerSet::Handler* handler) {
        intervals.push_back(interval);
        timers[++next] = *handler;
        return next;
    }
    // False for an id that is unknown or already killed.
    bool Kill(uint64_t id) { return timers.erase(id) != 0; }
    // Runs the timers once in order of their ids, whatever their intervals, and leaves them in
    // place. The map is being walked meanwhile, so a handler must not kill its own timer.
    void FireAll() {
        for (auto& entry : timers) {
            entry.second(entry.first);
        }
    }
    void FillSet(Partsdeck::ITimerSet& set) {
        set.AddTimer.bind(this, &FakeTimers::Add);
        set.KillTimer.bind(this, &FakeTimers::Kill);
    }
};

}  // namespace CalibrationTesting
