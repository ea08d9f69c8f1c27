// Keep regions over small fakes: a recording rule shape behind the shape factory and a timer set
// whose timers the test fires, on top of the overlay host's display and players.
#include "media/overlays/CKeepRegionOPCtrl.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "interfaces/IRulepenFactorySet.h"
#include "interfaces/ITimerSet.h"
#include "media/overlays/tests/OverlayHost.h"
#include "media/players/CTimer.h"
#include "media/players/tests/TimerHost.h"

namespace {

using Rulepen::wpPoint;

// A rule shape that records what it is told.
class RecordingShape final : public Rulepen::IRulepen {
  public:
    ~RecordingShape() override = default;
    // Keeps a copy of the callback, so the caller's object need not live on. Null leaves an empty
    // callback, and Complete then answers false.
    bool SetEventCallback(const EventCallback* c) override {
        callback = c != nullptr ? *c : EventCallback();
        return Log("SetEventCallback");
    }
    bool Init(const char*, const char*, const char*) override { return Log("Init"); }
    const char* GetConfigData() override { return ""; }
    bool SetShowName(const char* name) override { return Log(std::string("SetShowName ") + name); }
    // Drops the points as well as logging the call, so a test can see that a rectangle was really
    // cleared and not merely that the method was called.
    bool Redraw() override {
        points.clear();
        return Log("Redraw");
    }
    // `out` may be null when only the return value is wanted. That value depends on one thing:
    // whether exactly four points are held.
    int GetPoints(std::vector<wpPoint>* out) override {
        if (out != nullptr) {
            *out = points;
        }
        return points.size() == 4 ? 9 : 1;
    }
    bool Select(bool on) override { return Log(on ? "Select 1" : "Select 0"); }
    bool IsSelected() override { return false; }
    bool Enable(bool on) override {
        enabled = on;
        return Log(on ? "Enable 1" : "Enable 0");
    }
    // The flag is logged as 0 or 1 ahead of the colour, so "SetColor 1 0 255 0" is green for the
    // selected state.
    bool SetColor(bool selected, int r, int g, int b) override {
        return Log("SetColor " + std::to_string(selected) + " " + std::to_string(r) + " " + std::to_string(g) + " " +
                   std::to_string(b));
    }
    // Only logs. The shape belongs to Fakes, so a test may go on reading it after the control has
    // let go of it.
    bool Detach() override { return Log("Detach"); }

    // The user finishes a rectangle: the shape tells its callback as the rectangle shape does.
    bool Complete(float left, float top, float right, float bottom) {
        // The corners run from the left top one through right top and right bottom to left bottom.
        // They are stored before the callback runs, so GetPoints gives the same four if the
        // control asks from inside it. The answer is the callback's own: true when the control
        // took the report.
        points = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
        int count = static_cast<int>(points.size());
        return !callback.empty() && callback(this, 0, points.data(), &count);
    }

    std::vector<std::string> calls;
    std::vector<wpPoint> points;
    EventCallback callback;
    bool enabled = false;

  private:
    // Answers true for every call, so the overrides can log and report success in one statement.
    bool Log(const std::string& call) {
        calls.push_back(call);
        return true;
    }
};

// Stands behind the shape factory, the timer set and the player's channel lookup. It owns what it
// hands out, so its records can still be read after the control is gone.
struct Fakes {
    // Held by pointer, so the vector may grow without moving a shape whose address the control or
    // a test already has.
    std::vector<std::unique_ptr<RecordingShape>> shapes;
    std::vector<std::string> created;  // "type node player"
    Rulepen::IRulepen* CreateShape(const char* type, int node, int player, const ComponentContext*) {
        // Logged before the type is looked at, so a refused request shows up here too.
        created.push_back(std::string(type) + " " + std::to_string(node) + " " + std::to_string(player));
        if (std::string(type) != "Rectangle") {
            return nullptr;
        }
        shapes.push_back(std::make_unique<RecordingShape>());
        return shapes.back().get();
    }

    // Timers fire only when the test says so.
    struct Timer {
        uint64_t interval;
        Partsdeck::ITimerSet::Handler handler;
    };
    std::map<uint64_t, Timer> timers;
    // Killing only notes the id and leaves the entry in `timers`. A handler may therefore kill its
    // own timer while FireLiveTimers walks the map, and a test can still read the interval of a
    // killed timer.
    std::set<uint64_t> killed;
    uint64_t nextId = 100;
    uint64_t AddTimer(uint64_t interval, const Partsdeck::ITimerSet::Handler* handler) {
        // Stores a copy of the handler under a fresh id, the first being 101.
        timers[++nextId] = Timer{interval, *handler};
        return nextId;
    }
    bool KillTimer(uint64_t id) {
        killed.insert(id);
        return true;
    }
    // Runs the handler of every timer not killed; the number run.
    int FireLiveTimers() {
        // Timers are run by rising id and are not removed afterwards: one that is not killed runs
        // again on the next call. A timer added by a handler gets a higher id and so runs in the
        // same round.
        int run = 0;
        for (auto& [id, timer] : timers) {
            if (killed.count(id) == 0) {
                timer.handler(id);
                ++run;
            }
        }
        return run;
    }
    // Player 7 gives channel 70, so an event that carried the player in place of the channel would
    // be noticed.
    int PlayChannel(int player) { return player * 10; }
};

// Work handed to the component thread; the caller waits until it ran.
class FunctionTask final : public Foundation::ITask {
  public:
    explicit FunctionTask(std::function<void()> work) : work_(std::move(work)) {}
    // May be called once, and only before the task is posted: after that the task can delete
    // itself at any moment.
    std::future<void> Done() { return done_.get_future(); }
    bool Run() override {
        work_();
        return true;
    }
    // Wakes the waiter and then deletes the task, in that order: a promise destroyed without a
    // value would give the waiter an error instead. As Release follows Run, the waiter wakes after
    // the work is done.
    bool Release() override {
        done_.set_value();
        delete this;
        return true;
    }

  private:
    std::function<void()> work_;
    std::promise<void> done_;
};

class KeepRegionTest : public OverlayTesting::OverlayHost {
  protected:
    // With the real timer service, whose handlers run on a component thread.
    explicit KeepRegionTest(bool timerService = false) {
        // Builds the control over one of two timer sets. By default AddTimer and KillTimer go to
        // the fakes and nothing fires until a test says so. With `timerService` the set is
        // registered empty and a real CTimer is made over a component thread; its two signals are
        // registered before it is built, and the startup signal is emitted only after StartUp.
        auto factory = RegisterEmpty<Partsdeck::IRulepenFactorySet>();
        factory->CreateShape.bind(&keep_, &Fakes::CreateShape);
        auto timers = RegisterEmpty<Partsdeck::ITimerSet>();
        if (timerService) {
            componentThread_ = std::make_unique<PlayersTesting::ComponentThread>();
            context_.RunAndReleaseTask.bind(componentThread_.get(), &PlayersTesting::ComponentThread::Post);
            registries_.Signals().RegisterSignal("TimerStartupSignal", &timerStartup_);
            registries_.Signals().RegisterSignal("TimerStopSignal", &timerStop_);
            timerService_ = std::make_unique<Avcore::CTimer>(&context_);
        } else {
            timers->AddTimer.bind(&keep_, &Fakes::AddTimer);
            timers->KillTimer.bind(&keep_, &Fakes::KillTimer);
        }
        players_->GetPlayChannel.bind(&keep_, &Fakes::PlayChannel);
        // 800 x 600 is the base of every grid value below: x is multiplied by 8191 / 800 and y by
        // 8191 / 600.
        fakes_.screenRects[kWindow] = wpRect{0, 0, 800, 600};
        control_ = std::make_unique<Avcore::CKeepRegionOPCtrl>(&context_);
        StartUp();
        if (timerService) {
            timerStartup_.Emit();
        }
        timers_ = timers;
    }
    ~KeepRegionTest() override {
        // Keep handlers run on the component thread, so the control is destroyed there too: no
        // handler can then be halfway through while it goes. The timer service is stopped and
        // removed only afterwards. In the fake case this block is skipped and the plain reset
        // below does the work.
        if (timerService_) {
            OnComponentThread([this] { control_.reset(); });
            timerStop_.Emit();
        }
        control_.reset();
        timerService_.reset();
    }

    void OnComponentThread(std::function<void()> work) {
        // Must not be called from the component thread itself: it would wait for a task that only
        // that thread can run. The future is taken before Post, because the task deletes itself
        // once it has run.
        auto* task = new FunctionTask(std::move(work));
        std::future<void> done = task->Done();
        componentThread_->Post(task);
        done.wait();
    }
    // Waits until a timer added now, due after `ms`, ran: every earlier timer is due by then.
    void WaitForTimersDueWithin(uint64_t ms) {
        struct Witness {
            std::promise<void> ran;
            int OnTimer(uint64_t) {
                ran.set_value();
                return -1;
            }
        } witness;
        // The handler points at a witness on this function's stack, which is why the function
        // waits for it here. The keep time is 30 ms and the witness is asked for at 150 ms, so the
        // keep timers come due well before it.
        const Partsdeck::ITimerSet::Handler handler(&witness, &Witness::OnTimer);
        std::future<void> ran = witness.ran.get_future();
        timers_->AddTimer(ms, &handler);
        ASSERT_EQ(ran.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    }
    // Rectangles kept on windows 1, 2 and 3, on the component thread; then `andThen` in the same
    // task, before any keep timer can run there.
    void KeepOnThreeWindows(const std::function<void()>& andThen = nullptr) {
        // Everything happens in one task. The keep timers run on the same thread, so even with 30
        // ms none can fire before the task returns, and `andThen` is sure to find all three
        // pending.
        OnComponentThread([this, &andThen] {
            control_->SetKeepRegionTime(30, 0);
            for (int window : {1, 2, 3}) {
                // Each window needs a player before it is activated, as activation is refused
                // without one. Window 3 changes here from player 7 to 13.
                fakes_.activePlayers[window] = window + 10;
                fakes_.screenRects[window] = wpRect{0, 0, 800, 600};
                control_->ActiveKeepRegion(true, window);
                fakes_.selectedWindow = window;
                ShapeOf(window)->Complete(10, 10, 50, 50);
                // Forgets the calls made while setting up and completing the rectangle, so
                // whatever is logged later comes from the keep timer.
                ShapeOf(window)->calls.clear();
            }
            if (andThen) {
                andThen();
            }
        });
    }
    static constexpr int kWindow = 3;  // the selected window, player 7

    // The cast holds because the fake factory makes no other kind of shape; a null answer stays
    // null.
    RecordingShape* ShapeOf(int node) { return static_cast<RecordingShape*>(control_->ShapeOf(node)); }
    // Gives back the page's raw answer and not a bool, so a missing answer differs from false in
    // the comparisons.
    Json::Value Activate(bool enable, int view = kWindow) {
        Json::Value params;
        params["enable"] = enable;
        params["nViewIndex"] = view;
        return Call("ActiveKeepRegion", params);
    }

    // Declared before control_ and so destroyed after it: the shapes are still there when the
    // control goes.
    Fakes keep_;
    Foundation::CSharedPtr<Partsdeck::ITimerSet> timers_;
    Foundation::CSignal0<> timerStartup_;
    Foundation::CSignal0<> timerStop_;
    std::unique_ptr<PlayersTesting::ComponentThread> componentThread_;
    std::unique_ptr<Avcore::CTimer> timerService_;
    std::unique_ptr<Avcore::CKeepRegionOPCtrl> control_;
};

class KeepRegionTimerServiceTest : public KeepRegionTest {
  protected:
    KeepRegionTimerServiceTest() : KeepRegionTest(true) {}
};

TEST_F(KeepRegionTimerServiceTest, KeepTimersClearTheRectanglesOfEveryWindow) {
    KeepOnThreeWindows();
    WaitForTimersDueWithin(150);
    // The shapes are written on the component thread, so they are read there too.
    OnComponentThread([this] {
        for (int window : {1, 2, 3}) {
            // Each window gets the full clearing sequence exactly once. The space at the end of
            // the last entry comes from the logged prefix followed by an empty name.
            EXPECT_EQ(ShapeOf(window)->calls, (std::vector<std::string>{"Redraw", "Enable 1", "SetShowName "}))
                << "window " << window;
        }
        EXPECT_EQ(control_->PendingTimers(), 0u);
    });
}

TEST_F(KeepRegionTimerServiceTest, DestroyedWithTimersPendingOnThreeWindowsGetsNoCallback) {
    std::vector<RecordingShape*> shapes;
    KeepOnThreeWindows([&] {
        ASSERT_EQ(control_->PendingTimers(), 3u);
        for (int window : {1, 2, 3}) {
            // The pointers are collected first, since ShapeOf needs the control that the next step
            // destroys. The shapes themselves stay alive in the fakes.
            shapes.push_back(ShapeOf(window));
        }
        control_.reset();
    });
    // Waits past the moment the three 30 ms timers would have fired; checking earlier would prove
    // nothing.
    WaitForTimersDueWithin(150);
    OnComponentThread([&] {
        for (RecordingShape* shape : shapes) {
            EXPECT_TRUE(shape->calls.empty()) << "a keep timer ran after the control went";
        }
    });
}

TEST_F(KeepRegionTest, KeepTimeBelowOneIsRefusedAndKeepsTheOldTime) {
    Json::Value params;
    params["nViewIndex"] = 0;
    // Zero and a negative number are refused alike and leave the default of 5000 in place. One is
    // the smallest time accepted.
    for (int refused : {0, -3}) {
        params["time"] = refused;
        EXPECT_EQ(Call("SetKeepRegionTime", params), false);
        EXPECT_EQ(control_->KeepTime(), 5000);
    }
    params["time"] = 1;
    EXPECT_EQ(Call("SetKeepRegionTime", params), true);
    EXPECT_EQ(control_->KeepTime(), 1);
}

// The page names view 0 both times, yet after the activation the tip arrives at the shape of
// window 3, the selected one. Before it, the call must not create a shape just to have something
// to name.
TEST_F(KeepRegionTest, TipBeforeAnyActivationAnswersTrueAndDoesNothing) {
    Json::Value params;
    params["tip"] = "Gate";
    params["nViewIndex"] = 0;
    EXPECT_EQ(Call("SetKeepRegionTip", params), true);
    EXPECT_TRUE(keep_.created.empty());
    ASSERT_EQ(Activate(true), true);
    EXPECT_EQ(Call("SetKeepRegionTip", params), true);
    EXPECT_EQ(ShapeOf(kWindow)->calls.back(), "SetShowName Gate");
}

TEST_F(KeepRegionTest, ActivationMakesAGreenRectangleAndASecondOneReusesAndResetsIt) {
    ASSERT_EQ(Activate(true), true);
    ASSERT_EQ(keep_.created, std::vector<std::string>{"Rectangle 3 7"});
    RecordingShape* shape = ShapeOf(kWindow);
    // The order is part of the check: old drawing cleared, green set for the unselected and then
    // the selected state, callback set, and the shape enabled last, when it is ready for the user.
    const std::vector<std::string> setUp = {"Redraw",          "SetColor 0 0 255 0", "SetColor 1 0 255 0",
                                            "SetEventCallback", "Enable 1"};
    EXPECT_EQ(shape->calls, setUp);
    shape->calls.clear();
    // Points are put in by hand, without Complete, so no report is sent and no timer starts. They
    // stand for a drawing that the second activation has to clear.
    shape->points = {{1, 1}, {5, 1}, {5, 5}, {1, 5}};
    ASSERT_EQ(Activate(true), true);
    EXPECT_EQ(keep_.created.size(), 1u) << "the window's shape is reused";
    EXPECT_EQ(ShapeOf(kWindow), shape);
    EXPECT_EQ(shape->calls, setUp);
    EXPECT_TRUE(shape->points.empty()) << "its drawing starts again";
}

TEST_F(KeepRegionTest, WindowWithoutPlayerOrUnknownFactoryCreatesNothing) {
    EXPECT_EQ(Activate(true, 5), false);  // no player on window 5
    // The missing player is noticed before the factory is asked, as every request to it would be
    // listed here.
    EXPECT_TRUE(keep_.created.empty());
    EXPECT_EQ(Activate(false, 5), true) << "deactivating a window without a shape";
}

TEST_F(KeepRegionTest, DeactivationClearsDisablesAndDetachesTheShape) {
    ASSERT_EQ(Activate(true), true);
    RecordingShape* shape = ShapeOf(kWindow);
    shape->calls.clear();
    ASSERT_EQ(Activate(false), true);
    // The shape is cleared and disabled before it is detached. The pointer taken earlier stays
    // usable because the fakes own the shape, while the control no longer knows it.
    EXPECT_EQ(shape->calls, (std::vector<std::string>{"Redraw", "Enable 0", "Detach"}));
    EXPECT_EQ(control_->ShapeOf(kWindow), nullptr);
}

TEST_F(KeepRegionTest, CompletedRectangleIsReportedInGridUnitsAndFrozen) {
    ASSERT_EQ(Activate(true), true);
    RecordingShape* shape = ShapeOf(kWindow);
    shape->calls.clear();
    EXPECT_TRUE(shape->Complete(100, 50, 300, 250)) << "the control takes the report";
    const std::vector<Json::Value> events = Events("KeepRegionInfo");
    ASSERT_EQ(events.size(), 1u);
    const Json::Value& info = events[0];
    EXPECT_EQ(info["winID"], kWindow);
    EXPECT_EQ(info["channelID"], 70);
    // x: 100 x 8191 / 800 = 1023.875 and 300 gives 3071.625. y: 50 x 8191 / 600 is about 682.58
    // and 250 gives about 3412.92. The channel is 7 x 10 = 70.
    EXPECT_FLOAT_EQ(info["left"].asFloat(), 1023.875f);
    EXPECT_FLOAT_EQ(info["top"].asFloat(), 50.0f * 8191.0f / 600.0f);
    EXPECT_NEAR(info["top"].asDouble(), 682.58, 0.01);
    EXPECT_FLOAT_EQ(info["right"].asFloat(), 3071.625f);
    EXPECT_NEAR(info["bottom"].asDouble(), 3412.92, 0.01);
    // The finished rectangle is deselected and disabled but not cleared: it stays on view until
    // the keep timer of 5000 fires.
    EXPECT_EQ(shape->calls, (std::vector<std::string>{"Select 0", "Enable 0"}));
    ASSERT_EQ(keep_.timers.size(), 1u);
    EXPECT_EQ(keep_.timers.begin()->second.interval, 5000u);
}

TEST_F(KeepRegionTest, PointBeyondTheRightEdgeIsReportedAsTheGridEdge) {
    ASSERT_EQ(Activate(true), true);
    ShapeOf(kWindow)->Complete(100, 50, 900, 700);
    const std::vector<Json::Value> events = Events("KeepRegionInfo");
    ASSERT_EQ(events.size(), 1u);
    // Unbounded, 900 of 800 would give about 9215 and 700 of 600 about 9556. Both are held to
    // 8191, the last grid value.
    EXPECT_EQ(events[0]["right"].asDouble(), 8191.0);
    EXPECT_EQ(events[0]["bottom"].asDouble(), 8191.0);
}

TEST_F(KeepRegionTest, ReportWithFewerThanFourPointsIsLeftToTheShape) {
    ASSERT_EQ(Activate(true), true);
    RecordingShape* shape = ShapeOf(kWindow);
    wpPoint points[3] = {{1, 1}, {2, 2}, {3, 3}};
    int count = 3;
    // Calls the callback directly, as Complete would send four points. False means that the
    // control did not take the report, and then it may neither send an event nor start a timer.
    EXPECT_FALSE(shape->callback(shape, 0, points, &count));
    EXPECT_TRUE(Events("KeepRegionInfo").empty());
    EXPECT_TRUE(keep_.timers.empty());
}

TEST_F(KeepRegionTest, KeepTimerClearsTheRectangleForTheNextOne) {
    ASSERT_EQ(Activate(true), true);
    RecordingShape* shape = ShapeOf(kWindow);
    shape->Complete(100, 50, 300, 250);
    shape->calls.clear();
    ASSERT_EQ(keep_.FireLiveTimers(), 1);
    // The reverse of the freezing: the drawing is cleared, the shape takes input again and the tip
    // is emptied.
    EXPECT_EQ(shape->calls, (std::vector<std::string>{"Redraw", "Enable 1", "SetShowName "}));
    EXPECT_TRUE(shape->points.empty());
    // The control kills its timer from inside the handler; otherwise the same timer would come
    // round again.
    EXPECT_EQ(keep_.killed.size(), 1u);
    EXPECT_EQ(control_->PendingTimers(), 0u);
}

TEST_F(KeepRegionTest, TimerAfterDeactivationOnlyDropsItsEntry) {
    ASSERT_EQ(Activate(true), true);
    RecordingShape* shape = ShapeOf(kWindow);
    shape->Complete(100, 50, 300, 250);
    ASSERT_EQ(Activate(false), true);
    // Cleared after the deactivation, so its own calls are not mistaken for calls of the timer.
    shape->calls.clear();
    // One timer is still live, so deactivating does not kill it. Its handler has to cope with a
    // window that no longer has a shape and just remove the entry.
    ASSERT_EQ(keep_.FireLiveTimers(), 1);
    EXPECT_TRUE(shape->calls.empty());
    EXPECT_EQ(control_->PendingTimers(), 0u);
}

TEST_F(KeepRegionTest, DestroyingTheControlKillsThePendingTimersOfEveryWindow) {
    for (int window : {1, 2, 3}) {
        fakes_.activePlayers[window] = window + 10;
        fakes_.screenRects[window] = wpRect{0, 0, 800, 600};
        ASSERT_EQ(Activate(true, window), true);
        fakes_.selectedWindow = window;  // the user draws on the window it selected
        ShapeOf(window)->Complete(10, 10, 50, 50);
    }
    ASSERT_EQ(control_->PendingTimers(), 3u);
    control_.reset();
    // Every pending timer has to be killed, one for each window. A single one left over would call
    // into a control that no longer exists.
    EXPECT_EQ(keep_.killed.size(), 3u);
    EXPECT_EQ(keep_.FireLiveTimers(), 0) << "no handler can reach the destroyed control";
}

}  // namespace
