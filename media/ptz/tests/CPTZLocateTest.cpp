// PTZ locate as a person uses it: the page switches it on for the selected window, the mouse drags
// over the video (injected into the window system, dispatched by the display's window-event
// manager) and the page hears "PTZLocate"; the band is drawn by the player's draw handlers on a
// thread of their own.
#include <string>
#include <vector>

#include "media/ptz/CPTZLocate.h"
#include "media/ptz/tests/PtzHost.h"

namespace {

using platform::WM_LBUTTONDOWN;
using platform::WM_LBUTTONUP;
using platform::WM_MOUSEMOVE;
using platform::WM_RBUTTONDOWN;

// Keeps the typed object besides calling it through the page's methods, so the tests can reach the
// selector behind a player and check its state directly.
class PtzLocateTest : public PtzTesting::PtzHost {
  protected:
    void LoadPtzObjects() override { locate_ = Load<Avcore::CPTZLocate>(); }
    void SetUp() override {
        PtzHost::SetUp();
        CreateOneWindow(704, 576);
    }
    bool Activate(bool enable) {
        Json::Value params;
        params["enable"] = enable;
        return Call("ActivePTZLocate", params).asBool();
    }
    // Player 21 is the one that plays in the window made by CreateOneWindow. The result is null
    // until a selector has been made for that player.
    Avcore::CRectAreaSelOP* Selector() { return locate_->SelectorOf(21); }

    Avcore::CPTZLocate* locate_ = nullptr;
};

// Follows one drag step by step: press, first move, second move, release. After each step it
// checks the pointer, the drawn pixels and the texts sent to the page.
TEST_F(PtzLocateTest, ADragSendsTheEventOnceAndTheBandIsDrawnOnThePlayThreadUntilThen) {
    ClearTexts();
    Json::Value expected;
    Foundation::ParseJson(R"({"id":1,"result":true})", expected);
    EXPECT_EQ(Request(R"({"method":"ActivePTZLocate","params":{"enable":true},"id":1})", 1), expected);
    ASSERT_NE(Selector(), nullptr);
    EXPECT_EQ(players.DrawCount(21), 1u) << "the selector draws with the window's player";

    Mouse(WM_LBUTTONDOWN, 0, 0);
    // The pointer state is 2 while the button is held and returns to 1 after the release.
    EXPECT_EQ(PointerState(), 2);
    EXPECT_EQ(DrawFrame(), 0) << "nothing to draw after the press";
    Mouse(WM_MOUSEMOVE, 300, 200);
    EXPECT_EQ(DrawFrame(), 0) << "the first move only starts the drag";
    Mouse(WM_MOUSEMOVE, 500, 400);
    EXPECT_GT(DrawFrame(), 0) << "the second move draws the band";
    // The band now runs from 0,0 to 500,400, so the probes lie on x = 500, y = 400 and next to x =
    // 0. The point 250,200 in the middle must stay untouched.
    EXPECT_TRUE(IsRed(500, 200)) << "right edge";
    EXPECT_TRUE(IsRed(250, 400)) << "bottom edge";
    EXPECT_TRUE(IsRed(1, 200)) << "left edge";
    EXPECT_FALSE(IsRed(250, 200)) << "an outline";
    EXPECT_FALSE(IsRed(600, 200)) << "nothing beyond the pointer";
    EXPECT_TRUE(EventTexts("PTZLocate").empty());

    // The window is only 704 x 576, so both coordinates are held at its edge and give 8191, the
    // end of the grid.
    Mouse(WM_LBUTTONUP, 800, 700);  // beyond the bottom-right corner
    EXPECT_EQ(EventTexts("PTZLocate"),
              std::vector<std::string>{
                  "{\"event\":\"PTZLocate\",\"params\":{\"bottom\":8191,\"direction\":1,\"left\":0,"
                  "\"right\":8191,\"top\":0}}\n"});
    EXPECT_EQ(DrawFrame(), 0) << "the band is hidden once the page has the rectangle";
    EXPECT_EQ(PointerState(), 1);
}

struct DragCase {
    const char* what;
    platform::Point from;
    platform::Point to;
    // Left and top belong to the press, right and bottom to the release; they are not sorted, so a
    // drag to the left gives left 1163 and right 465. The direction is 1 when the drag ends below
    // its start and -1 otherwise, which includes a click.
    int left, top, right, bottom, direction;
};

TEST_F(PtzLocateTest, EndsOfDragsOnTheGrid) {
    ASSERT_TRUE(Activate(true));
    // Grid values: x * 8191 / 704 and y * 8191 / 576, cut toward zero.
    const DragCase cases[] = {
        {"a click", {352, 288}, {352, 288}, 4095, 4095, 4095, 4095, -1},
        {"up and to the left", {100, 80}, {40, 20}, 1163, 1137, 465, 284, -1},
        {"down and to the left", {100, 80}, {40, 300}, 1163, 1137, 465, 4266, 1},
        {"up beyond the top edge", {100, 80}, {200, -30}, 1163, 1137, 2326, 0, -1},
    };
    for (const DragCase& c : cases) {
        ClearTexts();
        // A click is a press and a release without any move between them, so it cannot go through
        // Drag.
        if (c.from.x == c.to.x && c.from.y == c.to.y) {
            Mouse(WM_LBUTTONDOWN, c.from.x, c.from.y);
            Mouse(WM_LBUTTONUP, c.to.x, c.to.y);
        } else {
            // The first move only starts the drag, so a step of one pixel is spent on that before
            // the pointer goes to the target.
            Drag({c.from, {c.from.x + 1, c.from.y + 1}, c.to, c.to});
        }
        const std::vector<Json::Value> events = Events("PTZLocate");
        ASSERT_EQ(events.size(), 1u) << c.what;
        const Json::Value& e = events[0];
        EXPECT_EQ(e["left"].asInt(), c.left) << c.what;
        EXPECT_EQ(e["top"].asInt(), c.top) << c.what;
        EXPECT_EQ(e["right"].asInt(), c.right) << c.what;
        EXPECT_EQ(e["bottom"].asInt(), c.bottom) << c.what;
        EXPECT_EQ(e["direction"].asInt(), c.direction) << c.what;
    }
}

TEST_F(PtzLocateTest, ARightPressIsSwallowedWhileSwitchedOn) {
    ASSERT_TRUE(Activate(true));
    // The reference stays valid after switching off: the selector is disabled, not freed, and the
    // calls further down rely on that.
    Avcore::CRectAreaSelOP& selector = *Selector();
    int primary = 0;
    int secondary = 0;
    // The selector says whether it wants the event and fills in the two numbers it bids with: 3
    // and 6 for a press, 4 and 6 for a move.
    EXPECT_TRUE(selector.AcceptRButtonDown(0, nullptr, &primary, &secondary));
    EXPECT_EQ(primary, 3);
    EXPECT_EQ(secondary, 6);
    EXPECT_TRUE(selector.AcceptMouseMove(0, nullptr, &primary, &secondary));
    EXPECT_EQ(primary, 4);
    EXPECT_EQ(secondary, 6);
    Mouse(WM_RBUTTONDOWN, 10, 10);
    // The press was taken but started no selection.
    EXPECT_EQ(selector.CurrentState(), Avcore::CRectAreaSelOP::Idle);
    EXPECT_TRUE(Events("PTZLocate").empty());

    ASSERT_TRUE(Activate(false));
    EXPECT_FALSE(selector.AcceptRButtonDown(0, nullptr, &primary, &secondary));
    EXPECT_FALSE(selector.AcceptLButtonDown(0, nullptr, &primary, &secondary));
    Drag({{10, 10}, {20, 20}, {30, 30}, {40, 40}});
    EXPECT_TRUE(Events("PTZLocate").empty()) << "switched off";
    EXPECT_EQ(players.DrawCount(21), 0u);
}

// Switching on is repeatable: the second call finds the selector and does not join the draws
// again, which would otherwise draw and report twice.
TEST_F(PtzLocateTest, SwitchingOnTwiceKeepsOneSelectorAndNeedsAPlayer) {
    EXPECT_TRUE(Activate(true));
    EXPECT_TRUE(Activate(true));
    EXPECT_EQ(players.DrawCount(21), 1u) << "joined once";
    Drag({{10, 10}, {20, 20}, {30, 30}, {40, 40}});
    EXPECT_EQ(Events("PTZLocate").size(), 1u) << "one selector took the drag";

    players.players.clear();
    EXPECT_FALSE(Activate(true)) << "no active player";
    EXPECT_EQ(locate_->SelectorOf(0), nullptr);
    // Switching off looks for no active player first, so it succeeds with id 0 and leaves a
    // disabled selector in the table for that id.
    EXPECT_TRUE(Activate(false)) << "disabling without a player makes a selector for player 0";
    ASSERT_NE(locate_->SelectorOf(0), nullptr);
    EXPECT_FALSE(locate_->SelectorOf(0)->IsEnabled());
}

// Only the closing status switches the selector off; the playing status leaves it alone. After
// that it can be switched on again, and the exit of the local functions ends it too.
TEST_F(PtzLocateTest, TheEndOfThePlayerOrOfLocalFunctionsSwitchesItOff) {
    ASSERT_TRUE(Activate(true));
    players.ReportStatus(21, Partsdeck::IPlayerMgrSet::PlayerPlaying);
    EXPECT_TRUE(Selector()->IsEnabled());
    players.ReportStatus(21, Partsdeck::IPlayerMgrSet::PlayerClosed);
    EXPECT_FALSE(Selector()->IsEnabled());
    Drag({{10, 10}, {20, 20}, {30, 30}, {40, 40}});
    EXPECT_TRUE(Events("PTZLocate").empty());

    ASSERT_TRUE(Activate(true));
    signals_.localFuncOPExit.Emit();
    EXPECT_FALSE(Selector()->IsEnabled());
    EXPECT_EQ(players.DrawCount(21), 0u);
}

// A second receiver for finished drags. It writes the window id and both points as text, with the
// fractions cut off, so one string comparison covers them all.
struct Recorder {
    std::vector<std::string> calls;
    void OnDone(Avcore::IRectAreaSelOP* selector, const float* start, const float* end, WinEventArgs*) {
        calls.push_back(std::to_string(selector->GetWindowId()) + " " + std::to_string(int(start[0])) + "," +
                        std::to_string(int(start[1])) + " " + std::to_string(int(end[0])) + "," +
                        std::to_string(int(end[1])));
    }
};

// The handler is fixed when a selector is made. The selector of player 21 therefore goes on
// telling the page, while the one made afterwards for player 22 tells the recorder.
TEST_F(PtzLocateTest, AnotherLocateHandlerReachesOnlySelectorsMadeAfterIt) {
    ASSERT_TRUE(Activate(true));  // made with the default handler
    Recorder recorder;
    const Avcore::CPTZLocate::LocateHandler handler(&recorder, &Recorder::OnDone);
    ASSERT_FALSE(locateSet_->SetPTZLocateParams.empty());
    EXPECT_TRUE(locateSet_->SetPTZLocateParams(&handler));
    Drag({{10, 10}, {20, 20}, {30, 30}, {40, 40}});
    EXPECT_EQ(Events("PTZLocate").size(), 1u);
    EXPECT_TRUE(recorder.calls.empty());

    // A second window's player gets a new selector, which reports to the new handler.
    players.players[22] = PtzTesting::FakePlayers::Player{77, 11, 3};
    ASSERT_FALSE(locateSet_->ActivatePTZLocate.empty());
    // The slot takes the window id 77; the new selector is filed under that window's player, 22.
    EXPECT_TRUE(locateSet_->ActivatePTZLocate(77, true));
    ASSERT_NE(locate_->SelectorOf(22), nullptr);
    WinEventArgs event{};
    event.kind = 5;
    event.windowRect = wpRect{0, 0, 100, 100};
    event.x = 5;
    event.y = 6;
    // The events are handed to the selector directly, since window 77 exists here only as an entry
    // in the player table and the mouse cannot be dragged over it.
    locate_->SelectorOf(22)->OnLButtonDown(&event, 0);
    event.kind = 6;
    locate_->SelectorOf(22)->OnLButtonUp(&event, 0);
    // The handler gets pixels: 5,6 in a window of 100 x 100 would be 409,491 on the grid. The
    // conversion belongs to the default handler that informs the page.
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"77 5,6 5,6"});
}

// The selector is built by hand instead of through the page, so the test owns it and can destroy
// it while it is still enabled.
TEST_F(PtzLocateTest, ASelectorFreedWhileSwitchedOnLeavesItsWindowDrawsAndGroup) {
    Recorder recorder;
    auto selector = std::make_unique<Avcore::CRectAreaSelOP>(&context_, windowId_, 21);
    selector->SetDoneHandler(Avcore::CRectAreaSelOP::DoneHandler(&recorder, &Recorder::OnDone));
    ASSERT_TRUE(selector->Enable(true));
    ASSERT_EQ(players.DrawCount(21), 1u);
    selector.reset();
    EXPECT_EQ(players.DrawCount(21), 0u) << "the draw signal is left";
    EXPECT_EQ(DrawFrame(), 0);
    // The window and the group no longer reach it: a drag finds nobody, and nothing crashes.
    Drag({{10, 10}, {20, 20}, {30, 30}, {40, 40}});
    EXPECT_TRUE(recorder.calls.empty());
}

// A width or height of 0 cannot serve as a divisor, so the pixel goes through unscaled: 20,30
// stays 20,30, where a window 704 wide would give 232 for the 20.
TEST_F(PtzLocateTest, AZeroSizedWindowMapsPixelsAsGridPoints) {
    ASSERT_TRUE(Activate(true));
    WinEventArgs event{};
    event.windowRect = wpRect{0, 0, 0, 0};
    event.x = 20;
    event.y = 30;
    Avcore::CRectAreaSelOP& selector = *Selector();
    selector.OnLButtonDown(&event, 0);
    event.kind = 6;
    selector.OnLButtonUp(&event, 0);
    const std::vector<Json::Value> events = Events("PTZLocate");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["left"].asInt(), 20);
    EXPECT_EQ(events[0]["top"].asInt(), 30);
}

}  // namespace
