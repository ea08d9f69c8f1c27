// The oval through its window's event table: corner order of its data, strokes on its eight
// handles and its body, moves under a parent's hook, a function-select click and its drawing.
#include "rules/shapes/COvalShape.h"

#include <gtest/gtest.h>

#include "rules/shapes/tests/LineShapeHost.h"

namespace {

using Rulepen::COvalShape;
using Rulepen::CRulepen;
using Rulepen::PointList;
using Rulepen::wpPoint;

// The fixture makes an oval on the host, sends mouse strokes to the display and reads back
// corners, events and draw calls. Its members are public because the test bodies are derived
// classes and one of them takes &OvalMouseTest::OnMoveHook, which C++ does not allow there for a
// protected member.
class OvalMouseTest : public RulepenTesting::LineShapeHost {
  public:
    COvalShape& MakeOval(const char* data = "") { return Make<COvalShape>("OvalShape", "Area", data); }
    // An oval drawn by the mouse from (100, 100) to (300, 200), its event cleared.
    COvalShape& DrawnOval() {
        COvalShape& oval = MakeOval();
        Drag(100, 100, 300, 200);
        // The drawing sends an event of its own, so a later test that expects exactly one would
        // count two without this.
        ClearTexts();
        return oval;
    }
    // Turns a pixel of the 960 by 540 window into grid units. The cast cuts the fraction, and the
    // events are compared for equality, so rounding here would break them: (100, 100) gives 853.2
    // and 1516.9, kept as 853 and 1516.
    static Json::Value Grid(int x, int y) {
        Json::Value pair(Json::arrayValue);
        pair.append(static_cast<int>(static_cast<float>(x) * 8191 / 960));
        pair.append(static_cast<int>(static_cast<float>(y) * 8191 / 540));
        return pair;
    }
    static Json::Value GridData(int x0, int y0, int x2, int y2) {
        Json::Value data(Json::arrayValue);
        data.append(Grid(x0, y0));
        data.append(Grid(x2, y2));
        return data;
    }
    int OnMoveHook(CRulepen*, wpRect*, PointList&, wpPoint, wpPoint) { return moveAnswer_; }

    // The hook's answer to the next stroke: 2 lets the oval move, while 1 and 3 leave it in place.
    int moveAnswer_ = 0;
};

// Clockwise on the screen from the top left, since y grows downwards. Corners 0 and 2 fix the
// other two.
const PointList kDrawn{{100, 100}, {300, 100}, {300, 200}, {100, 200}};

// Init with data: the answer, the state and the corners.
struct OvalOrderCase {
    const char* name;
    const char* data;
    bool accepted;
    // 9 once corners are loaded, 1 while the shape waits for a stroke, 0 after refused data.
    int state;
    PointList points;
};

class OvalOrderTest : public OvalMouseTest, public ::testing::WithParamInterface<OvalOrderCase> {};

TEST_P(OvalOrderTest, KeepsTheCornersInTheGivenOrder) {
    const OvalOrderCase& c = GetParam();
    COvalShape& oval = MakeOval(c.data);
    EXPECT_EQ(initAnswer_, c.accepted);
    EXPECT_EQ(oval.EditState(), c.state);
    ExpectPoints(oval.Points(), c.points);
    EXPECT_EQ(oval.LastOperation(), 0);
}

// Loaded corners are not sorted: the first point given becomes corner 0 wherever it lies. 4096 of
// 8191 is a hair over one half, so it lands at about (480, 270). With that point first and (0, 0)
// second, corner 1 takes x from the second and y from the first, (0, 270), and corner 3 is (480,
// 0).
INSTANTIATE_TEST_SUITE_P(
    Cases, OvalOrderTest,
    ::testing::Values(
        OvalOrderCase{"TwoPoints", R"({"OvalShape":[[0,0],[4096,4096]]})", true, 9,
                     {{0, 0}, {480, 0}, {480, 270}, {0, 270}}},
        OvalOrderCase{"SecondAboveTheFirstKeepsTheOrder", R"({"OvalShape":[[4096,4096],[0,0]]})", true, 9,
                     {{480, 270}, {0, 270}, {0, 0}, {480, 0}}},
        OvalOrderCase{"NullIsTheOrigin", R"({"OvalShape":[null,[8191,8191]]})", true, 9,
                     {{0, 0}, {960, 0}, {960, 540}, {0, 540}}},
        OvalOrderCase{"OnePointIsRefused", R"({"OvalShape":[[0,0]]})", false, 0, {}},
        OvalOrderCase{"ThreePointsAreRefused", R"({"OvalShape":[[0,0],[10,10],[20,20]]})", false, 0, {}},
        OvalOrderCase{"OtherKeyIsRefused", R"({"Rectangle":[[0,0],[10,10]]})", false, 0, {}},
        OvalOrderCase{"NotJsonIsRefused", "{OvalShape", false, 0, {}},
        OvalOrderCase{"EmptyDataWaitsForTheMouse", "", true, 1, {}}),
    [](const ::testing::TestParamInfo<OvalOrderCase>& info) { return std::string(info.param.name); });

TEST_F(OvalMouseTest, DrawnByTheMouseReportsAndWritesItsCorners) {
    COvalShape& oval = MakeOval();
    // Dragged from the bottom right to the top left. Unlike loaded data, a drawn oval is put in
    // order, so corner 0 is still (100, 100).
    Drag(300, 200, 100, 100);
    ExpectPoints(oval.Points(), kDrawn);
    EXPECT_EQ(oval.EditState(), 9);
    const std::vector<Json::Value> events = Events("VideoAnalyzeConfig");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["shapeType"], "OvalShape");
    EXPECT_EQ(events[0]["markedName"], "Area");
    EXPECT_EQ(events[0]["preState"], 2);
    EXPECT_EQ(events[0]["curState"], 3);
    EXPECT_EQ(events[0]["data"], GridData(100, 100, 300, 200));
    Json::Value config;
    config["OvalShape"] = GridData(100, 100, 300, 200);
    EXPECT_EQ(oval.GetConfigData(), Foundation::WriteFastJson(config));
    // No tip when the drawing is done.
    EXPECT_TRUE(tips_.empty() || tips_.back().empty());
}

// A mouse stroke on the drawn oval: the corners it leaves.
struct OvalStrokeCase {
    const char* name;
    int fromX, fromY, toX, toY;
    PointList points;
};

class OvalStrokeTest : public OvalMouseTest, public ::testing::WithParamInterface<OvalStrokeCase> {};

TEST_P(OvalStrokeTest, LeavesTheCorners) {
    const OvalStrokeCase& c = GetParam();
    COvalShape& oval = DrawnOval();
    Drag(c.fromX, c.fromY, c.toX, c.toY);
    ExpectPoints(oval.Points(), c.points);
    EXPECT_EQ(oval.EditState(), 9);
}

// A middle handle takes one coordinate and ignores the other: the right one dropped at (400, 10)
// uses only 400. Dropped at x 103 it would leave a width of 103 - 100 = 3, so the whole stroke is
// refused. A body move is judged for each axis: 700 to the right would put the edge at 1000, past
// 960, so x stays while the 10 down is applied.
INSTANTIATE_TEST_SUITE_P(
    Cases, OvalStrokeTest,
    ::testing::Values(
        OvalStrokeCase{"TopMiddleMovesTheTopEdgeOnly", 200, 100, 250, 60, {{100, 60}, {300, 60}, {300, 200}, {100, 200}}},
        OvalStrokeCase{"RightMiddleMovesTheRightEdgeOnly", 300, 150, 400, 10,
                     {{100, 100}, {400, 100}, {400, 200}, {100, 200}}},
        OvalStrokeCase{"BottomMiddleMovesTheBottomEdgeOnly", 200, 200, 20, 250,
                     {{100, 100}, {300, 100}, {300, 250}, {100, 250}}},
        OvalStrokeCase{"LeftMiddleMovesTheLeftEdgeOnly", 100, 150, 50, 400, {{50, 100}, {300, 100}, {300, 200}, {50, 200}}},
        OvalStrokeCase{"CornerTwoKeepsCornerZero", 300, 200, 350, 260, {{100, 100}, {350, 100}, {350, 260}, {100, 260}}},
        OvalStrokeCase{"CornerThreeKeepsCornerOne", 100, 200, 50, 300, {{50, 100}, {300, 100}, {300, 300}, {50, 300}}},
        OvalStrokeCase{"ThreePixelsWideLeavesTheOval", 300, 150, 103, 150, kDrawn},
        OvalStrokeCase{"ThreePixelsHighLeavesTheOval", 200, 100, 200, 197, kDrawn},
        OvalStrokeCase{"BodyMoves", 200, 150, 230, 170, {{130, 120}, {330, 120}, {330, 220}, {130, 220}}},
        OvalStrokeCase{"MovePastTheRightEdgeFollowsDownOnly", 200, 150, 900, 160,
                     {{100, 110}, {300, 110}, {300, 210}, {100, 210}}}),
    [](const ::testing::TestParamInfo<OvalStrokeCase>& info) { return std::string(info.param.name); });

// The order of the corners decides what counts as a hit. From (480, 270) to (0, 0) the centre
// (240, 135) misses and only a point by the curve, one pixel below its top, is hit. The same oval
// given from the top left is hit at its centre too.
TEST_F(OvalMouseTest, ReversedCornersAreHitOnTheirOutlineOnly) {
    COvalShape& oval = MakeOval(R"({"OvalShape":[[4096,4096],[0,0]]})");
    EXPECT_FALSE(oval.HitTest({240, 135}, oval.Points()));
    EXPECT_TRUE(oval.HitTest({240, 1}, oval.Points()));
    COvalShape& plain = MakeOval(R"({"OvalShape":[[0,0],[4096,4096]]})");
    EXPECT_TRUE(plain.HitTest({240, 135}, plain.Points()));
}

TEST_F(OvalMouseTest, ParentsMoveHookRefusesOrLetsTheOvalMove) {
    COvalShape& oval = DrawnOval();
    oval.ShapeHooks().MoveVetoHook = CRulepen::MoveHook(this, &OvalMouseTest::OnMoveHook);
    moveAnswer_ = 1;
    Drag(200, 150, 230, 170);
    ExpectPoints(oval.Points(), kDrawn);
    moveAnswer_ = 2;
    Drag(200, 150, 230, 170);
    ExpectPoints(oval.Points(), {{130, 120}, {330, 120}, {330, 220}, {130, 220}});
    moveAnswer_ = 3;
    // The press has to follow the oval: its centre went from (200, 150) to (230, 170) with the
    // accepted stroke.
    Drag(230, 170, 260, 190);
    ExpectPoints(oval.Points(), {{130, 120}, {330, 120}, {330, 220}, {130, 220}});
}

TEST_F(OvalMouseTest, FunctionSelectClickSendsDataWithoutStates) {
    COvalShape& oval = DrawnOval();
    oval.SetFunctionSelect(1);
    // The click is expected to send its event even while the oval is disabled.
    oval.Enable(false);
    display_.Send(kNode, kPress, 200, 150);
    const std::vector<Json::Value> events = Events("VideoAnalyzeConfig");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["eventType"], 1);
    EXPECT_EQ(events[0]["shapeType"], "OvalShape");
    EXPECT_EQ(events[0]["data"], GridData(100, 100, 300, 200));
    EXPECT_FALSE(events[0].isMember("preState"));
    EXPECT_FALSE(events[0].isMember("curState"));
}

TEST_F(OvalMouseTest, DrawsTheEllipseAndEightHandles) {
    COvalShape& oval = DrawnOval();
    oval.SetShowName("Zone");
    std::vector<RulepenTesting::DrawCall> calls = DrawOnce();
    const auto ellipses = Only(calls, "DrawEllipse");
    ASSERT_EQ(ellipses.size(), 1u);
    EXPECT_FLOAT_EQ(ellipses[0].from.x, 100);
    EXPECT_FLOAT_EQ(ellipses[0].to.y, 200);
    // Selected, yet the line is not doubled.
    EXPECT_FLOAT_EQ(ellipses[0].width, 2);
    const auto handles = Only(calls, "DrawRectangle");
    ASSERT_EQ(handles.size(), 8u);
    // A handle reaches three pixels to each side of its point, here (200, 100), so it runs from x
    // 197 and ends at y 103.
    EXPECT_FLOAT_EQ(handles[1].from.x, 197);  // top middle
    EXPECT_FLOAT_EQ(handles[1].to.y, 103);
    const auto labels = Only(calls, "DrawPolygonLabel");
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, "Zone");
    EXPECT_EQ(labels[0].style, 16);
    oval.Redraw();
    EXPECT_TRUE(DrawOnce().empty());
}

}  // namespace
