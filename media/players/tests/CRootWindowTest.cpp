/*
 * Drives a root window the way a page and its host do, and checks how many windows it makes and
 * shows, which one is selected and where each is laid out. Page requests go in by method name with
 * JSON parameters, while the plug-in view signals supply the host window and its rectangle. A test
 * that makes its own display emits the creation signal with the host window first. Switches of the
 * window count are followed by a pump of the message queue before the visible count or the
 * selection is read.
 */
#include "media/players/CRootWindow.h"

#include <gtest/gtest.h>

#include <chrono>

#include "media/players/tests/DisplayHost.h"

namespace {

using WindowsTesting::DisplayHost;
using WindowsTesting::PumpMessages;

class CRootWindowTest : public DisplayHost {};

TEST_F(CRootWindowTest, SelectionQueriesAnswerDefaultsBeforeADisplayExists) {
    // The number queries answer 0 without a display, which is also the index of the first window,
    // so a caller cannot tell "no display" from "window 0" by these answers.
    EXPECT_EQ(Call("GetSelectedWinID", Json::Value()), 0);
    EXPECT_EQ(Call("GetSelectedNodeIndex", Json::Value()), 0);
    EXPECT_EQ(Call("GetSelectedViewIndex", Json::Value()), 0);
    Json::Value params;
    params["nodeIndex"] = 0;
    params["viewIndex"] = 0;
    EXPECT_EQ(Call("SelectWindow", params), false);
    EXPECT_EQ(display_->GetRootRect().right, 0);
    EXPECT_EQ(display_->QueryMainView(false), 0);
}

TEST_F(CRootWindowTest, OnlyTheFirstDisplayRequestIsAccepted) {
    Json::Value user;
    // Read as left, top, right and bottom fractions, the two entries are the left half and the
    // right half of the display.
    user["info"] = R"({"wndNum": 2, "wndInfo": [[0, 0, 0.5, 1], [0.5, 0, 1, 1]]})";
    Json::Value count;
    count["num"] = 4;
    hostWindow_ = CreateVideoWindow(640, 480);
    signals_.pluginViewCreate.Emit(hostWindow_);
    EXPECT_EQ(Call("CreateUserDisplay", user), true);
    // Four windows would be a fair count; the request fails because a display already exists,
    // whichever method made it. The node count of 2 below shows that the first layout was left
    // alone.
    EXPECT_EQ(Call("CreateMultiNodeDisplay", count), false);
    EXPECT_EQ(Call("CreateUserDisplay", user), false);
    EXPECT_TRUE(display_->IsDisplayCreated());
    EXPECT_EQ(Display().GetNodeCount(), 2);
}

// A count of windows the display is not built with is refused at once, and a later good one is
// accepted: the refusal made no display.
TEST_F(CRootWindowTest, WindowCountsOutsideTheDisplaysRangeAreRefusedAtOnce) {
    hostWindow_ = CreateVideoWindow(640, 480);
    signals_.pluginViewCreate.Emit(hostWindow_);
    Json::Value params;
    // One above the maximum and 0 are the edges of the range. The value of a million is there for
    // the timing check: building windows before testing the count would take noticeably long.
    for (int refused : {1000000, Avcore::CRootWindow::kMostWindows + 1, 0, -3}) {
        params["num"] = refused;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Call("CreateMultiNodeDisplay", params), false) << refused;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << refused;
    }
    EXPECT_FALSE(display_->IsDisplayCreated());
    params["num"] = Avcore::CRootWindow::kMostWindows;
    EXPECT_EQ(Call("CreateMultiNodeDisplay", params), true);
    EXPECT_EQ(Display().GetNodeCount(), Avcore::CRootWindow::kMostWindows);
}

// The window count a page asks for is the count the display shows; one it cannot show is false.
TEST_F(CRootWindowTest, TheWindowCountSwitchShowsThatManyWindows) {
    Json::Value params;
    params["num"] = 4;
    EXPECT_EQ(Call("SwicthMultiWndNum", params), false) << "no display yet";
    CreateDisplay(16);
    params["num"] = 9;
    EXPECT_EQ(Call("SwicthMultiWndNum", params), true);
    // Pumping first means that a switch completed through a posted message is counted as well.
    PumpMessages();
    EXPECT_EQ(display_->GetVisibleCount(), 9);
    params["num"] = 1;
    EXPECT_EQ(Call("SwicthMultiWndNum", params), true);
    PumpMessages();
    EXPECT_EQ(display_->GetVisibleCount(), 1);
    // 17 is one more than the 16 windows of this display, so the limit here is what was created.
    // The count of 1 afterwards shows that a refused switch changes nothing.
    for (int refused : {0, 17, -1}) {
        params["num"] = refused;
        EXPECT_EQ(Call("SwicthMultiWndNum", params), false) << refused;
    }
    PumpMessages();
    EXPECT_EQ(display_->GetVisibleCount(), 1);
}

// One window shown: selecting a window without a cell keeps the shown one selected and laid out,
// through the next resize of the page's video element.
TEST_F(CRootWindowTest, OneWindowModeKeepsItsWindowWhenAHiddenOneIsSelected) {
    CreateDisplay(16);
    Json::Value count;
    count["num"] = 1;
    ASSERT_EQ(Call("SwicthMultiWndNum", count), true);
    PumpMessages();
    Json::Value select;
    select["nodeIndex"] = 2;
    EXPECT_EQ(Call("SelectVideoWindow", select), false);
    EXPECT_EQ(Call("GetSelectedNodeIndex", Json::Value()), 0);
    // The resize would expose a selection that had moved in spite of the refusal: the single cell
    // takes the full 320 by 200, while window 2 keeps an empty rectangle.
    signals_.pluginViewResize.Emit(0, 0, 320, 200);
    EXPECT_EQ(RectOf(Window(0).bottomView).right, 320);
    EXPECT_EQ(RectOf(Window(0).bottomView).bottom, 200);
    EXPECT_EQ(RectOf(Window(2).bottomView).right, 0);
    select["nodeIndex"] = 0;
    EXPECT_EQ(Call("SelectVideoWindow", select), true);
    // Four windows again: any of them may be selected.
    count["num"] = 4;
    ASSERT_EQ(Call("SwicthMultiWndNum", count), true);
    PumpMessages();
    select["nodeIndex"] = 2;
    EXPECT_EQ(Call("SelectVideoWindow", select), true);
    EXPECT_EQ(Call("GetSelectedNodeIndex", Json::Value()), 2);
}

TEST_F(CRootWindowTest, MainViewFollowsThePageAndFullScreenSendsOneEventEachWay) {
    CreateDisplay(1);
    EXPECT_NE(display_->GetMainView(), nullptr);
    signals_.pluginViewResize.Emit(0, 0, 320, 200);
    EXPECT_EQ(display_->GetRootRect().right, 320);
    EXPECT_EQ(RectOf(Window(0).bottomView).right, 320);

    // Leaving full screen when not in it succeeds without an event, and so does entering it twice:
    // two enter calls give one event.
    EXPECT_TRUE(display_->ExitFullScreen());
    EXPECT_TRUE(Events("VideoShowMode").empty());
    EXPECT_TRUE(display_->EnterFullScreen());
    EXPECT_TRUE(display_->EnterFullScreen());
    ASSERT_EQ(Events("VideoShowMode").size(), 1u);
    EXPECT_EQ(Events("VideoShowMode")[0]["videoShowMode"], "fullScreen");
    EXPECT_TRUE(display_->IsFullScreen());
    EXPECT_EQ(display_->QueryMainView(false), 1);
    // The main view covers the screen; its layout callback laid the window out there.
    EXPECT_EQ(RectOf(Window(0).bottomView).right, 1920);

    // A resize that arrives during full screen is not what the exit restores: the window returns
    // to the earlier width of 320, not to 100.
    signals_.pluginViewResize.Emit(0, 0, 100, 100);
    EXPECT_TRUE(display_->ExitFullScreen());
    ASSERT_EQ(Events("VideoShowMode").size(), 2u);
    EXPECT_EQ(Events("VideoShowMode")[1]["videoShowMode"], "exitFullScreen");
    EXPECT_EQ(RectOf(Window(0).bottomView).right, 320);
}

TEST_F(CRootWindowTest, ZoraResizesAreAppliedAgainAtTheNextTick) {
    facts_.productField = "ZORA";
    Partsdeck::ITimerSet::Handler handler;
    uint64_t interval = 0;
    // Stands in for the timer service: it keeps the interval and a copy of the handler, so the
    // test fires the ticks itself without waiting. The id 77 it returns is the one later passed to
    // the handler.
    struct Timers {
        Partsdeck::ITimerSet::Handler* handler;
        uint64_t* interval;
        uint64_t Add(uint64_t ms, const Partsdeck::ITimerSet::Handler* h) {
            *interval = ms;
            *handler = *h;
            return 77;
        }
    } timers{&handler, &interval};
    // Bound before the display is created, so a timer request made at any point from then on is
    // caught.
    timers_->AddTimer.bind(&timers, &Timers::Add);
    CreateDisplay(1);
    signals_.pluginViewResize.Emit(0, 0, 300, 200);
    EXPECT_EQ(interval, 200u);
    ASSERT_FALSE(handler.empty());
    EXPECT_EQ(display_->GetRootRect().right, 300);
    // Something else moves the main view; the tick puts the page's rectangle back, once.
    display_->GetMainView()->SetRect(0, 0, 50, 50);
    EXPECT_EQ(handler(77), 1);
    EXPECT_EQ(display_->GetRootRect().right, 300);
    display_->GetMainView()->SetRect(0, 0, 50, 50);
    // No resize came since the last tick, so nothing is pending and the width stays at 50.
    EXPECT_EQ(handler(77), 1);
    EXPECT_EQ(display_->GetRootRect().right, 50);
}

}  // namespace
