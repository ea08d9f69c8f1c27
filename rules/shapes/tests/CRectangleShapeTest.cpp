// The rectangle through its window's event table: drawing it with the mouse, moving it, dragging
// its corners, its JSON and page events, and what it draws.
#include "rules/shapes/CRectangleShape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/shapes/tests/RulepenHost.h"

namespace {

using Rulepen::CRulepen;
using Rulepen::PointList;

// The host ties this window to this player, so a test sends mouse events to kNode and has a frame
// drawn with the pair kPlayer, kNode.
constexpr int kNode = 0;
constexpr int kPlayer = 3;
// Event kinds as the window's event table passes them on. They must equal the kinds the shape
// handles, or a mouse script would go by without any effect.
constexpr int kPress = 5;
constexpr int kRelease = 6;
constexpr int kMove = 10;
// Pixels of the picture. Events and configuration use a grid from 0 to 8191 on both axes instead,
// so one pixel is about 11.6 grid steps across but 14.2 down.
const wpRect kPicture{0, 0, 704, 576};

class CRectangleShapeTest : public RulepenTesting::RulepenHost {
  protected:
    // The window has to exist before a test creates a shape on it, so it is added here, after the
    // host's own set-up.
    void SetUp() override {
        RulepenHost::SetUp();
        AddWindow(kNode, kPlayer, kPicture);
    }
    // The shape is detached while the host still stands, because it is hooked to the window's
    // events and the player's drawing. The pointer is null when a test ended before it created a
    // shape.
    void TearDown() override {
        if (shape_ != nullptr) {
            shape_->Detach();
        }
        RulepenHost::TearDown();
    }

    // Builds a shape in the order the tests rely on: ID and event name first, so that they are
    // there for any event, then Init with the data, then the style text. Empty data leaves a
    // rectangle waiting for the mouse; data with two corners gives a finished one. The result of
    // Init is not checked here, which is why the tests of refused data create their shape
    // themselves.
    CRulepen& Make(const char* data = "", const char* param = "") {
        shape_ = Create("Rectangle", kNode, kPlayer);
        shape_->SetShapeID(1);
        shape_->SetEventName("CrossRegionDetection");
        shape_->Init("DetectRegion", data, param);
        shape_->ApplyStyleText(param);
        return *shape_;
    }
    void Press(int x, int y) { display_.Send(kNode, kPress, x, y); }
    void MoveTo(int x, int y) { display_.Send(kNode, kMove, x, y); }
    void Release(int x, int y) { display_.Send(kNode, kRelease, x, y); }
    // One move straight to the end point is enough, as the shape takes the press and the latest
    // pointer position as opposite corners.
    void DrawWithMouse(int x0, int y0, int x1, int y1) {
        Press(x0, y0);
        MoveTo(x1, y1);
        Release(x1, y1);
    }

    // Pixel to grid as an event reports it: scaled in float, then cut off, not rounded. For (300,
    // 200), 300 * 8191 / 704 = 3490.48 gives 3490 and 200 * 8191 / 576 = 2844.1 gives 2844.
    static Json::Value GridOf(int x, int y) {
        Json::Value point(Json::arrayValue);
        point.append(static_cast<int>(static_cast<float>(x) * 8191 / 704));
        point.append(static_cast<int>(static_cast<float>(y) * 8191 / 576));
        return point;
    }
    // The size is asserted first so that the loop can't index past the shorter list. A failed
    // assertion leaves only this helper; the calling test goes on.
    static void ExpectPoints(const PointList& actual, const PointList& expected) {
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i) {
            EXPECT_FLOAT_EQ(actual[i].x, expected[i].x) << "point " << i;
            EXPECT_FLOAT_EQ(actual[i].y, expected[i].y) << "point " << i;
        }
    }

    // Set by Make or by the test itself; TearDown detaches whatever is stored here, so a shape
    // created without Make must be stored here too.
    CRulepen* shape_ = nullptr;
};

// The whole drag gives one event, sent at its end. Its data holds two opposite corners, although
// the shape keeps four points, and the configuration holds the same two under the marked name.
TEST_F(CRectangleShapeTest, PressMoveReleaseReportsTheOperationOnTheGrid) {
    CRulepen& shape = Make();
    DrawWithMouse(100, 100, 300, 200);
    const std::vector<Json::Value> events = Events("VideoAnalyzeConfig");
    ASSERT_EQ(events.size(), 1u);
    const Json::Value& event = events[0];
    EXPECT_EQ(event["eventName"], "CrossRegionDetection");
    EXPECT_EQ(event["eventType"], 0);
    EXPECT_EQ(event["markedName"], "DetectRegion");
    EXPECT_EQ(event["shapeType"], "Rectangle");
    EXPECT_EQ(event["shapeID"], "1");
    EXPECT_EQ(event["preState"], 2);
    EXPECT_EQ(event["curState"], 3);
    Json::Value data(Json::arrayValue);
    data.append(GridOf(100, 100));
    data.append(GridOf(300, 200));
    EXPECT_EQ(event["data"], data);
    EXPECT_EQ(shape.GetConfigData(), Foundation::WriteFastJson([&] {
                  Json::Value config;
                  config["DetectRegion"] = data;
                  return config;
              }()));
    // The window is told when the drag begins and ends.
    ASSERT_GE(display_.viewStates.size(), 2u);
    // Only the first and the last notice are compared, so further ones in between are allowed.
    EXPECT_EQ(display_.viewStates.front(), std::make_pair(kNode, 1));
    EXPECT_EQ(display_.viewStates.back(), std::make_pair(kNode, 0));
}

// A mouse script on a rectangle waiting to be drawn, or on one drawn from (100, 100) to (300, 200).
struct MouseStep {
    int kind;
    int x;
    int y;
};
// One row of the table: the script, then what must hold after its last step. The state is 1 while
// the rectangle waits to be drawn, 9 when it is finished and selected, and 8 when it is finished
// but not selected.
struct MouseCase {
    const char* name;
    bool drawnFirst;
    std::vector<MouseStep> steps;
    PointList points;
    int state;
    int events;    // "VideoAnalyzeConfig" events of the script
    int preState;  // of its event, when there is one
};

class RectangleMouseTest : public CRectangleShapeTest, public ::testing::WithParamInterface<MouseCase> {};

// The events of the first drawing are cleared before the script runs, so the count covers the
// script alone.
TEST_P(RectangleMouseTest, EndsWithThePointsStateAndEvents) {
    const MouseCase& c = GetParam();
    CRulepen& shape = Make();
    ASSERT_EQ(shape.EditState(), 1);
    if (c.drawnFirst) {
        DrawWithMouse(100, 100, 300, 200);
        ClearTexts();
    }
    for (const MouseStep& step : c.steps) {
        display_.Send(kNode, step.kind, step.x, step.y);
    }
    ExpectPoints(shape.Points(), c.points);
    EXPECT_EQ(shape.EditState(), c.state);
    const std::vector<Json::Value> events = Events("VideoAnalyzeConfig");
    // preState tells what the mouse was doing: 2 for drawing, 4 for moving the body, 5 for
    // dragging a corner. A press and release without a move reports 3, the value the drawing
    // before it ended with. The size is asserted so that events[0] exists below.
    ASSERT_EQ(events.size(), static_cast<size_t>(c.events));
    if (c.events == 1) {
        EXPECT_EQ(events[0]["preState"], c.preState);
        EXPECT_EQ(events[0]["curState"], 3);
    }
}

// Corners run from top left to top right, bottom right and bottom left. Every expected list keeps
// this order, whichever way the mouse went.
const PointList kDrawn{{100, 100}, {300, 100}, {300, 200}, {100, 200}};

// BodyMoves shifts all corners by the pointer's way, (50, 20). Against the right edge, a shift of
// 500 would put the right side at 800, beyond 704, so x is dropped entirely, not clamped, while y
// still gains 10. A press at (101, 99) is near enough to grab corner zero; dragged to (350, 250)
// it passes the fixed corner (300, 200), and the points are sorted anew. Dragging corner two to x
// = 102 would leave a width of 2, under the minimum of 4, so the points stay, yet the release
// still sends its event.
INSTANTIATE_TEST_SUITE_P(
    Cases, RectangleMouseTest,
    ::testing::Values(
        MouseCase{"PressMoveReleaseDraws",
                  false,
                  {{kPress, 100, 100}, {kMove, 300, 200}, {kRelease, 300, 200}},
                  kDrawn,
                  9,
                  1,
                  2},
        MouseCase{"DrawingBackwardsNormalises",
                  false,
                  {{kPress, 300, 200}, {kMove, 100, 100}, {kRelease, 100, 100}},
                  kDrawn,
                  9,
                  1,
                  2},
        MouseCase{
            "ReleaseWithoutMoveStartsAgain", false, {{kPress, 100, 100}, {kRelease, 100, 100}}, {}, 1, 0, 0},
        MouseCase{"ReleaseOutsideFinishesAtTheClampedPointer",
                  false,
                  {{kPress, 600, 500}, {kMove, 800, 700}, {kRelease, 800, 700}},
                  {{600, 500}, {704, 500}, {704, 576}, {600, 576}},
                  9,
                  1,
                  2},
        MouseCase{"BodyMoves",
                  true,
                  {{kPress, 200, 150}, {kMove, 250, 170}, {kRelease, 250, 170}},
                  {{150, 120}, {350, 120}, {350, 220}, {150, 220}},
                  9,
                  1,
                  4},
        MouseCase{
            "PressAndReleaseOnTheBody", true, {{kPress, 200, 150}, {kRelease, 200, 150}}, kDrawn, 9, 1, 3},
        MouseCase{"CornerTwoKeepsCornerZero",
                  true,
                  {{kPress, 300, 200}, {kMove, 400, 260}, {kRelease, 400, 260}},
                  {{100, 100}, {400, 100}, {400, 260}, {100, 260}},
                  9,
                  1,
                  5},
        MouseCase{"CornerZeroPastCornerTwoRenormalises",
                  true,
                  {{kPress, 101, 99}, {kMove, 350, 250}, {kRelease, 350, 250}},
                  {{300, 200}, {350, 200}, {350, 250}, {300, 250}},
                  9,
                  1,
                  5},
        MouseCase{"CornerDragBelowFourPixelsIsIgnored",
                  true,
                  {{kPress, 300, 200}, {kMove, 102, 150}, {kRelease, 102, 150}},
                  kDrawn,
                  9,
                  1,
                  5},
        MouseCase{"MoveAgainstTheRightEdgeStillFollowsDown",
                  true,
                  {{kPress, 200, 150}, {kMove, 700, 160}, {kRelease, 700, 160}},
                  {{100, 110}, {300, 110}, {300, 210}, {100, 210}},
                  9,
                  1,
                  4},
        MouseCase{"PressBesideDeselectsWithoutEvent",
                  true,
                  {{kPress, 500, 400}, {kRelease, 500, 400}},
                  kDrawn,
                  8,
                  0,
                  0}),
    [](const ::testing::TestParamInfo<MouseCase>& info) { return std::string(info.param.name); });

TEST_F(CRectangleShapeTest, ConfigurationOfARectangleStillToBeDrawnIsEmpty) {
    CRulepen& shape = Make();
    EXPECT_EQ(std::string(shape.GetConfigData()), "");
}

// Reading rounds to whole pixels and writing cuts off, so a round trip may shift the numbers. For
// y, 1000 * 576 / 8191 = 70.3 becomes 70, and 70 * 8191 / 576 = 995.4 is written as 995.
TEST_F(CRectangleShapeTest, InitReadsTheGridCornersAndTheConfigurationWritesThem) {
    CRulepen& shape = Make(R"({"Rectangle": [[1000, 1000], [3000, 2000]]})");
    EXPECT_EQ(shape.EditState(), 9);
    EXPECT_TRUE(shape.IsSelected());
    EXPECT_EQ(shape.LastOperation(), 3);
    ASSERT_EQ(shape.Points().size(), 4u);
    EXPECT_FLOAT_EQ(shape.Points()[0].x, 86);   // 1000 * 704 / 8191, rounded
    EXPECT_FLOAT_EQ(shape.Points()[2].y, 141);  // 2000 * 576 / 8191, rounded
    EXPECT_EQ(std::string(shape.GetConfigData()), "{\"DetectRegion\":[[1000,995],[3001,2005]]}\n");
}

// The video rectangle is emptied before Make because Init scales the corners by it. With no size
// to scale to, the grid serves as the picture and the corners are kept unchanged.
TEST_F(CRectangleShapeTest, InitWithoutVideoRectangleUsesTheGridItself) {
    display_.rects[kNode] = wpRect{0, 0, 0, 0};
    CRulepen& shape = Make(R"({"Rectangle": [[0, 0], [8191, 8191]]})");
    ExpectPoints(shape.Points(), PointList{{0, 0}, {8191, 0}, {8191, 8191}, {0, 8191}});
    EXPECT_FLOAT_EQ(shape.DrawState().videoRect.right, 8191);
}

// The data for Init, whether it is accepted, and the edit state after it. Refused data leaves the
// state at 0, so the shape isn't even waiting to be drawn.
struct InitCase {
    const char* name;
    const char* data;
    bool accepted;
    int state;
};

class RectangleInitTest : public CRectangleShapeTest, public ::testing::WithParamInterface<InitCase> {};

// Empty text is accepted and means a rectangle still to be drawn, but JSON without the "Rectangle"
// member is refused. Each corner must also be a pair of numbers.
TEST_P(RectangleInitTest, AcceptsOnlyTwoCorners) {
    const InitCase& c = GetParam();
    shape_ = Create("Rectangle", kNode, kPlayer);
    EXPECT_EQ(shape_->Init("Region", c.data, ""), c.accepted);
    EXPECT_EQ(shape_->EditState(), c.state);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RectangleInitTest,
    ::testing::Values(InitCase{"Empty", "", true, 1},
                      InitCase{"TwoCorners", R"({"Rectangle":[[1,2],[3,4]]})", true, 9},
                      InitCase{"NotJson", "{Rectangle", false, 0},
                      InitCase{"NoMember", R"({"Polygon":[]})", false, 0},
                      InitCase{"ThreeCorners", R"({"Rectangle":[[1,2],[3,4],[5,6]]})", false, 0},
                      InitCase{"CornerOfText", R"({"Rectangle":[["a",2],[3,4]]})", false, 0},
                      InitCase{"CornerOfOne", R"({"Rectangle":[[1],[3,4]]})", false, 0}),
    [](const ::testing::TestParamInfo<InitCase>& info) { return std::string(info.param.name); });

// A callback that returns true has taken the notification, and the page event is left out. It's
// called once for the whole drag and is told of all four points, not the two corners of the event.
TEST_F(CRectangleShapeTest, EventCallbackThatTakesTheNotificationSendsNothing) {
    struct Taker {
        int calls = 0;
        int count = 0;
        bool Take(Rulepen::IRulepen*, int, const Rulepen::wpPoint*, int* points) {
            ++calls;
            count = *points;
            return true;
        }
    } taker;
    CRulepen& shape = Make();
    const Rulepen::IRulepen::EventCallback callback(&taker, &Taker::Take);
    shape.SetEventCallback(&callback);
    DrawWithMouse(100, 100, 300, 200);
    EXPECT_EQ(taker.calls, 1);
    EXPECT_EQ(taker.count, 4);
    EXPECT_TRUE(Events("VideoAnalyzeConfig").empty());
}

// The corners become pixels 86 to 258 across and 70 to 141 down, so the press at (100, 100) lands
// inside. It is reported with event type 1 and no data, and the shape stays as it was.
TEST_F(CRectangleShapeTest, FunctionSelectShapeReportsPressesWhileDisabled) {
    CRulepen& shape = Make(R"({"Rectangle": [[1000, 1000], [3000, 2000]]})");
    shape.Enable(false);
    shape.SetFunctionSelect(1);
    Press(100, 100);
    const std::vector<Json::Value> events = Events("VideoAnalyzeConfig");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["eventType"], 1);
    EXPECT_FALSE(events[0].isMember("data"));
    EXPECT_EQ(shape.EditState(), 9);
}

// The sink is set before Init, so that the request to draw, the first tip, reaches it. That is why
// Make isn't used here.
TEST_F(CRectangleShapeTest, TipsAskToDrawAndSayWhenDone) {
    struct Tips {
        std::vector<std::string> texts;
        bool Set(Rulepen::CRulepen*, const char* text, const Rulepen::Color&) {
            texts.emplace_back(text);
            return true;
        }
    } tips;
    shape_ = Create("Rectangle", kNode, kPlayer);
    shape_->SetTipSink(Rulepen::CRulepen::TipSink(&tips, &Tips::Set));
    shape_->Init("Region", "", "");
    DrawWithMouse(100, 100, 300, 200);
    ASSERT_FALSE(tips.texts.empty());
    EXPECT_EQ(tips.texts.front(), "T:com.PleaseDrawShapeTip");
    EXPECT_EQ(tips.texts.back(), "T:com.DrawingIsCompletedTip");
}

// Before the drawing there are no corners to move, so MoveBy answers false. Afterwards the way
// from (0, 0) to (5, 5) is added to each corner, taking x from 100 to 105.
TEST_F(CRectangleShapeTest, MoveByMovesTheFourCornersInsideTheBound) {
    CRulepen& shape = Make();
    wpRect bound = kPicture;
    EXPECT_FALSE(shape.MoveBy(&bound, {0, 0}, {5, 5}));
    DrawWithMouse(100, 100, 300, 200);
    EXPECT_TRUE(shape.MoveBy(&bound, {0, 0}, {5, 5}));
    EXPECT_FLOAT_EQ(shape.Points()[0].x, 105);
}

// A thickness of 1 makes the doubling of the selected outline visible. The recorded calls are
// cleared before each later frame, so the counts are per frame: one rubber band, then an outline
// with four handles, then the outline alone.
TEST_F(CRectangleShapeTest, DrawsTheRubberBandThenTheSelectedOutlineWithHandles) {
    Make("", R"({"LineThickness": 1})");
    Press(100, 100);
    MoveTo(300, 200);
    players_.Draw(kPlayer, kNode);
    std::vector<RulepenTesting::DrawCall> calls = render_.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].operation, "DrawRectangle");
    EXPECT_FLOAT_EQ(calls[0].from.x, 100);
    EXPECT_FLOAT_EQ(calls[0].to.x, 300);
    EXPECT_FLOAT_EQ(calls[0].width, 1);

    Release(300, 200);
    render_.Clear();
    players_.Draw(kPlayer, kNode);
    calls = render_.Calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_FLOAT_EQ(calls[0].from.y, 100);
    EXPECT_FLOAT_EQ(calls[0].to.y, 200);
    EXPECT_FLOAT_EQ(calls[0].width, 2);  // doubled while selected
    EXPECT_FLOAT_EQ(calls[0].color.red, 255);
    EXPECT_FLOAT_EQ(calls[0].color.blue, 0);
    for (size_t i = 1; i < calls.size(); ++i) {
        EXPECT_FLOAT_EQ(calls[i].to.x - calls[i].from.x, 6) << "handle " << i;
        EXPECT_FLOAT_EQ(calls[i].width, 2) << "handle " << i;
    }

    Press(500, 400);  // deselects: blue, single width, no handles
    render_.Clear();
    players_.Draw(kPlayer, kNode);
    calls = render_.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FLOAT_EQ(calls[0].color.blue, 255);
    EXPECT_FLOAT_EQ(calls[0].width, 1);
}

// Deselected first, so that no handles are drawn and the label is the second call, right after the
// outline. It takes the blue of the unselected shape.
TEST_F(CRectangleShapeTest, ShowNameIsLaidAlongTheCorners) {
    CRulepen& shape = Make(R"({"Rectangle": [[1000, 1000], [3000, 2000]]})");
    shape.SetShowName("Gate");
    shape.Select(false);
    players_.Draw(kPlayer, kNode);
    const std::vector<RulepenTesting::DrawCall> calls = render_.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].operation, "DrawPolygonLabel");
    EXPECT_EQ(calls[1].text, "Gate");
    EXPECT_EQ(calls[1].count, 4);
    EXPECT_EQ(calls[1].style, 16);
    EXPECT_FLOAT_EQ(calls[1].color.blue, 255);
}

// Show answers whether the visibility changed, so hiding a second time gives false. The press
// would land inside the rectangle if it were visible.
TEST_F(CRectangleShapeTest, HiddenShapeDrawsNothingAndTakesNoPress) {
    CRulepen& shape = Make(R"({"Rectangle": [[1000, 1000], [3000, 2000]]})");
    EXPECT_TRUE(shape.Show(false));
    EXPECT_FALSE(shape.Show(false));
    players_.Draw(kPlayer, kNode);
    EXPECT_TRUE(render_.Calls().empty());
    Press(100, 100);
    EXPECT_EQ(shape.EditState(), 9);
}

}  // namespace
