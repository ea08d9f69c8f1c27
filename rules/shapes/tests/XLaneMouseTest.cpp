// The lane set in the window's event dispatch: whole-lane drags, the element under the pointer,
// swallowed double clicks, and the joining lines it draws; drags while the player draws.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "rules/shapes/tests/XLaneHost.h"

namespace {

using Rulepen::CXLaneShape;
using Rulepen::PointList;
using RulepenTesting::DrawCall;

// Reads two things the tests compare with the pointer's path: the lane records of the set, and the
// joining lines of one drawn frame. Coordinates are window pixels, and boundary positions are
// checked straight after the strokes, without a wait, because the strokes are sent on the test's
// own thread.
class XLaneMouseTest : public RulepenTesting::XLaneHost {
  protected:
    // Uses at(), so a lane that was not formed ends the test with an exception instead of reading
    // past the end.
    const CXLaneShape::LaneRecord& Lane(size_t index) { return lanes_->Lanes().at(index); }
    // Clears the recorded calls before drawing, so the result holds the lines of exactly one
    // frame. The element lines drawn in the same frame are filtered out by colour and style.
    std::vector<DrawCall> JoiningLines() {
        render_.Clear();
        players_.Draw(kPlayer, kNode);
        std::vector<DrawCall> found;
        for (const DrawCall& call : render_.Calls()) {
            // The lane set's lines: white, style 2, one pixel wide.
            if (call.operation == "DrawLine" && call.style == 2 && call.color.red == 255 && call.color.green == 255 &&
                call.color.blue == 255) {
                found.push_back(call);
            }
        }
        return found;
    }
    // Compares direction as well as position: the tests expect each joining line to run from the
    // left boundary to the right one or to the pointer.
    static void ExpectLine(const DrawCall& call, Rulepen::wpPoint from, Rulepen::wpPoint to) {
        EXPECT_FLOAT_EQ(call.from.x, from.x);
        EXPECT_FLOAT_EQ(call.from.y, from.y);
        EXPECT_FLOAT_EQ(call.to.x, to.x);
        EXPECT_FLOAT_EQ(call.to.y, to.y);
        EXPECT_FLOAT_EQ(call.width, 1.0f);
    }
};

// The pointer goes from (200, 300) to (250, 340), so both boundaries must shift by (50, 40): the
// left one's upper end from (100, 100) to (150, 140). The stop line has to follow.
TEST_F(XLaneMouseTest, APressInsideAFinishedLaneDragsTheWholeLane) {
    const std::string left = AddLane(100, 300);
    const std::string stop = Add("StopLine", Data("StopLine", {{0, 500}, {1000, 500}}));
    // Drops the events of the set-up, so the counts below cover the press alone.
    ClearTexts();
    Send(kPress, 200, 300);
    EXPECT_TRUE(lanes_->LaneDragging());
    std::vector<Json::Value> events = ShapeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["shapeID"], left);
    EXPECT_EQ(events[0]["eventType"], 1);
    EXPECT_EQ(events[0]["preState"], 3);
    EXPECT_EQ(events[0]["curState"], 4);
    // The press event has type 1 and no data. Positions come with the type 0 events at the
    // release, one for each moved element.
    EXPECT_FALSE(events[0].isMember("data"));
    Send(kMove, 230, 320);
    Send(kMove, 250, 340);
    ExpectPoints(Lane(0).left->Points(), {{150, 140}, {150, 940}});
    ExpectPoints(Lane(0).right->Points(), {{350, 140}, {350, 940}});
    // The stop line was given from x 0 to 1000 but is expected between the boundaries, at x 150 to
    // 350. The tolerance of 0.2 is a little over one grid step, 1000 / 8191 = 0.12 pixel.
    ExpectPoints(Element(stop)->Points(), {{150, 540}, {350, 540}}, 0.2f);
    ClearTexts();
    Send(kRelease, 250, 340);
    EXPECT_FALSE(lanes_->LaneDragging());
    events = ShapeEvents();
    ASSERT_EQ(events.size(), 3u);
    // AddLane returns just the left boundary's ID, so the right one is written out as "3". Left,
    // right, then stop line is the required event order.
    const std::string order[] = {left, "3", stop};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i]["shapeID"], order[i]);
        EXPECT_EQ(events[i]["eventType"], 0);
        EXPECT_EQ(events[i]["preState"], 3);
        EXPECT_EQ(events[i]["curState"], 4);
    }
    // Event data is truncated to the grid: x 150 gives 150 * 8191 / 1000 = 1228.65, so 1228.
    EXPECT_EQ(events[0]["data"], GridData({{150, 140}, {150, 940}}));
    EXPECT_EQ(events[1]["data"], GridData({{350, 140}, {350, 940}}));
    EXPECT_EQ(events[2]["data"], GridData(Element(stop)->Points()));
}

// A right boundary with one point is in edit state 4, and a press between the two boundaries must
// go to it instead of starting a lane drag. The left boundary therefore has to stay where it was.
TEST_F(XLaneMouseTest, ALaneWithAnUnfinishedRightBoundaryDoesNotDrag) {
    AddBoundary("LeftLane", 100, 100, 100, 900);
    Add("RightLane");
    Click(300, 100);  // its first point: it waits for the second
    ASSERT_EQ(Lane(0).right->EditState(), 4);
    ClearTexts();
    Send(kPress, 200, 300);
    EXPECT_FALSE(lanes_->LaneDragging());
    EXPECT_EQ(lanes_->ActiveChild(), Lane(0).right);
    // Type 1 is what a whole-lane drag reports at its press, so none may appear here.
    for (const Json::Value& event : ShapeEvents()) {
        EXPECT_NE(event["eventType"], 1);
    }
    Send(kRelease, 200, 300);
    ExpectPoints(Lane(0).left->Points(), {{100, 100}, {100, 900}});
}

// Refused moves leave the lane where it is but still update the pointer position that the next
// move is measured from. The step from 60 back to 90 is therefore +30 and takes the left boundary
// from x 2 to 32. Measured from the last accepted pointer at 102 it would be -12 and be refused
// again.
TEST_F(XLaneMouseTest, ALaneDraggedToTheEdgeStopsAndMovesAgainWhenThePointerReturns) {
    AddLane(100, 300);
    Send(kPress, 200, 500);
    Send(kMove, 102, 500);  // the left boundary at x 2: still inside
    ExpectPoints(Lane(0).left->Points(), {{2, 100}, {2, 900}});
    Send(kMove, 100, 500);  // x 0 would reach the edge
    Send(kMove, 60, 500);
    ExpectPoints(Lane(0).left->Points(), {{2, 100}, {2, 900}});
    ExpectPoints(Lane(0).right->Points(), {{202, 100}, {202, 900}});
    Send(kMove, 90, 500);  // back: moves on from where the pointer is now
    ExpectPoints(Lane(0).left->Points(), {{32, 100}, {32, 900}});
    ExpectPoints(Lane(0).right->Points(), {{232, 100}, {232, 900}});
    Send(kRelease, 90, 500);
}

// The window's multi-view display: a double click maximises a window unless someone bids higher.
struct DoubleClickWatcher : Foundation::IWinEventHandler {
    // Bids 2 through primary and accepts, so OnLButtonDblClk runs when no other handler of the
    // window outbids it.
    bool AcceptLButtonDblClk(int, WinEventArgs*, int* primary, int*) override {
        *primary = 2;
        return true;
    }
    int OnLButtonDblClk(WinEventArgs*, int) override {
        ++maximised;
        return 1;
    }
    // Counts the double clicks that got through to this handler.
    int maximised = 0;
};

// The same handler stays registered for both double clicks. The first comes while the right
// boundary has one point and must be swallowed, the second after the boundary is finished and must
// get through.
TEST_F(XLaneMouseTest, ADoubleClickWhileARightBoundaryIsDrawnDoesNotMaximise) {
    DoubleClickWatcher display;
    display_.table.Add(kNode, &display);
    AddBoundary("LeftLane", 100, 100, 100, 900);
    Add("RightLane");
    Click(300, 100);
    Send(kDoubleClick, 300, 100);
    EXPECT_EQ(display.maximised, 0);
    Click(300, 900);
    // State 9 is a finished boundary, which is the precondition for the second half of the test.
    ASSERT_EQ(Lane(0).right->EditState(), 9);
    Send(kDoubleClick, 500, 500);
    EXPECT_EQ(display.maximised, 1);
    // The table was given the address of a local object, so the entry has to go before the object
    // does.
    display_.table.Remove(kNode, &display);
}

// Both clicks are at y 300, well away from the stop line at y 500, so the boundary under the
// pointer decides the selection. Select(false) before each click keeps earlier selections from
// satisfying the checks.
TEST_F(XLaneMouseTest, PointingAtARightBoundarySelectsTheLaneAtALeftOneTheBoundaries) {
    AddLane(100, 300);
    const std::string stop = Add("StopLine", Data("StopLine", {{0, 500}, {1000, 500}}));
    lanes_->Select(false);
    Click(300, 300);
    EXPECT_TRUE(Lane(0).left->IsSelected());
    EXPECT_TRUE(Lane(0).right->IsSelected());
    EXPECT_TRUE(Element(stop)->IsSelected());
    EXPECT_EQ(lanes_->ActiveChild(), Lane(0).right);
    lanes_->Select(false);
    Click(100, 300);
    EXPECT_TRUE(Lane(0).left->IsSelected());
    EXPECT_TRUE(Lane(0).right->IsSelected());
    EXPECT_FALSE(Element(stop)->IsSelected());
    EXPECT_EQ(lanes_->ActiveChild(), Lane(0).left);
}

// Follows the lines through each stage: none with a left boundary alone, both to the pointer while
// the right one has no point, one fixed and one following after its first point, both fixed after
// its second.
TEST_F(XLaneMouseTest, JoiningLinesCloseTheLaneAndFollowThePointerWhileItIsOpen) {
    AddBoundary("LeftLane", 100, 100, 100, 900);
    EXPECT_TRUE(JoiningLines().empty());
    Add("RightLane");
    Send(kMove, 400, 450);
    std::vector<DrawCall> lines = JoiningLines();
    ASSERT_EQ(lines.size(), 2u);
    ExpectLine(lines[0], {100, 100}, {400, 450});
    ExpectLine(lines[1], {100, 900}, {400, 450});
    // The right boundary is drawn upwards while the left one runs downwards. The lines must still
    // join upper to upper and lower to lower end, so pairing points by index would cross them.
    Click(300, 900);  // the right boundary's first point is its lower end
    Send(kMove, 320, 80);
    lines = JoiningLines();
    ASSERT_EQ(lines.size(), 2u);
    ExpectLine(lines[0], {100, 100}, {320, 80});
    ExpectLine(lines[1], {100, 900}, {300, 900});
    Click(300, 100);
    // With the boundary finished, a pointer move must no longer change the lines.
    Send(kMove, 700, 700);
    lines = JoiningLines();
    ASSERT_EQ(lines.size(), 2u);
    ExpectLine(lines[0], {100, 100}, {300, 100});
    ExpectLine(lines[1], {100, 900}, {300, 900});
    // Hiding a boundary hides its lane's joining lines.
    Lane(0).right->Show(false);
    EXPECT_TRUE(JoiningLines().empty());
}

// Kind 11 is sent instead of the usual move kind 10 and must have the same effect: the boundary
// being drawn takes the new pointer position and the open joining line ends there.
TEST_F(XLaneMouseTest, KindElevenMovesThePointerAndReachesTheBoundaryBeingDrawn) {
    AddBoundary("LeftLane", 100, 100, 100, 900);
    Add("RightLane");
    Click(300, 900);
    ASSERT_EQ(Lane(0).right->EditState(), 4);
    EXPECT_TRUE(display_.Send(kNode, 11, 420, 150));
    EXPECT_EQ(lanes_->ActiveChild(), Lane(0).right);
    EXPECT_FLOAT_EQ(Lane(0).right->DrawState().cursorPoint.x, 420);
    const std::vector<DrawCall> lines = JoiningLines();
    ASSERT_EQ(lines.size(), 2u);
    ExpectLine(lines[0], {100, 100}, {420, 150});
}

// Type 1 must give no event at all. Type 0 must be reported under the ID of the right boundary,
// which AddLane adds last, with the given states and that boundary's own points.
TEST_F(XLaneMouseTest, StateNotificationsOfTypeZeroGoToTheElementLastAdded) {
    AddLane(100, 300);
    ClearTexts();
    lanes_->NotifyState(1, 3, 4, nullptr);
    EXPECT_TRUE(ShapeEvents().empty());
    lanes_->NotifyState(0, 5, 3, nullptr);
    const std::vector<Json::Value> events = ShapeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["shapeID"], "3");
    EXPECT_EQ(events[0]["preState"], 5);
    EXPECT_EQ(events[0]["data"], GridData({{300, 100}, {300, 900}}));
}

// Lane drags, boundary moves and end drags on the component thread while the player draws the
// lane set and its elements without pause (run under ThreadSanitizer).
TEST_F(XLaneMouseTest, LaneAndBoundaryDragsWhileThePlayerDraws) {
    AddLane(100, 300);
    AddLane(400, 600);
    Add("StopLine", Data("StopLine", {{0, 500}, {1000, 500}}));
    // Atomic because the player thread reads it while this thread sets it.
    std::atomic<bool> stop{false};
    std::thread player([this, &stop] {
        while (!stop.load()) {
            players_.Draw(kPlayer, kNode);
        }
    });
    // Waits for the first drawn call, since the drags could otherwise be over before the player
    // thread starts. The deadline keeps a player that draws nothing from hanging the test, and the
    // last check then fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (render_.Calls().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    for (int round = 0; round < 20; ++round) {
        Send(kPress, 200, 300);  // the first lane, whole
        for (int step = 1; step <= 10; ++step) {
            // The sideways direction flips with each round, up to +20 pixels in even rounds and
            // -20 in odd ones, so the lane does not wander off to one side.
            Send(kMove, 200 + step * (round % 2 == 0 ? 2 : -2), 300 + step);
        }
        Send(kRelease, 200, 310);
        // Read anew in each round, because earlier rounds moved the boundary and the press has to
        // hit it.
        const int x = static_cast<int>(Lane(1).left->Points()[0].x);
        Send(kPress, x, 500);  // the second lane's left boundary, moved
        for (int step = 1; step <= 10; ++step) {
            Send(kMove, x + (round % 2 == 0 ? step : -step), 500);
        }
        Send(kRelease, x, 500);
        // A copy, so the coordinates stay fixed while the moves below change the boundary's
        // points.
        const Rulepen::wpPoint end = Lane(1).right->Points()[1];
        Send(kPress, static_cast<int>(end.x), static_cast<int>(end.y));  // its right boundary's lower end
        Send(kMove, static_cast<int>(end.x) + (round % 2 == 0 ? 5 : -5), static_cast<int>(end.y));
        Send(kRelease, static_cast<int>(end.x) + (round % 2 == 0 ? 5 : -5), static_cast<int>(end.y));
    }
    // Deletes a boundary while the player is still drawing, so removal is covered by the thread
    // check too. The lambda is called on the spot to build a request with two keys.
    Call("DeleteVideoAnalyseShape", [this] {
        Json::Value params(Json::objectValue);
        params["containerID"] = container_;
        params["shapeID"] = "2";
        return params;
    }());
    // The thread uses this fixture and the local flag, so it is stopped and joined before either
    // goes away.
    stop = true;
    player.join();
    RunPosted();
    // Deleting the one boundary must take its whole lane out of the set, leaving one of the two.
    EXPECT_EQ(lanes_->Lanes().size(), 1u);
    EXPECT_FALSE(render_.Calls().empty());
}

}  // namespace
