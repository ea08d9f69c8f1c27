// The oval: its two-corner JSON, its eight handles and its page events.
#include "rules/shapes/COvalShape.h"

#include <gtest/gtest.h>

#include "rules/shapes/tests/LineShapeHost.h"

namespace {

using Rulepen::COvalShape;
using Rulepen::PointList;
using Rulepen::wpPoint;
using RulepenTesting::DrawCall;

// Besides loading and drawing, these tests call MoveHandle and NotifyState directly with a
// rectangle of their own, so the geometry and the event content are checked without a press
// finding its handle first.
class COvalShapeTest : public RulepenTesting::LineShapeHost {
  protected:
    // 8191 x 8191 grid on an 8 x 8 window: grid points are pixels.
    COvalShape& Loaded() {
        display_.rects[kNode] = wpRect{0, 0, 8, 8};
        return Make<COvalShape>("OvalShape", "Zone", R"({"OvalShape":[[100,100],[300,200]]})");
    }
};

struct LoadCase {
    const char* name;
    const char* data;
    bool accepted;
    int state;
};

class OvalLoadTest : public COvalShapeTest, public ::testing::WithParamInterface<LoadCase> {};

// The answer and the state are checked together, because refused data must also leave the shape in
// state 0 and not waiting for the mouse.
TEST_P(OvalLoadTest, TakesExactlyTwoCorners) {
    const LoadCase& c = GetParam();
    COvalShape& oval = Make<COvalShape>("OvalShape", "Zone", c.data);
    EXPECT_EQ(initAnswer_, c.accepted);
    EXPECT_EQ(oval.EditState(), c.state);
}

// Two entries are not enough by themselves: a coordinate that is text refuses the whole shape,
// although the other corner is good.
INSTANTIATE_TEST_SUITE_P(Cases, OvalLoadTest,
                         ::testing::Values(LoadCase{"TwoCorners", R"({"OvalShape":[[0,0],[8191,8191]]})", true, 9},
                                           LoadCase{"OneCorner", R"({"OvalShape":[[0,0]]})", false, 0},
                                           LoadCase{"ThreeCorners", R"({"OvalShape":[[0,0],[1,1],[2,2]]})", false, 0},
                                           LoadCase{"CornerOfText", R"({"OvalShape":[["a",0],[1,1]]})", false, 0},
                                           LoadCase{"NotJson", "OvalShape", false, 0},
                                           LoadCase{"EmptyDrawnByMouse", "", true, 1}),
                         [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST_F(COvalShapeTest, LoadedCornersAreWrittenBackAndDrawnAsAnEllipseWithEightHandles) {
    COvalShape& oval = Loaded();
    ExpectPoints(oval.Points(), {{100, 100}, {300, 100}, {300, 200}, {100, 200}});
    // Only corners 0 and 2 are written, as the other two follow from them. The line break at the
    // end comes from the JSON writer and is part of the compared text.
    EXPECT_EQ(std::string(oval.GetConfigData()), "{\"OvalShape\":[[100,100],[300,200]]}\n");
    const std::vector<DrawCall> calls = DrawOnce();
    const std::vector<DrawCall> ellipses = Only(calls, "DrawEllipse");
    ASSERT_EQ(ellipses.size(), 1u);
    EXPECT_FLOAT_EQ(ellipses[0].width, 2);  // never doubled
    EXPECT_EQ(Only(calls, "DrawRectangle").size(), 8u);
}

TEST_F(COvalShapeTest, TheTopMiddleHandleMovesOnlyTheTopEdge) {
    COvalShape& oval = Loaded();
    wpRect window{0, 0, 8191, 8191};
    PointList points = oval.Points();
    // The point that stays put is taken from the list before the move, since MoveHandle changes
    // that same list. Working on a copy keeps the test apart from the oval's own corners.
    const wpPoint fixed = oval.GetHandlePoint(1, points);
    // Only the 60 counts. The 250 lies along the top edge and must not shift it sideways.
    EXPECT_TRUE(oval.MoveHandle(&oval, &window, points, 1, fixed, {250, 60}));
    ExpectPoints(points, {{100, 60}, {300, 60}, {300, 200}, {100, 200}});
}

TEST_F(COvalShapeTest, AThreePixelWideResultLeavesTheOval) {
    COvalShape& oval = Loaded();
    wpRect window{0, 0, 8191, 8191};
    PointList points = oval.Points();
    // Kept to show that a refusal changes nothing: 103 - 100 leaves a width of three, MoveHandle
    // answers false and no corner may be half moved.
    const PointList before = points;
    // The right-middle handle, anchored at corner 0, pulled to three pixels right of it.
    EXPECT_FALSE(oval.MoveHandle(&oval, &window, points, 3, oval.GetHandlePoint(3, points), {103, 150}));
    ExpectPoints(points, before);
}

TEST_F(COvalShapeTest, ATypeOneEventCarriesDataButNoStates) {
    COvalShape& oval = Loaded();
    wpRect window{0, 0, 8191, 8191};
    // The first argument is the event type. Type 1 drops both states, so the 3 and 4 given here
    // must not appear, while type 0 below reports its 4 as preState.
    oval.NotifyState(1, 3, 4, &window);
    oval.NotifyState(0, 4, 3, &window);
    const std::vector<Json::Value> events = Events("VideoAnalyzeConfig");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_FALSE(events[0].isMember("preState"));
    EXPECT_FALSE(events[0].isMember("curState"));
    EXPECT_EQ(Foundation::WriteFastJson(events[0]["data"]), "[[100,100],[300,200]]\n");
    EXPECT_EQ(events[1]["preState"], 4);
    EXPECT_EQ(events[1]["shapeType"], "OvalShape");
}

TEST_F(COvalShapeTest, DrawnByADragOnTheWindow) {
    COvalShape& oval = Make<COvalShape>("OvalShape", "Zone", "");
    Drag(100, 100, 300, 200);
    EXPECT_EQ(oval.EditState(), 9);
    ExpectPoints(oval.Points(), {{100, 100}, {300, 100}, {300, 200}, {100, 200}});
    const std::vector<Json::Value> events = Events("VideoAnalyzeConfig");
    // Fatal on purpose, because back() on an empty vector is undefined.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["curState"], 3);
    // A press on the bottom-middle handle and a drag down move only the bottom edge.
    Drag(200, 200, 260, 250);
    // The press at (200, 200) is the middle of the bottom edge. The 60 pixels to the right are
    // ignored and only y 250 is taken.
    ExpectPoints(oval.Points(), {{100, 100}, {300, 100}, {300, 250}, {100, 250}});
}

}  // namespace
