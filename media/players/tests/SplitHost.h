#pragma once
// A host for the split modes: the framework's registries and host signals, the play library and the
// overlay drawer stand-ins loaded by module name from the install folder, and small fakes of the
// player manager (one player on a real play port), the window-event manager and the display (a
// 640 x 480 window whose renderer records what is drawn). Tasks handed over from other threads wait
// until the test runs them.
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/CHostRegistries.h"
#include "framework/CHostSignals.h"
#include "framework/CSignal.h"
#include "framework/ComponentContext.h"
#include "framework/ITask.h"
#include "framework/JsonText.h"
#include "framework/ModuleManager.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "framework/tests/HostTestKit.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IWinEventManagerSet.h"
#include "interfaces/types/WinEventArgs.h"
#include "media/core/OverlayDrawer.h"
#include "media/players/PlayLibrary.h"
#include "sdkshelf/panekit/PanekitApi.h"
#include "sdkshelf/reelcast/ReelcastSim.h"
#include "sdkshelf/sketchlay/SketchlaySim.h"

namespace SplitTesting {

// What a renderer was asked to draw.
struct Drawn {
    std::string what;  // "rect" or "line"
    Panekit::wpPoint from;
    Panekit::wpPoint to;
    float width;
    Panekit::wpColor colour;
};

// Records rectangles and lines; a test may hold the drawing thread inside a line.
class RecordingRenderer : public Panekit::IWindowRender {
  public:
    void DrawRectangle(HDC, const wpRect*, Panekit::wpPoint a, Panekit::wpPoint b, int, float width,
                       Panekit::wpColor colour) override {
        // HoldLines has no effect on rectangles; they are recorded as soon as the mutex is free.
        Add({"rect", a, b, width, colour});
    }
    void DrawLine(HDC, const wpRect*, Panekit::wpPoint a, Panekit::wpPoint b, int, float width,
                  Panekit::wpColor colour) override {
        std::unique_lock<std::mutex> lock(mutex_);
        // Raised before the wait, so that WaitInLine can see the parked thread. The wait gives up
        // the mutex, which lets the test call Take or HoldLines meanwhile.
        inLine_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !holdLines_; });
        inLine_ = false;
        // Recorded only once the hold is lifted, so a Take during the hold does not contain the
        // line that is being held.
        drawn_.push_back({"line", a, b, width, colour});
    }
    // This call and those below it leave no entry, so a test that counts entries counts rectangles
    // and lines only.
    void DrawPointMark(HDC, Panekit::wpPoint, int, float, Panekit::wpColor, int) override {}
    void FillTwoColours(HDC, const wpRect*, Panekit::wpPoint, Panekit::wpPoint, Panekit::wpColor,
                        Panekit::wpColor) override {}
    void FillRectangle(HDC, const wpRect*, Panekit::wpPoint, Panekit::wpPoint, Panekit::wpColor) override {}
    // Reports failure and leaves both outputs untouched, so a caller must not read a size from
    // them.
    bool MeasureText(HDC, const wpRect*, const Panekit::wpPen*, const char*, float*, float*) override { return false; }
    void DrawTextInBox(HDC, const wpRect*, Panekit::wpPoint, Panekit::wpPoint, const Panekit::wpPen*, const char*, int,
                       int, int) override {}
    void DrawTextAt(HDC, Panekit::wpPoint, const Panekit::wpPen*, const char*, int, int) override {}
    void DrawEllipse(HDC, float, float, float, float, float, Panekit::wpColor) override {}
    void DrawBox(HDC, float, float, float, float, float, Panekit::wpColor) override {}
    void FillEllipse(HDC, float, float, float, float, float, Panekit::wpColor, Panekit::wpColor) override {}
    void DrawPolygonLabel(HDC, int, const char*, const Panekit::wpPoint*, int, int, float, float, float, float, int,
                          int) override {}
    void DrawArrow(HDC, Panekit::wpPoint, Panekit::wpPoint, float, Panekit::wpColor) override {}
    bool DrawImageFile(HDC, const char*, float, float, float, float, float, float) override { return false; }
    bool GetImageSize(const char*, int*, int*) override { return false; }
    bool CreateVirtualImage(std::shared_ptr<Panekit::IVirtualImage>*, int, int) override { return false; }

    // Empties the record as well, so each call returns only what was drawn since the one before.
    std::vector<Drawn> Take() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<Drawn> drawn;
        drawn.swap(drawn_);
        return drawn;
    }
    // A hold must be lifted before the drawing thread is joined, since nothing else wakes a thread
    // parked in DrawLine.
    void HoldLines(bool hold) {
        std::lock_guard<std::mutex> lock(mutex_);
        holdLines_ = hold;
        changed_.notify_all();
    }
    // Needs HoldLines(true) first. Without a hold DrawLine raises and lowers inLine_ under one
    // lock, so a waiter never sees it raised and blocks for good: there is no timeout.
    void WaitInLine() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return inLine_; });
    }

  private:
    void Add(const Drawn& drawn) {
        std::lock_guard<std::mutex> lock(mutex_);
        drawn_.push_back(drawn);
    }

    // Guards the record and both flags, because a test may draw on a second thread while it reads
    // on its own.
    std::mutex mutex_;
    // Serves both directions, the test waiting for inLine_ and the drawing thread waiting for the
    // end of the hold, hence notify_all at each change.
    std::condition_variable changed_;
    std::vector<Drawn> drawn_;
    bool holdLines_ = false;
    bool inLine_ = false;
};

// The two ids differ, so a mode that passes one for the other gets the answer for an unknown id:
// GetPlayPort(100) is -1.
constexpr int kWindow = 100;
constexpr int kPlayer = 7;

// The player manager of one player in window kWindow.
struct FakePlayers {
    // Stays -1 until SetUp gets a port from the play library.
    int port = -1;
    // The picture size, apart from the window's fixed 640 x 480. A test that needs another scale
    // sets it before it makes the mode.
    int width = 640;
    int height = 480;
    // A test sets -1 here for a window without a player; any window other than kWindow gets 0 from
    // GetActivePlayer.
    int activePlayer = kPlayer;
    using DrawSignal = Foundation::CSignal<bool(int, long, HDC)>;
    using DecodedSignal = Foundation::CSignal<bool(int, char*, long, long, long, void*)>;
    using StatusSignal = Foundation::CSignal<bool(int, int, Partsdeck::IPlayerMgrSet::PlayerStatus,
                                                  Partsdeck::IPlayerMgrSet::PlayingSubState)>;
    DrawSignal draw;
    DecodedSignal decoded;
    StatusSignal status;  // of the one player

    int GetPlayPort(int player) { return player == kPlayer ? port : -1; }
    int GetPictureSize(int player, int* w, int* h) {
        *w = player == kPlayer ? width : 0;
        *h = player == kPlayer ? height : 0;
        // The result is 1 for an unknown player too; only the size of 0 x 0 tells the two cases
        // apart.
        return 1;
    }
    int GetActivePlayer(int windowId) { return windowId == kWindow ? activePlayer : 0; }
    int GetNodeOfPlayer(int player) { return player == kPlayer ? kWindow : -1; }
    // The window id is dropped and all handlers share one signal. A draw emitted for another
    // window therefore reaches the mode as well, and the mode has to compare the window id itself.
    bool ConnectDraw(int, Partsdeck::IPlayerMgrSet::DrawHandler handler, Foundation::ISignal::IDestructor* owner) {
        return draw.ConnectDelegate(handler, owner);
    }
    bool DisconnectDraw(int, Partsdeck::IPlayerMgrSet::DrawHandler handler) { return draw.DisconnectDelegate(handler); }
    // Like ConnectDraw this ignores its first argument, but no owner is handed to the signal here.
    bool ConnectDecoded(int, Partsdeck::IPlayerMgrSet::DecodedFrameHandler handler) {
        return decoded.ConnectDelegate(handler);
    }
    bool DisconnectDecoded(int, Partsdeck::IPlayerMgrSet::DecodedFrameHandler handler) {
        return decoded.DisconnectDelegate(handler);
    }
    bool ConnectStatus(int player, Partsdeck::IPlayerMgrSet::StatusHandler handler) {
        // For another player the test on the left stops the expression: nothing is connected and
        // the caller gets false.
        return player == kPlayer && status.ConnectDelegate(handler);
    }
    bool DisconnectStatus(int player, Partsdeck::IPlayerMgrSet::StatusHandler handler) {
        return player == kPlayer && status.DisconnectDelegate(handler);
    }
};

struct FakeWinEvents {
    std::mutex mutex;
    std::vector<Foundation::IWinEventHandler*> handlers;
    bool Register(int, Foundation::IWinEventHandler* handler) {
        std::lock_guard<std::mutex> lock(mutex);
        // Duplicates are not filtered out, so a handler registered twice counts twice when a test
        // looks at the list.
        handlers.push_back(handler);
        return true;
    }
    bool Unregister(int, Foundation::IWinEventHandler* handler) {
        std::lock_guard<std::mutex> lock(mutex);
        // Removes every entry of this handler. The result is true even when there was none, so a
        // test checks the list, not the result.
        handlers.erase(std::remove(handlers.begin(), handlers.end(), handler), handlers.end());
        return true;
    }
};

struct FakeDisplay {
    RecordingRenderer renderer;
    int selected = kWindow;
    int GetSelectedWindowId() { return selected; }
    // An unknown window has an empty rectangle, all four edges 0.
    wpRect GetWindowDisplayRect(int windowId) { return windowId == kWindow ? wpRect{0, 0, 640, 480} : wpRect{}; }
    // The device context plays no part: any draw into kWindow ends in the same record, which is
    // why tests can emit a null one.
    Panekit::IWindowRender* GetWindowRenderer(int windowId, HDC) {
        return windowId == kWindow ? &renderer : nullptr;
    }
};

class SplitHost : public ::testing::Test {
  protected:
    // The sink refers to this object while texts_, declared further down, is not yet constructed,
    // so no page text may be sent before the constructor is done.
    SplitHost() : registries_(Foundation::CPageCallDispatcher::TextSink(this, &SplitHost::OnPageText)) {}

    void SetUp() override {
        const char* out = std::getenv("PP_OUT_DIR");
        // The library modules are looked for in PP_OUT_DIR, or in the current directory when that
        // is not set.
        modules_.SetHostFolder(out == nullptr ? "." : out);
        registries_.FillContext(context_, &modules_);
        context_.ResolveFunction.bind(&modules_, &ModuleManager::ResolveFunction);
        context_.SendPageText.bind(this, &SplitHost::OnPageText);
        context_.RunAndReleaseTask.bind(&tasks_, &HostTesting::TaskQueue::RunAndRelease);
        signals_.RegisterIn(registries_.Signals());
        registries_.Signals().RegisterSignal("AlarmInfo", &alarmInfo_);
        registries_.Signals().RegisterSignal("IvsDrawOpen", &ivsDrawOpen_);
        registries_.Signals().RegisterSignal("videoPlayWinRegionChangeSignal", &regionChange_);
        // A module or function that is not found ends SetUp here, before the calls below would go
        // through a null pointer.
        ASSERT_NE(Sim<ReelcastSim::ResetFn>(Avcore::kPlayLibraryModule, "REEL_Sim_Reset"), nullptr);
        ASSERT_NE(Sim<SketchlaySim::ResetFn>(Avcore::kOverlayDrawerModule, "SKETCH_Sim_Reset"), nullptr);
        Sim<ReelcastSim::ResetFn>(Avcore::kPlayLibraryModule, "REEL_Sim_Reset")();
        Sim<SketchlaySim::ResetFn>(Avcore::kOverlayDrawerModule, "SKETCH_Sim_Reset")();
        ASSERT_EQ(Avcore::Reel::GetFreePort(&context_, &players_.port), 1);
        RegisterSets();
    }

    void TearDown() override {
        // Leftover tasks, such as the deletion of a mode, must run while the interface sets are
        // still registered, because a mode disconnects its handlers through them.
        RunTasks();
        registries_.ClearMethods();
        registries_.ClearInterfaces();
        Sim<ReelcastSim::ResetFn>(Avcore::kPlayLibraryModule, "REEL_Sim_Reset")();
        Sim<SketchlaySim::ResetFn>(Avcore::kOverlayDrawerModule, "SKETCH_Sim_Reset")();
    }

    // Only the methods bound here lead to a fake; the others stay as RegisterEmptySet made them.
    // The delegates point at the fixture's own members, so a test changes an answer by setting a
    // field, and the next call already returns it.
    void RegisterSets() {
        auto players = Register<Partsdeck::IPlayerMgrSet>();
        players->GetPlayPort.bind(&players_, &FakePlayers::GetPlayPort);
        players->GetPictureSize.bind(&players_, &FakePlayers::GetPictureSize);
        players->GetActivePlayer.bind(&players_, &FakePlayers::GetActivePlayer);
        players->GetNodeOfPlayer.bind(&players_, &FakePlayers::GetNodeOfPlayer);
        players->ConnectDraw.bind(&players_, &FakePlayers::ConnectDraw);
        players->DisconnectDraw.bind(&players_, &FakePlayers::DisconnectDraw);
        players->ConnectDecodedFrame.bind(&players_, &FakePlayers::ConnectDecoded);
        players->DisconnectDecodedFrame.bind(&players_, &FakePlayers::DisconnectDecoded);
        players->ConnectPlayerStatus.bind(&players_, &FakePlayers::ConnectStatus);
        players->DisconnectPlayerStatus.bind(&players_, &FakePlayers::DisconnectStatus);
        auto winEvents = Register<Partsdeck::IWinEventManagerSet>();
        winEvents->RegisterWinEventHandler.bind(&winEvents_, &FakeWinEvents::Register);
        winEvents->UnregisterWinEventHandler.bind(&winEvents_, &FakeWinEvents::Unregister);
        auto display = Register<Partsdeck::IMultiNodeDisplayMgrSet>();
        display->GetSelectedWindowId.bind(&display_, &FakeDisplay::GetSelectedWindowId);
        display->GetWindowDisplayRect.bind(&display_, &FakeDisplay::GetWindowDisplayRect);
        display->GetWindowRenderer.bind(&display_, &FakeDisplay::GetWindowRenderer);
    }

    template <class Set>
    Foundation::CSharedPtr<Set> Register() {
        return HostTesting::RegisterEmptySet<Set>(registries_);
    }

    template <class Fn>
    Fn Sim(const char* module, const char* name) {
        return reinterpret_cast<Fn>(modules_.ResolveFunction(module, name));
    }
    // A copy of the state at this moment; call it again after each step that should change it.
    ReelcastSim::PortState Port() {
        ReelcastSim::PortState state{};
        Sim<ReelcastSim::GetPortStateFn>(Avcore::kPlayLibraryModule, "REEL_Sim_GetPortState")(players_.port, &state);
        return state;
    }
    // Flat numbers, four to a region in the order left, top, right, bottom; the length counts
    // numbers, not regions. Three sub-views give 12.
    std::vector<int> SplitRecord() {
        const ReelcastSim::PortState state = Port();
        return std::vector<int>(state.splitRecord, state.splitRecord + state.splitRecordLength);
    }
    SketchlaySim::PortState Drawer() {
        SketchlaySim::PortState state{};
        Sim<SketchlaySim::GetPortStateFn>(Avcore::kOverlayDrawerModule, "SKETCH_Sim_GetPortState")(players_.port,
                                                                                                   &state);
        return state;
    }
    std::string DrawerLog() {
        // Room for 65536 characters; the call returns how many it wrote, and the string is then
        // cut to that length.
        std::string text(1 << 16, '\0');
        text.resize(static_cast<size_t>(Sim<SketchlaySim::GetCallLogFn>(Avcore::kOverlayDrawerModule,
                                                                        "SKETCH_Sim_GetCallLog")(
            text.data(), static_cast<int>(text.size()))));
        return text;
    }
    std::string PlayLibraryLog() {
        std::string text(1 << 16, '\0');
        text.resize(static_cast<size_t>(Sim<ReelcastSim::GetCallLogFn>(
            Avcore::kPlayLibraryModule, "REEL_Sim_GetCallLog")(text.data(), static_cast<int>(text.size()))));
        return text;
    }
    void ClearPlayLibraryLog() {
        Sim<ReelcastSim::ClearCallLogFn>(Avcore::kPlayLibraryModule, "REEL_Sim_ClearCallLog")();
    }
    void ClearDrawerLog() { Sim<SketchlaySim::ClearCallLogFn>(Avcore::kOverlayDrawerModule, "SKETCH_Sim_ClearCallLog")(); }
    // Plays the script on the player's port and waits until the drawer reported every step.
    void PlayTargets(const std::string& script) {
        // A result below zero means there are no steps to wait for. An ASSERT leaves only this
        // function, so the test that called it still goes on.
        ASSERT_GE(Sim<SketchlaySim::PlayTargetsFn>(Avcore::kOverlayDrawerModule, "SKETCH_Sim_PlayTargets")(
                      players_.port, script.c_str()),
                  0);
        ASSERT_EQ(Sim<SketchlaySim::WaitTargetsFn>(Avcore::kOverlayDrawerModule, "SKETCH_Sim_WaitTargets")(
                      players_.port, 5000),
                  1);
    }

    // Tasks come at once on the test's thread; those from other threads wait for RunTasks.
    void RunTasks() { tasks_.Pump(); }
    // Shows a task that another thread has handed over but that has not run yet.
    size_t PendingTasks() { return tasks_.Pending(); }

    // Each call has a fresh id, so its reply cannot be mistaken for an earlier one. The reply is
    // read straight after the dispatch; a method that answers later is not seen here.
    Json::Value Call(const std::string& method, const Json::Value& params) {
        HostTesting::DispatchCall(registries_, ++nextId_, method, params);
        return texts_.Reply(nextId_)["result"];
    }
    std::vector<Json::Value> Events(const std::string& name) { return texts_.EventParams(name); }
    // Replies from the registries and texts sent through the context both end here, so Call and
    // Events search the same store.
    void OnPageText(const char* text) { texts_.Add(text); }

    // The event lies in kWindow with the same rectangle as GetWindowDisplayRect gives, so x and y
    // are pixels of a 640 x 480 window.
    static WinEventArgs Event(int kind, int x, int y, double wheel = 0) {
        WinEventArgs event{};
        event.kind = kind;
        event.windowKey = kWindow;
        event.windowRect = wpRect{0, 0, 640, 480};
        event.x = x;
        event.y = y;
        event.wheelDelta = wheel;
        return event;
    }

    // Declared first and so destroyed last, after the members that were set up with it.
    ModuleManager modules_;
    Foundation::CHostRegistries registries_;
    ComponentContext context_{};
    Foundation::CHostSignals signals_;
    Foundation::CSignal2<int, int> alarmInfo_;
    Foundation::CSignal2<int, bool> ivsDrawOpen_;
    Foundation::CSignal2<int, const wpRect&> regionChange_;
    FakePlayers players_;
    FakeWinEvents winEvents_;
    FakeDisplay display_;
    HostTesting::TaskQueue tasks_;
    HostTesting::PageTexts texts_;
    int nextId_ = 0;
};

}  // namespace SplitTesting
