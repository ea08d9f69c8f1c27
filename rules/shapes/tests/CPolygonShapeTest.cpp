// The polygon and the point-list editing it is built on, through its window's event table: clicks
// that add corners, the right press that ends the drawing, crossings and convexity, moves and
// vertex drags, its JSON and page events.
#include "rules/shapes/CPolygonShape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/shapes/tests/RulepenHost.h"

namespace {

using Rulepen::CPolygonShape;
using Rulepen::PointList;

// Drives one polygon shape from its creation to its reports, with loaded corners or with raw mouse
// events sent to its window. Make creates and initialises the shape, the helpers send presses,
// moves and releases through display_, and the tests compare the resulting corners, edit states,
// tips and page events. Two tables cover loading and mouse scripts, and the tests after them cover
// finishing, moving, limits and drawing. A polygon drawn by mouse goes from state 1 through 4
// while corners are added to 9 when it is finished. Edits after that are made by dragging its body
// or a corner.
constexpr int kNode = 0;
constexpr int kPlayer = 8;
constexpr int kPress = 5;
constexpr int kRelease = 6;
constexpr int kRightPress = 8;
constexpr int kMove = 10;
const wpRect kWindow{0, 0, 960, 540};

// Keeps the latest shape, the answer of its Init and the tips it has shown. TearDown detaches just
// that latest shape, so a test should call Make once.
class CPolygonShapeTest : public RulepenTesting::RulepenHost {
  protected:
    void SetUp() override {
        RulepenHost::SetUp();
        // The window has to exist before Make, which creates the polygon for this node and player.
        AddWindow(kNode, kPlayer, kWindow);
    }
    void TearDown() override {
        if (shape_ != nullptr) {
            // The shape is detached while the host is still up, because RulepenHost::TearDown then
            // takes down the host it was created in.
            shape_->Detach();
        }
        RulepenHost::TearDown();
    }

    CPolygonShape& Make(const char* data = "", const char* param = "") {
        shape_ = static_cast<CPolygonShape*>(Create("Polygon", kNode, kPlayer));
        shape_->SetShapeID(4);
        shape_->SetEventName("Region");
        // The sink is set before Init, so a tip shown during loading would be collected too.
        shape_->SetTipSink(Rulepen::CRulepen::TipSink(this, &CPolygonShapeTest::OnTip));
        initAnswer_ = shape_->Init("Area", data, param);
        return *shape_;
    }
    // A corner takes a press and a release at the same place; no move is sent between them.
    void Click(int x, int y) {
        display_.Send(kNode, kPress, x, y);
        display_.Send(kNode, kRelease, x, y);
    }
    // The position is a dummy: a right press ends the drawing and adds no corner at (0, 0).
    void RightPress() { display_.Send(kNode, kRightPress, 0, 0); }
    // Sends a single move straight to the target, so the shape sees the whole distance in one
    // step. A refused position therefore has no accepted positions on the way that could leave the
    // shape partly moved.
    void Drag(int fromX, int fromY, int toX, int toY) {
        display_.Send(kNode, kPress, fromX, fromY);
        display_.Send(kNode, kMove, toX, toY);
        display_.Send(kNode, kRelease, toX, toY);
    }
    // Leaves a finished square of side 200, whose corners run from (100, 100) to the right and
    // then down. Tests that count later events call ClearTexts afterwards, because finishing
    // reports one event.
    void DrawSquare() {
        Click(100, 100);
        Click(300, 100);
        Click(300, 300);
        Click(100, 300);
        RightPress();
    }
    bool OnTip(Rulepen::CRulepen*, const char* text, const Rulepen::Color&) {
        tips_.emplace_back(text);
        // Answers true to the shape for each tip; the colour is ignored.
        return true;
    }
    static void ExpectPoints(const PointList& actual, const PointList& expected) {
        // Stops before the loop when the sizes differ, since the loop indexes both lists by the
        // length of the first. The assertion leaves just this helper, and the calling test goes
        // on.
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i) {
            EXPECT_FLOAT_EQ(actual[i].x, expected[i].x) << "point " << i;
            EXPECT_FLOAT_EQ(actual[i].y, expected[i].y) << "point " << i;
        }
    }

    CPolygonShape* shape_ = nullptr;
    bool initAnswer_ = false;
    std::vector<std::string> tips_;
};

// One load: the data and param given to Init, then what must follow. State 9 is a loaded polygon,
// 1 one that waits for the mouse and 0 a refused load.
struct LoadCase {
    const char* name;
    const char* data;
    const char* param;
    bool accepted;
    int state;
    PointList points;
    bool convex;
};

class PolygonLoadTest : public CPolygonShapeTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(PolygonLoadTest, LoadsTheGridCorners) {
    const LoadCase& c = GetParam();
    CPolygonShape& shape = Make(c.data, c.param);
    EXPECT_EQ(initAnswer_, c.accepted);
    EXPECT_EQ(shape.EditState(), c.state);
    ExpectPoints(shape.Points(), c.points);
    EXPECT_EQ(shape.IsConvexOnly(), c.convex);
}

// Loading rounds to the nearest pixel: [10, 10] is (1.17, 0.66) and becomes (1, 1), while [20, 10]
// and [20, 20] both become (2, 1). Corners that fall on the same pixel are still accepted. A null
// entry is skipped, but a corner with text in it refuses the whole list. Empty data is no failure,
// it leaves the polygon to be drawn. "Convex" is compared as exact text, so lower case or a JSON
// form does not turn it on.
INSTANTIATE_TEST_SUITE_P(
    Cases, PolygonLoadTest,
    ::testing::Values(
        LoadCase{"WholeGridCorners",
                 R"({"Polygon": [[0, 0], [8191, 0], [8191, 8191]]})",
                 "",
                 true,
                 9,
                 {{0, 0}, {960, 0}, {960, 540}},
                 false},
        LoadCase{"NullsAreSkipped",
                 R"({"Polygon": [null, [10, 10], [20, 10], [20, 20]]})",
                 "",
                 true,
                 9,
                 {{1, 1}, {2, 1}, {2, 1}},
                 false},
        LoadCase{"EmptyListFails", R"({"Polygon": []})", "", false, 0, {}, false},
        LoadCase{"NotJsonFails", "Polygon", "", false, 0, {}, false},
        LoadCase{"CornerOfTextFails", R"({"Polygon": [["a", 1], [2, 3], [4, 5]]})", "", false, 0, {}, false},
        LoadCase{"EmptyDataIsDrawnByMouse", "", "", true, 1, {}, false},
        LoadCase{"ConvexByItsExactText", "", "Convex", true, 1, {}, true},
        LoadCase{"ConvexInLowerCaseIsNot", "", "convex", true, 1, {}, false},
        LoadCase{"ConvexInJsonIsNot", "", R"({"Convex": true})", true, 1, {}, false}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST_F(CPolygonShapeTest, ConfigurationWritesTheLoadedGridPointsBack) {
    CPolygonShape& shape = Make(R"({"Polygon": [[0, 0], [8191, 0], [8191, 8191]]})");
    // The ends of the grid, 0 and 8191, map exactly onto the window's borders and come back
    // unchanged. The text ends with a line break, which belongs to the comparison.
    EXPECT_EQ(std::string(shape.GetConfigData()), "{\"Polygon\":[[0,0],[8191,0],[8191,8191]]}\n");
}

// Mouse scripts from the first point on: the points, the edit state, the reported state and the
// number of "VideoAnalyzeConfig" events they leave.
struct Stroke {
    // One of the event codes at the top, such as kPress or kRelease.
    int kind;
    int x;
    int y;
};
struct ScriptCase {
    const char* name;
    const char* param;
    std::vector<Stroke> strokes;
    PointList points;
    int state;
    // 2 after a corner was added, 3 once the drawing is finished and 0 after a restart.
    int lastOperation;
    int events;
};

class PolygonMouseTest : public CPolygonShapeTest, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(PolygonMouseTest, EndsWithThePointsAndStates) {
    const ScriptCase& c = GetParam();
    CPolygonShape& shape = Make("", c.param);
    // The strokes go out exactly as listed, with no releases added, so a script must contain its
    // own.
    for (const Stroke& stroke : c.strokes) {
        display_.Send(kNode, stroke.kind, stroke.x, stroke.y);
    }
    ExpectPoints(shape.Points(), c.points);
    EXPECT_EQ(shape.EditState(), c.state);
    EXPECT_EQ(shape.LastOperation(), c.lastOperation);
    EXPECT_EQ(Events("VideoAnalyzeConfig").size(), static_cast<size_t>(c.events));
}

// While drawing, a refused click leaves the points and state as they were. The click at (200, 50)
// would draw an edge from (100, 300) that crosses the top edge at (180, 100). The point (250, 150)
// lies inside the triangle of the first three corners and would make a dent there, which the
// "Convex" parameter forbids. A right press needs three points to finish; with two it drops them
// and returns to state 1. No case reports an event before the polygon is finished.
INSTANTIATE_TEST_SUITE_P(
    Cases, PolygonMouseTest,
    ::testing::Values(
        ScriptCase{"ClicksAddCorners",
                   "",
                   {{kPress, 100, 100}, {kRelease, 100, 100}, {kPress, 300, 100}, {kRelease, 300, 100}},
                   {{100, 100}, {300, 100}},
                   4,
                   2,
                   0},
        ScriptCase{"ReleaseOnTheFirstVertexAddsNothing",
                   "",
                   {{kPress, 100, 100}, {kRelease, 100, 100}, {kPress, 100, 100}, {kRelease, 100, 100}},
                   {{100, 100}},
                   4,
                   2,
                   0},
        ScriptCase{"RightPressWithTooFewPointsStartsAgain",
                   "",
                   {{kPress, 100, 100},
                    {kRelease, 100, 100},
                    {kPress, 300, 100},
                    {kRelease, 300, 100},
                    {kRightPress, 0, 0}},
                   {},
                   1,
                   0,
                   0},
        ScriptCase{"RightPressWithEnoughPointsFinishes",
                   "",
                   {{kPress, 100, 100},
                    {kRelease, 100, 100},
                    {kPress, 300, 100},
                    {kRelease, 300, 100},
                    {kPress, 300, 300},
                    {kRelease, 300, 300},
                    {kRightPress, 0, 0}},
                   {{100, 100}, {300, 100}, {300, 300}},
                   9,
                   3,
                   1},
        ScriptCase{"ACrossingClickIsIgnored",
                   "",
                   {{kPress, 100, 100},
                    {kRelease, 100, 100},
                    {kPress, 300, 100},
                    {kRelease, 300, 100},
                    {kPress, 300, 300},
                    {kRelease, 300, 300},
                    {kPress, 100, 300},
                    {kRelease, 100, 300},
                    {kPress, 200, 50},
                    {kRelease, 200, 50}},
                   {{100, 100}, {300, 100}, {300, 300}, {100, 300}},
                   4,
                   2,
                   0},
        ScriptCase{"AClickOutsideTheWindowIsIgnored",
                   "",
                   {{kPress, 100, 100}, {kRelease, 100, 100}, {kPress, 1000, 100}, {kRelease, 1000, 100}},
                   {{100, 100}},
                   4,
                   2,
                   0},
        ScriptCase{"ConvexRefusesAConcaveClick",
                   "Convex",
                   {{kPress, 100, 100},
                    {kRelease, 100, 100},
                    {kPress, 300, 100},
                    {kRelease, 300, 100},
                    {kPress, 300, 300},
                    {kRelease, 300, 300},
                    {kPress, 250, 150},
                    {kRelease, 250, 150}},
                   {{100, 100}, {300, 100}, {300, 300}},
                   4,
                   2,
                   0}),
    [](const ::testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

TEST_F(CPolygonShapeTest, ACrossingClosingEdgeKeepsTheDrawingGoing) {
    CPolygonShape& shape = Make();
    // A bow tie: the closing edge from (300, 300) back to (100, 100) crosses the edge (300, 100)-(100, 300).
    Click(100, 100);
    Click(300, 100);
    Click(100, 300);
    Click(300, 300);
    // Clears the tips of the clicks, so that the tip checked below can come only from the right
    // press.
    tips_.clear();
    RightPress();
    ASSERT_EQ(shape.Points().size(), 4u);
    EXPECT_EQ(shape.EditState(), 4);
    ASSERT_FALSE(tips_.empty());
    EXPECT_EQ(tips_.back(), "T:com.RegionBordersCantdrawTip");
    EXPECT_TRUE(Events("VideoAnalyzeConfig").empty());
    // The drawing goes on: one more corner is taken, and its closing edge still crosses.
    Click(200, 400);
    // A click is checked without the closing edge, so the fifth corner is accepted. The closing
    // edge, here from (200, 400) to (100, 100), matters when the right press tries to finish: it
    // meets the edge (300, 100)-(100, 300) at (150, 250), and the drawing stays open.
    EXPECT_EQ(shape.Points().size(), 5u);
    RightPress();
    EXPECT_EQ(shape.EditState(), 4);
}

TEST_F(CPolygonShapeTest, TheTwentiethPointCompletesThePolygon) {
    CPolygonShape& shape = Make();
    for (int i = 0; i < 20; ++i) {
        // Corners along a convex arc, so that no edge crosses another.
        const int x = 100 + i * 20;
        // y starts at 400, rises on the screen to 220 for i = 9 and 10, and is back at 400 for i =
        // 19. The closing edge then runs along y 400 below the other corners and crosses nothing.
        const int y = 400 - (i * (19 - i)) * 2;
        Click(x, y);
    }
    EXPECT_EQ(shape.Points().size(), 20u);
    // No right press was sent: the twentieth click finishes the polygon by itself and reports it
    // once.
    EXPECT_EQ(shape.EditState(), 9);
    const std::vector<Json::Value> events = Events("VideoAnalyzeConfig");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["shapeType"], "Polygon");
    EXPECT_EQ(events[0]["preState"], 2);
    EXPECT_EQ(events[0]["curState"], 3);
    EXPECT_EQ(events[0]["data"].size(), 20u);
    EXPECT_EQ(tips_.back(), "T:com.DrawingIsCompletedTip");
}

TEST_F(CPolygonShapeTest, FinishedPolygonReportsOnTheGrid) {
    Make();
    DrawSquare();
    const std::vector<Json::Value> events = Events("VideoAnalyzeConfig");
    ASSERT_EQ(events.size(), 1u);
    Json::Value data;
    // Pixels go to the grid with the fraction cut off: x 100 is 853.2 and becomes 853, y 100 is
    // 1516.9 and becomes 1516. Rounding would give 1517 and fail here.
    Foundation::ParseJson(R"([[853,1516],[2559,1516],[2559,4550],[853,4550]])", data);
    EXPECT_EQ(events[0]["data"], data);
    EXPECT_EQ(events[0]["shapeID"], "4");
    EXPECT_EQ(events[0]["markedName"], "Area");
    EXPECT_EQ(events[0]["eventName"], "Region");
}

TEST_F(CPolygonShapeTest, MovesAndDragsOfTheFinishedPolygon) {
    CPolygonShape& shape = Make("", "Convex");
    DrawSquare();
    // Drops the event of the finished drawing, so what is read below comes from the drags.
    ClearTexts();
    Drag(200, 200, 230, 210);  // the body
    ExpectPoints(shape.Points(), PointList{{130, 110}, {330, 110}, {330, 310}, {130, 310}});
    std::vector<Json::Value> events = Events("VideoAnalyzeConfig");
    ASSERT_FALSE(events.empty());
    // A move of the whole body reports 4 as its preState, a corner drag 5, which tells the page
    // what kind of change it was.
    EXPECT_EQ(events.back()["preState"], 4);

    Drag(330, 310, 360, 330);  // a corner outwards keeps it convex
    EXPECT_FLOAT_EQ(shape.Points()[2].x, 360);
    // The corner would end at (200, 200), on the inner side of the line between its neighbours
    // (330, 110) and (130, 310). That is a dent, so the corner stays at x 360.
    Drag(360, 330, 200, 200);  // a corner into a concave position is refused
    EXPECT_FLOAT_EQ(shape.Points()[2].x, 360);
    events = Events("VideoAnalyzeConfig");
    EXPECT_EQ(events.back()["preState"], 5);
}

TEST_F(CPolygonShapeTest, PressBesideTheSelectedPolygonDeselectsWithoutEvent) {
    CPolygonShape& shape = Make();
    DrawSquare();
    ClearTexts();
    // (600, 450) is outside the square. The press only takes the selection away, from state 9 to
    // 8, and since no corner changed the page hears nothing.
    Click(600, 450);
    EXPECT_EQ(shape.EditState(), 8);
    EXPECT_TRUE(Events("VideoAnalyzeConfig").empty());
}

TEST_F(CPolygonShapeTest, HiddenOrDisabledPolygonTakesNoLeftPress) {
    CPolygonShape& shape = Make();
    shape.Enable(false);
    // Either switch alone blocks the press, so each is turned off while the other is on. The last
    // click proves that nothing of the blocked ones was kept: it adds the first corner.
    Click(100, 100);
    EXPECT_TRUE(shape.Points().empty());
    shape.Enable(true);
    shape.Show(false);
    Click(100, 100);
    EXPECT_TRUE(shape.Points().empty());
    shape.Show(true);
    Click(100, 100);
    EXPECT_EQ(shape.Points().size(), 1u);
}

TEST_F(CPolygonShapeTest, LimitRectangleStopsAMoveOnOneAxisOnly) {
    CPolygonShape& shape = Make();
    DrawSquare();
    shape.SetLimitRect(wpRect{0, 0, 320, 540});
    // The drag asks for 50 to the right and 40 down. The right side would reach 350, past the
    // limit of 320, so x is dropped, while the lower side at 340 is within 540 and y is applied.
    Drag(200, 200, 250, 240);
    ExpectPoints(shape.Points(), PointList{{100, 140}, {300, 140}, {300, 340}, {100, 340}});
}

TEST_F(CPolygonShapeTest, DirectionOfTheStyleParametersStaysInItsRange) {
    struct Case {
        const char* param;
        int direction;
    };
    CPolygonShape& shape = Make();
    // Directions outside the range are stored as -1, and the parse still answers true. Just text
    // of the wrong JSON kind, such as an array, makes it answer false; empty text is accepted.
    for (const Case& c : {Case{R"({"Direction": 7})", -1}, Case{R"({"Direction": -2})", -1},
                          Case{R"({"Direction": 2})", 2}, Case{R"({"Direction": 6})", 6}}) {
        EXPECT_TRUE(shape.ParseStyleParams(c.param));
        EXPECT_EQ(shape.DrawState().direction, c.direction) << c.param;
    }
    EXPECT_FALSE(shape.ParseStyleParams("[1]"));
    EXPECT_TRUE(shape.ParseStyleParams(""));
}

TEST_F(CPolygonShapeTest, DrawsItsClosedOutlineWithHandlesAndDirectionMarks) {
    CPolygonShape& shape = Make();
    DrawSquare();
    shape.SetDirection(0);
    // Here the player comes first and the node second, the reverse of AddWindow and Send.
    players_.Draw(kPlayer, kNode);
    int lines = 0;
    int handles = 0;
    int labels = 0;
    int arrows = 0;
    for (const RulepenTesting::DrawCall& call : render_.Calls()) {
        // Each comparison adds 1 when the operation matches and 0 otherwise.
        lines += call.operation == "DrawLine";
        handles += call.operation == "DrawRectangle";
        labels += call.operation == "DrawTextAt";
        arrows += call.operation == "DrawArrow";
    }
    // Four corners give four lines because the closing edge is drawn too, and one handle per
    // corner. Direction 0 adds two labels and one arrow.
    EXPECT_EQ(lines, 4);
    EXPECT_EQ(handles, 4);
    EXPECT_EQ(labels, 2);
    EXPECT_EQ(arrows, 1);
}

}  // namespace
